/*
 * Tests the start-world builder and the repeatability of whole games driven by the shared random
 * generator. RandSeed is set before each build, so unit owners and positions follow a known
 * sequence of Random draws. Two games made from the same scenario arguments must give identical
 * checksum streams. One four-player battle is also compared against a recorded stream.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/game/start_world.h"
#include "foundation/random.h"
#include "game_fixture.h"
#include "scenario.h"

namespace {

TEST(StartWorld, OwnersQuartersAndMoons) {
    struct Case {
        int players, units;
    };
    // The cases are one player with 200 units, six players with 1200 units whose owners are capped
    // at four quarters, and no players, which builds only the two moons.
    for (const Case c : {Case{1, 200}, Case{6, 1200}, Case{0, 0}}) {
        RandSeed = 7;
        vxgame::World w(300, 300, c.players, c.players ? 1 : 0);
        BuildStartWorld(w.g());
        ASSERT_EQ(w.g().Engine->GetCount(), c.units + 2);
        for (int i = 0; i < c.units; ++i) {
            auto* u = dynamic_cast<TControlledUnit*>(w.g().Engine->GetItem(i));
            ASSERT_NE(u, nullptr);
            ASSERT_GE(u->Player, 1);
            ASSERT_LE(u->Player, std::min(4, c.players));
            // Quarters form a 2x2 grid. Owner 3 has (3-1)%2 = 0 and (3-1)/2 = 1, so ox is 0 and oy
            // is 150. Units lie within 118 of that corner, and X is a whole number.
            const float ox = ((u->Player - 1) % 2) * 150.0f, oy = ((u->Player - 1) / 2) * 150.0f;
            ASSERT_GE(u->X, ox);
            ASSERT_LE(u->X, ox + 118);
            ASSERT_GE(u->Y, oy);
            ASSERT_LE(u->Y, oy + 118);
            ASSERT_EQ(u->X, std::floor(u->X));
            ASSERT_EQ(u->TypeDescriptor, w.type());
        }
        // The two moons follow all units, and the first is neutral.
        auto* m1 = dynamic_cast<TCrystalMoon*>(w.g().Engine->GetItem(c.units));
        auto* m2 = dynamic_cast<TCrystalMoon*>(w.g().Engine->GetItem(c.units + 1));
        ASSERT_TRUE(m1 && m2);
        EXPECT_EQ(m1->X, 5);
        EXPECT_EQ(m1->Y, 10);
        EXPECT_EQ(m2->X, 10);
        EXPECT_EQ(m2->Y, 5);
        EXPECT_EQ(m1->Player, 0);
    }
    // The draws: owner, then two for X and two for Y.
    RandSeed = 99;
    // Replays the builder's first draws from the same seed: the owner is Random(2)+1, and X is the
    // sum of two Random(60) draws, which gives the range 0 to 118.
    const std::uint32_t owner = Random(2) + 1, x = Random(60) + Random(60);
    RandSeed = 99;
    vxgame::World w(300, 300, 2);
    BuildStartWorld(w.g());
    auto* first = static_cast<TControlledUnit*>(w.g().Engine->GetItem(0));
    EXPECT_EQ(first->Player, owner);
    // For owner 2 the quarter's column is 1, so X is the drawn sum plus 150.
    EXPECT_EQ(first->X, static_cast<float>(x + (owner - 1) % 2 * 150));
}

TEST(StartWorld, NoUnitTypeIsRangeErrorAfterTheOwnerDraw) {
    auto g = TGame::CreateBlank(300, 300, 1, 1);
    RandSeed = 5;
    EXPECT_THROW(BuildStartWorld(*g), ERangeError);
    // The seed has moved exactly one step from 5, so the owner draw happens before the missing
    // unit type raises the error.
    EXPECT_EQ(RandSeed, 5u * 134775813u + 1u);
}

TEST(Determinism, SameSeedAndCommandsGiveSameStream) {
    auto a = vxscenario::MakeGame(4);
    const auto first = vxscenario::Stream(*a, 600, 1);
    auto b = vxscenario::MakeGame(4);
    const auto second = vxscenario::Stream(*b, 600, 1);
    EXPECT_EQ(first, second);
    // A game made with a different second argument must differ from the first stream's first 11
    // values.
    auto c = vxscenario::MakeGame(4, 1);
    EXPECT_NE(vxscenario::Stream(*c, 10, 1),
              std::vector<std::int32_t>(first.begin(), first.begin() + 11));
}

TEST(Determinism, PinnedStreamOfFourPlayerBattle) {
    auto g = vxscenario::MakeGame(4);
    const auto stream = vxscenario::Stream(*g, 2000, 100);
    // Recorded from this build. Any change to an order of iteration, a draw of the shared
    // generator or a rounding in the tick changes these values.
    const std::vector<std::int32_t> pinned = {
        2019921728, 512997933,  858891660,  -139715692, -502121437, 774712277,  -367388680,
        -704523328, -973027002, -377017527, -377302423, -385495886, -398330204, -404450706,
        -394591529, -397367982, -390264548, -385041122, -410197795, -390069942, -406637601};
    EXPECT_EQ(stream, pinned);
}

}  // namespace
