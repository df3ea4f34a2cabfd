/*
 * Checks the order and filtering of the opaque and blended draw passes. ObjectDrawHooks is
 * replaced with lambdas that log each drawn object into drawn. The fixture fixes the visible
 * rectangle and a model-view matrix whose eye-space depth grows with y, so each object's blended
 * depth can be worked out by hand. TearDown restores both the hooks and the matrix, because they
 * are globals that other tests also read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/game/draw_hooks.h"
#include "engine/game/view_state.h"
#include "game_fixture.h"

namespace {

using vxgame::World;

// The hooks are lambdas without captures, so the log is a namespace global, and SetUp clears it
// before each test.
std::vector<std::string> drawn;

class DrawPasses : public ::testing::Test {
protected:
    void SetUp() override {
        drawn.clear();
        ObjectDrawHooks.SelectionRing = [](TIdentifiedObject& o) {
            drawn.push_back("ring " + std::to_string(o.Id));
        };
        ObjectDrawHooks.ControlledUnit = [](TControlledUnit& u) {
            drawn.push_back("unit " + std::to_string(u.Id));
        };
        ObjectDrawHooks.Nebula = [](TNebula& n) {
            drawn.push_back("nebula " + std::to_string(static_cast<int>(n.Radius)));
        };
        ObjectDrawHooks.Explosion = [](TExplosion&) { drawn.push_back("explosion"); };
        ObjectDrawHooks.CrystalMoonBody = [](TCrystalMoon&) { drawn.push_back("moon"); };
        ObjectDrawHooks.CrystalMoonGlow = [](TCrystalMoon&) { drawn.push_back("glow"); };
        VisibleMinX = 0, VisibleMinY = 0, VisibleMaxX = 50, VisibleMaxY = 50;
        ModelViewMatrix = IdentityMatrix();
        ModelViewMatrix[14] = -100;  // eye 100 above the ground
        ModelViewMatrix[6] = 1;      // larger y is nearer the eye
    }
    void TearDown() override {
        ObjectDrawHooks = {};
        ModelViewMatrix = IdentityMatrix();
    }
    // Runs the opaque pass and then the blended pass. The log therefore lists opaque objects
    // first, followed by blended ones from farthest to nearest.
    void Frame(TGame& g) {
        g.Engine->Draw();
        g.Engine->AlphaDraw();
    }
};

TEST_F(DrawPasses, BlendedObjectsFarthestFirstAndOnlyWhereSeen) {
    World w(60, 60, 1, 1);
    auto nebula = [&](float x, float y, float r) {
        auto* n = NewObject<TNebula>(w.game.get(), std::uint8_t{0});
        n->X = x, n->Y = y, n->Radius = r;
        return n;
    };
    nebula(10, 30, 4);             // depth -70 + 2
    nebula(10, 10, 20);            // depth -90 + 10: farther, drawn first
    nebula(40, 40, 2);             // never seen: not drawn
    auto* n4 = nebula(10, 20, 8);  // depth -80 + 4
    auto* moon = NewObject<TCrystalMoon>(w.game.get(), std::uint8_t{0});
    moon->X = 30, moon->Y = 5;  // depth -95: the farthest
    auto* e = NewObject<TExplosion>(w.game.get(), std::uint8_t{0});
    e->X = 20, e->Y = 20;         // explored only: not drawn
    auto* u = w.unit(1, 25, 25);  // depth -75
    TPlayer& me = *w.g().Players[1];
    // Visibility 1 means explored and 2 means seen. The nebulae and the moon are drawn on explored
    // cells, while the explosion on an explored cell is not drawn, and the unit's cell is seen.
    for (auto [x, y] : {std::pair{10, 30}, {10, 10}, {10, 20}, {30, 5}, {20, 20}})
        me.VisibilityAt(x, y) = 1;
    me.VisibilityAt(25, 25) = 2;
    u->Selected = true;
    Frame(w.g());
    // The opaque pass draws the moon body and the unit. The blended pass then runs by depth: the
    // glow at -95, nebula 20 at -80, nebula 8 at -76, the ring at the unit's -75, and nebula 4 at
    // -68.
    EXPECT_EQ(drawn, (std::vector<std::string>{"moon", "unit " + std::to_string(u->Id), "glow",
                                               "nebula 20", "nebula 8",
                                               "ring " + std::to_string(u->Id), "nebula 4"}));
    // The next tick clears the selection flag: no ring without a new mark.
    w.tick();
    drawn.clear();
    Frame(w.g());
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "ring " + std::to_string(u->Id)), 0);
    // The tick leaves the nebula neutral and advances the explosion by one frame.
    EXPECT_EQ(n4->Player, 0);
    EXPECT_EQ(e->Frame, 1);
}

TEST_F(DrawPasses, OutsideTheWidenedViewNothingIsAskedOrDrawn) {
    World w(200, 200, 1, 1);
    w.unit(1, 150, 150);  // far outside the view: its visibility is never asked
    auto* moon = NewObject<TCrystalMoon>(w.game.get(), std::uint8_t{0});
    moon->X = 51, moon->Y = 10;  // radius 1: exactly on the widened border
    w.g().Players[1]->VisibilityAt(51, 10) = 1;
    Frame(w.g());
    // The view's max X of 50, widened by the radius of 1, reaches 51, so both the body and the
    // glow are drawn. At 51.01 the moon is outside and neither is drawn.
    EXPECT_EQ(drawn, (std::vector<std::string>{"moon", "glow"}));
    moon->X = 51.01f;
    drawn.clear();
    Frame(w.g());
    EXPECT_TRUE(drawn.empty());
}

}  // namespace
