// The area queries take shortcuts (cached rectangles, list runs read from the cell's array,
// empty grids skipped); here they must give exactly what the plain linked-list walk gives, in
// the same order, also while the caller moves the centre between calls.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "foundation/random.h"
#include "game_fixture.h"

using namespace vxgame;

namespace {

// Continues along the object's own cell list first. When that list ends, it scans the cells after
// the object's cell (or from the top-left cell when obj is null), left to right, wrapping to Left
// on the next row. The row test comes after the read, so after the last cell of row Bottom one
// more cell is read: with Left 1, Right 2 and Bottom 3, cell (2,3) is followed by (1,4), and a
// head found there is returned.
bool PlainPlayerNext(TPlayer& p, TRegisteredObject*& obj, const TSectorRect& r) {
    if (obj && obj->NextInSector()) {
        obj = obj->NextInSector();
        return true;
    }
    int column = obj ? obj->SectorX + 1 : r.Left;
    int row = obj ? obj->SectorY : r.Top;
    do {
        if (column > r.Right) {
            column = r.Left;
            ++row;
        }
        obj = p.SectorHead(column, row);
        ++column;
    } while (!obj && row <= r.Bottom);
    return obj != nullptr;
}

// The object's own player is continued whatever the mask says. After that, only later players
// whose mask bit is set are walked, in ascending order. A null obj starts at player 0.
bool PlainNext(TGame& g, TRegisteredObject*& obj, const TSectorRect& r, std::uint16_t mask) {
    bool found = false;
    int next = 0;
    if (obj) {
        next = obj->Player + 1;
        found = PlainPlayerNext(g.PlayerAt(obj->Player), obj, r);
    }
    for (; !found && next <= g.PlayerCount; ++next)
        if ((mask >> next) & 1) found = PlainPlayerNext(g.PlayerAt(next), obj, r);
    // Clearing obj on failure makes the next call start the walk over.
    if (!found) obj = nullptr;
    return found;
}

// The floor matters for negative coordinates: −3/10 floors to column −1, while truncation would
// give 0. For example, x1 = −15 and x2 = −3 clamp to left 0 and right −1, an empty rectangle.
bool PlainRect(TGame& g, double x1, double y1, double x2, double y2, TSectorRect& r) {
    r = {static_cast<int>(std::floor(x1 / 10)), static_cast<int>(std::floor(y1 / 10)),
         static_cast<int>(std::floor(x2 / 10)), static_cast<int>(std::floor(y2 / 10))};
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, g.SectorsX - 1);
    r.Bottom = std::min(r.Bottom, g.SectorsY - 1);
    return r.Left <= r.Right && r.Top <= r.Bottom;
}

// The sector rectangle is the circle's bounding square and is rebuilt on every call, so a centre
// moved between calls changes the cells still to be walked. An object on the rim counts as inside.
bool PlainCircle(TGame& g, TRegisteredObject*& obj, std::uint16_t mask, double x, double y,
                 double rad) {
    TSectorRect r;
    if (!PlainRect(g, x - rad, y - rad, x + rad, y + rad, r)) {
        obj = nullptr;
        return false;
    }
    while (PlainNext(g, obj, r, mask)) {
        const double dx = obj->X - x, dy = obj->Y - y;
        if (dx * dx + dy * dy <= rad * rad) return true;
    }
    return false;
}

bool PlainInRect(TGame& g, TRegisteredObject*& obj, std::uint16_t mask, double x1, double y1,
                 double x2, double y2) {
    // Swapping makes either order of the corners give the same rectangle; all edges are inclusive.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    TSectorRect r;
    if (!PlainRect(g, x1, y1, x2, y2, r)) {
        obj = nullptr;
        return false;
    }
    while (PlainNext(g, obj, r, mask))
        if (x1 <= obj->X && obj->X <= x2 && y1 <= obj->Y && obj->Y <= y2) return true;
    return false;
}

// A crowd of five players on a map whose size is no multiple of the sector side, some units
// stacked in the same cells, all registered by one move.
World Crowd(std::uint32_t seed) {
    World w(73, 58, 5);
    // Reseeding makes each seed's crowd and its queries repeat.
    RandSeed = seed;
    std::vector<TControlledUnit*> units;
    for (int i = 0; i < 300; ++i)
        units.push_back(
            w.unit(static_cast<int>(1 + Random(5)), Random(7300) / 100.0f, Random(5800) / 100.0f));
    // The qualified call runs the TRegisteredObject version, bypassing any override in the unit
    // type, so each unit is only listed where it was placed.
    for (auto* u : units) u->TRegisteredObject::DoMove();
    return w;
}

double Coordinate(std::uint32_t span) {
    // The range runs from −3 to span − 3 in hundredths: Coordinate(80) reaches past both edges of
    // the 73-wide map.
    return Random(span * 100) / 100.0 - 3;
}

}  // namespace

TEST(AreaQuery, CircleGivesThePlainWalkAlsoWithAMovingCentre) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        World w = Crowd(seed);
        for (int q = 0; q < 200; ++q) {
            double x = Coordinate(80), y = Coordinate(65);
            const double rad = Random(1200) / 100.0;
            // The 16 random bits also cover player 0 and bits above the five players.
            const auto mask = static_cast<std::uint16_t>(Random(65536));
            const bool moving = q % 2 == 1;
            TRegisteredObject *fast = nullptr, *plain = nullptr;
            for (;;) {
                const bool a = w.g().FindInCircle(fast, mask, x, y, rad);
                const bool b = PlainCircle(w.g(), plain, mask, x, y, rad);
                ASSERT_EQ(a, b) << "seed " << seed << " query " << q;
                ASSERT_EQ(fast, plain) << "seed " << seed << " query " << q;
                // Both sides have already agreed that the walk is done.
                if (!a) break;
                if (moving) {  // as the separation does, a small step per object found
                    x += (static_cast<double>(Random(200)) - 100) / 50.0;
                    y += (static_cast<double>(Random(200)) - 100) / 50.0;
                }
            }
        }
    }
}

TEST(AreaQuery, RectangleGivesThePlainWalk) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        World w = Crowd(seed);
        for (int q = 0; q < 200; ++q) {
            const double x1 = Coordinate(80), y1 = Coordinate(65);
            const double x2 = Coordinate(80), y2 = Coordinate(65);
            const auto mask = static_cast<std::uint16_t>(Random(65536));
            TRegisteredObject *fast = nullptr, *plain = nullptr;
            for (;;) {
                // The corners go in unsorted; only the reference sorts them.
                const bool a = w.g().FindInRect(fast, mask, x1, y1, x2, y2);
                const bool b = PlainInRect(w.g(), plain, mask, x1, y1, x2, y2);
                ASSERT_EQ(a, b) << "seed " << seed << " query " << q;
                ASSERT_EQ(fast, plain) << "seed " << seed << " query " << q;
                if (!a) break;
            }
        }
    }
}
