/*
 * Checks three scenery objects. For the nebula, its random draws are replayed from the same seed
 * and the test verifies the exact values one tick sets and the easing that follows. The explosion
 * has a fixed lifetime of frames. The crystal moon pushes units out to radius 1.5 and turns a
 * little each tick.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/random.h"
#include "game_fixture.h"

namespace {

using vxgame::World;

TEST(Nebula, DrawsInFixedOrderAndEasesOntoTargets) {
    World w(100, 100, 1);
    auto* n = NewObject<TNebula>(w.game.get(), std::uint8_t{0});
    n->Radius = 20;
    n->BaseColor = {0.5f, 0.4f, 0.3f};
    n->ColorVariation = 0.3f;
    // The draws are replayed with this seed first, then the seed is reset so the tick makes the
    // same draws.
    RandSeed = 12345;
    // The expected draws, replayed from the same seed: 3 reals, 2 x Random(4), 4 reals,
    // 4 x Random(12).
    double rc[3];
    for (double& r : rc) r = RandomReal();
    const int colorSteps = static_cast<int>(Random(4) + Random(4) + 2);
    double rd[4];
    for (double& r : rd) r = RandomReal();
    int driftSteps = 12;
    for (int i = 0; i < 4; ++i) driftSteps += static_cast<int>(Random(12));
    // Matching this after one tick shows the tick made exactly these draws and no others.
    const std::uint32_t after = RandSeed;

    RandSeed = 12345;
    w.tick();
    EXPECT_EQ(RandSeed, after);
    // Both counters are one below their drawn totals because the first tick already took a step.
    EXPECT_EQ(n->ColorSteps, colorSteps - 1);
    EXPECT_EQ(n->DriftSteps, driftSteps - 1);
    // The target is the base minus half the variation plus a draw times the variation: 0.5 − 0.15
    // + rc[0]·0.3.
    EXPECT_EQ(n->TargetColor[0], static_cast<float>((0.5f - 0.3f / 2.0) + rc[0] * 0.3f));
    EXPECT_EQ(n->DriftTargetY, static_cast<float>((rd[2] - 1 + rd[3]) * (0.1 * 20)));
    // After one of colorSteps steps the colour is a colorSteps-th of the target, so it starts from
    // zero.
    EXPECT_EQ(n->Color[1], static_cast<float>(n->TargetColor[1] / colorSteps));
    // No draws until a target is reached; then the colour sits exactly on it.
    for (int i = 1; i < colorSteps; ++i) w.tick();
    EXPECT_EQ(n->ColorSteps, 0);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(n->Color[c], n->TargetColor[c], 1e-6);
    // The blue target stays within half the variation (0.15) of its base 0.3.
    EXPECT_LE(std::fabs(n->TargetColor[2] - 0.3f), 0.15f + 1e-6f);
}

TEST(Explosion, ShowsFourteenFramesThenGoes) {
    World w(100, 100, 1);
    auto* e = NewObject<TExplosion>(w.game.get(), std::uint8_t{0});
    // Frames 1 to 13 each leave the explosion as the engine's only object.
    for (int frame = 1; frame <= 13; ++frame) {
        w.tick();
        ASSERT_EQ(w.g().Engine->GetCount(), 1);
        EXPECT_EQ(e->Frame, frame);
    }
    w.tick();
    EXPECT_EQ(w.g().Engine->GetCount(), 0);
}

TEST(CrystalMoon, PushesOutToRadiusOnePointFive) {
    World w(100, 100, 1);
    struct Case {
        float dx, dy, wantX, wantY;
    };
    const Case cases[] = {
        {1.0f, 0, 1.5f, 0},    // inside: onto the circle, same ray
        {0, -0.6f, 0, -1.5f},  //
        {1.5f, 0, 1.5f, 0},    // on the circle: stays
        {1.6f, 0, 1.6f, 0},    // outside: untouched
        {0, 0, 0, 0},          // at the centre: no direction, stays
    };
    for (const Case& c : cases) {
        // A fresh world per case means only that case's moon acts on its unit.
        World v(100, 100, 1);
        auto* u = v.unit(1, 50 + c.dx, 50 + c.dy);
        // With radius zero, the expected distances are exactly 1.5.
        u->Radius = 0;
        auto* m = NewObject<TCrystalMoon>(v.game.get(), std::uint8_t{0});
        m->X = m->Y = 50;
        // The unit is inactive, so it does not move by itself; DoMove only lists it where it
        // stands.
        u->Active = false;
        u->DoMove();  // listed, not moved again
        v.tick();
        EXPECT_FLOAT_EQ(u->X, 50 + c.wantX) << c.dx << "," << c.dy;
        EXPECT_FLOAT_EQ(u->Y, 50 + c.wantY) << c.dx << "," << c.dy;
    }
    auto* m = NewObject<TCrystalMoon>(w.game.get(), std::uint8_t{0});
    float angle = 0;
    for (int i = 0; i < 50; ++i) {
        w.tick();
        // The expected angle is stepped the same way, in double then rounded to float, so exact
        // equality can hold after 50 ticks.
        angle = static_cast<float>(angle - 0.01);
    }
    EXPECT_EQ(m->Angle, angle);
}

}  // namespace
