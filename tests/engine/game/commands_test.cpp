/*
 * Tests command execution and the game checksum on small fixture worlds. Rect and MoveTo build
 * TCommand records, and ExecuteCommand applies them to a player's Selection and to that player's
 * units. Selections are compared as ordered id lists, so the order in which the game visits units
 * is part of what is checked. Checksum is compared across worlds that are built alike except for
 * one input. The first test pins the serialized record layout and checks that it survives a round
 * trip through FromBytes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game_fixture.h"

namespace {

using vxgame::World;

// Builds a select-rectangle command with the two corners in Param1..Param4, in either order. add
// sets Flags to 1, which appends the hits to the current selection instead of replacing it.
TCommand Rect(int player, float x1, float y1, float x2, float y2, bool add = false) {
    TCommand c;
    c.Kind = cmdSelectRect;
    c.Flags = add ? 1 : 0;
    c.Player = static_cast<std::uint8_t>(player);
    c.Param1 = x1, c.Param2 = y1, c.Param3 = x2, c.Param4 = y2;
    return c;
}

// Builds a move command for the player's current selection. The target goes in Param2 and Param3,
// and the other parameters keep their defaults.
TCommand MoveTo(int player, float x, float y) {
    TCommand c;
    c.Kind = cmdMoveTo;
    c.Player = static_cast<std::uint8_t>(player);
    c.Param2 = x, c.Param3 = y;
    return c;
}

TEST(Command, RecordBytesAreLittleEndianAtFixedOffsets) {
    TCommand c;
    c.Kind = 4, c.Flags = 1, c.Player = 3, c.Frame = 0x01020304;
    c.Param1 = 0, c.Param2 = 1.0f, c.Param3 = -2.0f, c.Param4 = 0.5f;
    const TCommand::Bytes b = c.ToBytes();
    const TCommand::Bytes want = {4, 1,    3,    0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0,   0,
                                  0, 0x80, 0x3F, 0,    0,    0,    0xC0, 0, 0, 0, 0x3F};
    EXPECT_EQ(b, want);
    // Decoding and encoding again must give the same bytes, so FromBytes reads each field from the
    // offset that ToBytes writes it to.
    const TCommand back = TCommand::FromBytes(b.data());
    EXPECT_EQ(back.ToBytes(), want);
    const std::int32_t frame = back.Frame;  // packed fields by value, never by reference
    const float p3 = back.Param3;
    EXPECT_EQ(frame, 0x01020304);
    EXPECT_EQ(p3, -2.0f);
}

TEST(Command, SelectRectTakesOwnUnitsInQueryOrder) {
    World w(100, 100, 2);
    auto* a = w.unit(1, 10, 10);
    auto* b = w.unit(1, 30, 5);  // row 0, column 3
    auto* onBorder = w.unit(1, 40, 20);
    w.unit(2, 20, 10);
    w.unit(1, 60, 60);
    w.tick();
    // sel is a reference, so it shows the effect of each later command without being read again.
    auto& sel = w.g().Players[1]->Selection;
    w.g().ExecuteCommand(Rect(1, 40, 20, 0, 0));  // corners reversed
    // The query visits b first, since it lies in row 0. onBorder sits exactly on the far corner
    // and is included. Player 2's unit and the unit at 60,60 are left out.
    EXPECT_EQ(sel, (std::vector<int>{b->Id, a->Id, onBorder->Id}));
    w.g().ExecuteCommand(Rect(1, 0, 0, 15, 15, true));  // adding lists a again
    EXPECT_EQ(sel, (std::vector<int>{b->Id, a->Id, onBorder->Id, a->Id}));
    // Without add, a rectangle that holds none of the player's units leaves the selection empty.
    w.g().ExecuteCommand(Rect(1, 80, 0, 99, 10));
    EXPECT_TRUE(sel.empty());
}

TEST(Command, SelectAllAndMoveSkipFreedUnits) {
    World w(100, 100, 2);
    auto* a = w.unit(1, 10, 10);
    w.unit(2, 20, 10);
    auto* b = w.unit(1, 30, 10);
    auto* c = w.unit(1, 50, 10);
    // A neutral moon in the object list must not enter player 1's selection.
    NewObject<TCrystalMoon>(w.game.get(), std::uint8_t{0});
    TCommand all;
    all.Kind = cmdSelectAll;
    all.Player = 1;
    w.g().ExecuteCommand(all);
    EXPECT_EQ(w.g().Players[1]->Selection, (std::vector<int>{a->Id, b->Id, c->Id}));
    // After Kill and Dead, b's id is still in the selection: it keeps three entries after the
    // move, while only a and c are moved.
    b->Kill();
    w.g().Dead();
    w.g().ExecuteCommand(MoveTo(1, 70, 80));
    EXPECT_TRUE(a->Moving);
    EXPECT_EQ(c->TargetX, 70.0);
    EXPECT_EQ(c->TargetY, 80.0);
    EXPECT_EQ(w.g().Players[1]->Selection.size(), 3u);
    // A player whose units are all gone selects nothing.
    all.Player = 2;
    // With b removed, index 1 of the engine list is player 2's only unit.
    w.g().Engine->GetItem(1)->Kill();
    w.g().Dead();
    w.g().ExecuteCommand(all);
    EXPECT_TRUE(w.g().Players[2]->Selection.empty());
}

TEST(Command, OtherKindsChangeNothingAndBadPlayerIsRangeError) {
    World w(100, 100, 2);
    w.unit(1, 10, 10)->Moving = false;
    w.tick();
    const std::int32_t before = w.g().Checksum();
    // Kinds 0, 2, 5 and 255 are treated as no command here, even though each carries a full-map
    // rectangle.
    for (std::uint8_t kind : {0, 2, 5, 255}) {
        TCommand c = Rect(1, 0, 0, 99, 99);
        c.Kind = kind;
        w.g().ExecuteCommand(c);
    }
    EXPECT_TRUE(w.g().Players[1]->Selection.empty());
    EXPECT_EQ(w.g().Checksum(), before);
    // Player 3 does not exist in a two-player world, so ExecuteCommand raises ERangeError.
    EXPECT_THROW(w.g().ExecuteCommand(MoveTo(3, 1, 1)), ERangeError);
}

TEST(Checksum, CoversPositionsOwnersAndEnergyOnly) {
    // Every world gets the same nebula, selection flag and view, so each comparison isolates one
    // of three inputs: unit positions, owner or energy.
    auto build = [](float ax, float bx, int bOwner, float energy) {
        auto w = std::make_unique<World>(100, 100, 2);
        auto* a = w->unit(1, ax, 10);
        auto* b = w->unit(bOwner, bx, 10);
        b->Energy = energy;
        auto* n = NewObject<TNebula>(w->game.get(), std::uint8_t{0});
        n->X = 3;
        a->Selected = true;  // drawing flag, not state
        w->g().Players[1]->ViewX = ax;
        const std::int32_t sum = w->g().Checksum();
        return std::pair{std::move(w), sum};
    };
    const auto [w0, base] = build(10, 20, 2, 10);
    // Swapping which unit stands where leaves the sum unchanged.
    EXPECT_EQ(build(20, 10, 2, 10).second, base);
    // Moving b by one unit, giving b to player 1, or lowering its energy each changes the sum.
    EXPECT_NE(build(10, 21, 2, 10).second, base);
    EXPECT_NE(build(10, 20, 1, 10).second, base);
    EXPECT_NE(build(10, 20, 2, 9).second, base);
    // The terms themselves, against an independent sum.
    World e(100, 100, 1);
    auto* u = e.unit(1, 1.5f, -2.0f);
    u->Energy = 10;
    const std::uint32_t key = ChecksumKey;
    std::uint32_t want = ChecksumStart;
    want += 0x3FC00000u ^ key;  // 1.5
    want += 0xC0000000u ^ key;  // -2.0
    want += 1u ^ key;
    want += 0x41200000u ^ key;  // 10.0
    EXPECT_EQ(static_cast<std::uint32_t>(e.g().Checksum()), want);
    World empty(10, 10, 1);
    // A world with no objects leaves just the start value.
    EXPECT_EQ(static_cast<std::uint32_t>(empty.g().Checksum()), ChecksumStart);
}

}  // namespace
