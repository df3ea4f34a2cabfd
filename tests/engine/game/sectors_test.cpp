/*
 * Checks the per-player sector grid that registered objects are filed into, and the area queries
 * that walk it. DoMove clamps an object into the map and puts it at the head of its cell's list.
 * The finders visit players by mask bit, then sector rows, then cells, then each list from its
 * head. A query is a cursor loop: the caller passes the last object found back in, starting from
 * null, until the finder returns false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game_fixture.h"

namespace {

using vxgame::World;

// The expectation checks that the finder leaves the cursor at null once it runs out.
std::vector<int> InCircle(TGame& g, std::uint16_t mask, double x, double y, double r) {
    std::vector<int> ids;
    TRegisteredObject* o = nullptr;
    while (g.FindInCircle(o, mask, x, y, r)) ids.push_back(o->Id);
    EXPECT_EQ(o, nullptr);
    return ids;
}

std::vector<int> InRect(TGame& g, std::uint16_t mask, double x1, double y1, double x2, double y2) {
    std::vector<int> ids;
    TRegisteredObject* o = nullptr;
    while (g.FindInRect(o, mask, x1, y1, x2, y2)) ids.push_back(o->Id);
    return ids;
}

// Places registered objects without running any behaviour but the registration.
TRegisteredObject* Placed(World& w, int player, float x, float y) {
    auto* o = NewObject<TRegisteredObject>(w.game.get(), static_cast<std::uint8_t>(player));
    o->X = x;
    o->Y = y;
    o->DoMove();
    return o;
}

TEST(SectorGrid, SizeFollowsMap) {
    struct Case {
        int width, height, sectorsX, sectorsY;
    };
    // Each case fits dimension / 10 + 1 sectors, rounded down: width 64 gives 7 and height 9 gives
    // 1. The list holds one spare row, so the first case has 7 × 12 = 84 entries.
    for (const Case c : {Case{64, 100, 7, 11}, Case{70, 9, 8, 1}, Case{10, 10, 2, 2}}) {
        World w(c.width, c.height, 1);
        EXPECT_EQ(w.g().SectorsX, c.sectorsX);
        EXPECT_EQ(w.g().SectorsY, c.sectorsY);
        EXPECT_EQ(w.g().Players[1]->Sectors.size(),
                  static_cast<std::size_t>(c.sectorsX * (c.sectorsY + 1)));
    }
}

TEST(SectorGrid, MoveClampsIntoMapAndRegisters) {
    World w(64, 64, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y, wantX, wantY;
        int sx, sy;
    };
    // Coordinates past the map clamp to 63.999, and those below zero or NaN clamp to 0. Sectors
    // follow coordinate / 10 rounded down, so 39.99 lands in row 3.
    for (const Case c : {Case{64.5f, 10, 63.999f, 10, 6, 1}, Case{-3, 70, 0, 63.999f, 0, 6},
                         Case{nan, nan, 0, 0, 0, 0}, Case{25, 39.99f, 25, 39.99f, 2, 3}}) {
        auto* o = Placed(w, 1, c.x, c.y);
        EXPECT_EQ(o->X, c.wantX);
        EXPECT_EQ(o->Y, c.wantY);
        EXPECT_EQ(o->SectorX, c.sx);
        EXPECT_EQ(o->SectorY, c.sy);
        EXPECT_EQ(w.g().Players[1]->SectorHead(c.sx, c.sy), o);
    }
}

TEST(SectorGrid, ListRunsFromMostRecentMover) {
    World w(100, 100, 1);
    auto* a = w.unit(1, 5, 5);
    auto* b = w.unit(1, 7, 7);
    // Each move puts the mover at its list head, so B, which moved second, heads the list and
    // links to A.
    w.tick();
    EXPECT_EQ(w.g().Players[1]->SectorHead(0, 0), b);
    EXPECT_EQ(b->NextInSector(), a);
    EXPECT_EQ(a->PrevInSector(), b);
    // Mid-pass: after A's move and before B's, A heads the list.
    a->DoMove();
    EXPECT_EQ(w.g().Players[1]->SectorHead(0, 0), a);
    EXPECT_EQ(a->NextInSector(), b);
    EXPECT_EQ(b->NextInSector(), nullptr);
    delete a;
    EXPECT_EQ(w.g().Players[1]->SectorHead(0, 0), b);
    EXPECT_EQ(b->PrevInSector(), nullptr);
}

TEST(AreaQuery, OrderIsPlayersThenRowsThenCellsThenList) {
    World w(100, 100, 3);
    auto* p3 = Placed(w, 3, 15, 15);
    auto* p1 = Placed(w, 1, 15, 15);
    auto* p2lowRow = Placed(w, 2, 11, 22);
    auto* p2right = Placed(w, 2, 22, 12);
    auto* p2leftOld = Placed(w, 2, 12, 12);
    auto* p2leftNew = Placed(w, 2, 13, 13);
    // Radius 8 around (16,16) spans sectors 0 to 2 on both axes. Player 2's part runs through cell
    // (1,1) newest first, then (2,1), then row 2's cell (1,2).
    const std::vector<int> all = InCircle(w.g(), 0xFFFF, 16, 16, 8);
    EXPECT_EQ(all, (std::vector<int>{p1->Id, p2leftNew->Id, p2leftOld->Id, p2right->Id,
                                     p2lowRow->Id, p3->Id}));
    EXPECT_EQ(InCircle(w.g(), 0xFFFF & ~(1 << 1), 16, 16, 8),
              (std::vector<int>{p2leftNew->Id, p2leftOld->Id, p2right->Id, p2lowRow->Id, p3->Id}));
    EXPECT_TRUE(InCircle(w.g(), 0, 16, 16, 8).empty());
}

TEST(AreaQuery, ResumesFromPassedObjectInNextCell) {
    World w(100, 100, 1);
    auto* a = Placed(w, 1, 5, 5);
    auto* b = Placed(w, 1, 15, 5);
    // A is last in its cell's list, so the search moves on to the next cell of the rectangle and
    // returns B.
    TRegisteredObject* o = a;
    const TSectorRect rect{0, 0, 3, 3};
    ASSERT_TRUE(w.g().NextInSectors(o, rect, 0xFFFF));
    EXPECT_EQ(o, b);
}

TEST(AreaQuery, ScanOverrunsIntoRowBelowButExactTestRejects) {
    World w(100, 100, 1);
    auto* below = Placed(w, 1, 5, 25);  // cell (0, 2)
    TRegisteredObject* o = nullptr;
    // Mask 0x2 selects player 1. The sector scan returns an object from row 2, past the
    // rectangle's rows, and only FindInRect's exact coordinate test drops it.
    ASSERT_TRUE(w.g().NextInSectors(o, TSectorRect{0, 0, 3, 1}, 0x2));
    EXPECT_EQ(o, below);
    EXPECT_TRUE(InRect(w.g(), 0x2, 0, 0, 39, 19).empty());
    // On the last real row the overrun reads the always empty spare row.
    World edge(20, 20, 1);
    Placed(edge, 1, 19, 19);
    EXPECT_EQ(InRect(edge.g(), 0x2, 0, 15, 19.999, 19.999).size(), 1u);
}

TEST(AreaQuery, BordersAndRimCount) {
    World w(100, 100, 1);
    auto* a = Placed(w, 1, 3, 0.5f);
    auto* b = Placed(w, 1, 10, 20);
    // A lies exactly R = 2 from the centre and is still found, so the rim counts.
    EXPECT_EQ(InCircle(w.g(), 0x2, 1, 0.5, 2), (std::vector<int>{a->Id}));      // rim
    EXPECT_EQ(InCircle(w.g(), 0x2, 0.5, 0.5, 2.5), (std::vector<int>{a->Id}));  // X - R < 0
    EXPECT_TRUE(InCircle(w.g(), 0x2, 0.5, 0.5, 2.49).empty());
    // Corners in any order, borders inside.
    EXPECT_EQ(InRect(w.g(), 0x2, 10, 20, 3, 0.5), (std::vector<int>{a->Id, b->Id}));
    EXPECT_TRUE(InRect(w.g(), 0x2, 10.01, 20, 30, 30).empty());
}

TEST(AreaQuery, RegionsOffTheMapFindNothing) {
    World w(64, 64, 1);
    for (float x : {0.f, 63.f})
        for (float y : {0.f, 63.f}) Placed(w, 1, x, y);
    struct Box {
        double x1, y1, x2, y2;
    };
    for (const Box b :
         {Box{80, 0, 90, 63}, Box{0, 80, 63, 90}, Box{-30, 0, -20, 63}, Box{0, -30, 63, -20}}) {
        EXPECT_TRUE(InRect(w.g(), 0xFFFF, b.x1, b.y1, b.x2, b.y2).empty());
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(InCircle(w.g(), 0xFFFF, nan, 10, 5).empty());
    EXPECT_EQ(InRect(w.g(), 0xFFFF, 0, 0, 63, 63).size(), 4u);
}

TEST(AreaQuery, UnitsBeforeTheirFirstMoveAreNotListed) {
    World w(100, 100, 2);
    // A unit enters a sector list only on its first move.
    w.unit(2, 50, 50);
    EXPECT_TRUE(InCircle(w.g(), 0xFFFF, 50, 50, 5).empty());
    w.tick();
    EXPECT_EQ(InCircle(w.g(), 0xFFFF, 50, 50, 5).size(), 1u);
}

}  // namespace
