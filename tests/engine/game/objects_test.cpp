/*
 * Tests the game model: the layout of a blank game and its global fog bitmap, the messages of
 * failed creation, player event priorities, object ids and descriptions, and the visibility and
 * depth rules used in drawing. Globals such as FogBitmap, FogRows, the visible rectangle and
 * ModelViewMatrix are set by the game or by the tests and read directly. Tests that change the
 * matrix reset it to identity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/game/view_state.h"
#include "foundation/eventlog.h"
#include "game_fixture.h"

namespace {

using vxgame::World;

TEST(GameModel, BlankGameLayout) {
    struct Case {
        int width, height, fogW, fogH;
    };
    // Fog sides are rounded up to a power of two: 65 becomes 128, 64 stays 64, 33 becomes 64, and
    // 1 stays 1.
    for (const Case c : {Case{65, 100, 128, 128}, Case{64, 1, 64, 1}, Case{1, 33, 1, 64}}) {
        World w(c.width, c.height, 2, 2);
        EXPECT_EQ(FogBitmap, w.g().Fog.get());
        EXPECT_EQ(FogBitmap->Width(), c.fogW);
        EXPECT_EQ(FogBitmap->Height(), c.fogH);
        EXPECT_TRUE(FogBitmap->KeepPixelData);
        // There is one row pointer per map row, and the last points at bitmap row height-1. The
        // final byte of the padded bitmap is 0xFF as well.
        ASSERT_EQ(FogRows.size(), static_cast<std::size_t>(c.height));
        EXPECT_EQ(FogRows.back(), FogBitmap->Row(c.height - 1));
        EXPECT_EQ(FogBitmap->Data()[FogBitmap->Width() * FogBitmap->Height() - 1], 0xFF);
        // Players holds index 0 plus one entry per player. Local player 2 is Players[2].
        EXPECT_EQ(w.g().Players.size(), 3u);
        EXPECT_EQ(w.g().LocalPlayerState, w.g().Players[2].get());
        // Visibility has one cell per grid corner: 66 * 101 for a map of 65 x 100.
        EXPECT_EQ(w.g().Players[2]->Visibility.size(),
                  static_cast<std::size_t>((c.width + 1) * (c.height + 1)));
        EXPECT_EQ(w.g().Players[2]->Color.R, 255);
        EXPECT_EQ(w.g().Players[1]->Color.G, 255);
    }
    // Once each World is destroyed, the fog globals are cleared.
    EXPECT_EQ(FogBitmap, nullptr);
    EXPECT_TRUE(FogRows.empty());
}

TEST(GameModel, CreationFailures) {
    auto message = [](int w, int h, int players, int local) -> std::string {
        try {
            TGame::CreateBlank(w, h, static_cast<std::uint8_t>(players),
                               static_cast<std::uint8_t>(local));
        } catch (const Exception& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(message(10, 10, 16, 1), "Mehr als 15 Spieler");
    EXPECT_EQ(message(10, 10, 2, 3), "Fehler bei Bereichsprüfung");
    // 32769 fails the range check. 32768 passes it, but 32768 x 32768 is too large.
    EXPECT_EQ(message(32769, 10, 1, 1), "Fehler bei Bereichsprüfung");
    EXPECT_EQ(message(0, 10, 1, 1), "Invalid map size 0 x 10");
    EXPECT_EQ(message(10, -5, 1, 1), "Invalid map size 10 x -5");
    EXPECT_EQ(message(32768, 32768, 15, 1), "Map too large: 32768 x 32768");
    EXPECT_EQ(FogBitmap, nullptr);
}

TEST(GameModel, ReportEventPriorities) {
    TPlayer p(nullptr);
    // The arguments are priority, time, x and y, as the checks on EventPriority, EventTime and
    // EventX show.
    p.ReportEvent(1, 5, 1, 1);
    p.ReportEvent(2, 10, 2, 2);  // higher priority replaces
    EXPECT_EQ(p.EventX, 2);
    p.ReportEvent(2, 3, 3, 3);  // equal priority does not
    EXPECT_EQ(p.EventX, 2);
    EXPECT_EQ(p.EventTime, 10);
    p.EventTime = 0;
    p.ReportEvent(0, 1, 4, 4);  // anything once the time is up
    EXPECT_EQ(p.EventX, 4);
    EXPECT_EQ(p.EventPriority, 0);
}

TEST(GameModel, MoveCountsEventTimeDown) {
    World w(20, 20, 1);
    // A time of 2 counts down by one per tick and stays at 0 after the third tick.
    w.g().Players[1]->ReportEvent(1, 2, 0, 0);
    w.tick();
    EXPECT_EQ(w.g().Players[1]->EventTime, 1);
    w.tick();
    w.tick();
    EXPECT_EQ(w.g().Players[1]->EventTime, 0);
}

TEST(GameObjects, IdsAreNeverReused) {
    World w(20, 20, 1);
    std::vector<TIdentifiedObject*> made;
    for (int i = 0; i < 5; ++i) made.push_back(w.unit(1, 1, 1));
    EXPECT_EQ(made.front()->Id, 1);
    for (auto* o : made) o->Kill();
    w.g().Dead();
    auto* next = NewObject<TCrystalMoon>(w.game.get(), std::uint8_t{0});
    // After all five units die, the next object gets id 6. Slots 1 to 5 are null, and slot 0 is
    // never used.
    EXPECT_EQ(next->Id, 6);
    for (int id = 1; id <= 5; ++id) EXPECT_EQ(w.g().Objects[id], nullptr);
    EXPECT_EQ(w.g().Objects[0], nullptr);
    EXPECT_EQ(next->Radius, 1.0f);
}

TEST(GameObjects, UnitWithoutTypeIsUndoneAndKeepsItsId) {
    World w(20, 20, 1);
    try {
        NewObject<TControlledUnit>(w.game.get(), std::uint8_t{1}, nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "ControlledUnit create without TypeDescriptor");
    }
    // The failed creation is removed from the engine but consumes id 1, whose slot is left null,
    // so the next unit gets id 2.
    EXPECT_EQ(w.g().Engine->GetCount(), 0);
    ASSERT_EQ(w.g().Objects.size(), 2u);
    EXPECT_EQ(w.g().Objects[1], nullptr);
    EXPECT_EQ(w.unit(1, 1, 1)->Id, 2);
}

TEST(GameObjects, Descriptions) {
    World w(20, 20, 1);
    for (int i = 0; i < 16; ++i) NewObject<TCrystalMoon>(w.game.get(), std::uint8_t{0});
    auto* u = w.unit(1, 1, 1);
    // The 16 moons take ids 1 to 16, so the unit is 17.
    EXPECT_EQ(u->Id, 17);
    EXPECT_EQ(u->GetDescription(), "Object17:TControlledUnit");
    TShot* s = NewObject<TShot>(u, u, 1.0f, TDamageValues{}, TDamageValues{});
    // A shot's description reads Unknown where an object gets its number.
    EXPECT_EQ(s->GetDescription(), "Unknown:TShot");
    w.g().Move();
    // Move records in CurrentStep the object it is moving, named by that object's description.
    EXPECT_EQ(CurrentStep, "Moveing Unknown:TShot");
}

TEST(GameObjects, DrawAreaWidenedByRadiusThenVisibility) {
    World w(20, 20, 1, 1);
    auto* u = w.unit(1, 12, 10);
    u->Radius = 2;
    VisibleMinX = 0, VisibleMinY = 0, VisibleMaxX = 10, VisibleMaxY = 10;
    w.g().Players[1]->VisibilityAt(12, 10) = 2;
    // A radius of 2 widens the view's max X of 10 to 12, so X 12 lies on the border. Only
    // visibility 2 counts, and 1 does not.
    EXPECT_TRUE(u->InDrawArea());  // exactly on the widened border
    u->X = 12.01f;
    EXPECT_FALSE(u->InDrawArea());
    u->X = 12;
    w.g().Players[1]->VisibilityAt(12, 10) = 1;  // explored only
    EXPECT_FALSE(u->InDrawArea());
    // Off the grid reads the nearest edge cell, never a stray read; an unknown player is the
    // range error.
    w.g().Players[1]->VisibilityAt(0, 10) = 2;
    w.g().Players[1]->VisibilityAt(20, 10) = 1;
    // Negative, very large negative and NaN X all read the cell at column 0, which is set to 2.
    for (float x : {-1.0f, -1e30f, std::nanf("")}) {
        u->X = x;
        EXPECT_TRUE(u->IsVisibleTo(1)) << x;
    }
    // X past the grid reads column 20, which is only explored, so the unit is not visible.
    for (float x : {21.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
        u->X = x;
        EXPECT_FALSE(u->IsVisibleTo(1)) << x;
    }
    EXPECT_THROW(u->IsVisibleTo(2), ERangeError);
}

TEST(GameObjects, ScenerySeesExploredCells) {
    World w(20, 20, 1, 1);
    auto* n = NewObject<TNebula>(w.game.get(), std::uint8_t{0});
    auto* m = NewObject<TCrystalMoon>(w.game.get(), std::uint8_t{0});
    n->X = m->X = 3;
    n->Y = m->Y = 4;
    // Scenery counts as visible on an explored cell with value 1, where a unit needs 2.
    EXPECT_FALSE(n->IsVisibleTo(1));
    EXPECT_FALSE(m->IsVisibleTo(1));
    w.g().Players[1]->VisibilityAt(3, 4) = 1;
    EXPECT_TRUE(n->IsVisibleTo(1));
    EXPECT_TRUE(m->IsVisibleTo(1));
}

TEST(GameObjects, DepthKeyIsEyeSpaceZ) {
    World w(20, 20, 1);
    auto* n = NewObject<TNebula>(w.game.get(), std::uint8_t{0});
    auto* e = NewObject<TExplosion>(w.game.get(), std::uint8_t{0});
    n->X = e->X = 3;
    n->Radius = 4;
    n->DriftY = 1;
    ModelViewMatrix = IdentityMatrix();
    ModelViewMatrix[6] = 2;  // z += 2 * y (column-major)
    ModelViewMatrix[14] = -10;
    e->Y = 1;
    // The explosion's depth is -10 + 2 * 1 = -8.
    EXPECT_FLOAT_EQ(e->GetAlphaZPos(), -8);
    EXPECT_FLOAT_EQ(n->GetAlphaZPos(), -10 + 2 * 1 + 2);  // drifted centre, Radius / 2 nearer
    ModelViewMatrix = IdentityMatrix();
}

}  // namespace
