// The sector lists against a plain model of linked lists: pushed at the head on every move, taken
// out wherever the object stands, through moves in pass order and out of it, deletions and
// crowded cells; and the circle query while its callers move the objects it found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <tuple>
#include <vector>

#include "foundation/random.h"
#include "game_fixture.h"

using vxgame::World;

namespace {

using CellKey = std::tuple<int, int, int>;  // player, column, row
using Model = std::map<CellKey, std::deque<TRegisteredObject*>>;

void ModelRemove(Model& m, TRegisteredObject* o) {
    for (auto& [key, list] : m) {
        auto it = std::find(list.begin(), list.end(), o);
        if (it != list.end()) {
            list.erase(it);
            return;
        }
    }
}

void MoveBoth(Model& m, TRegisteredObject* o, float x, float y) {
    o->X = x;
    o->Y = y;
    o->DoMove();
    ModelRemove(m, o);
    m[{o->Player, o->SectorX, o->SectorY}].push_front(o);
}

void ExpectListsMatch(TGame& g, const Model& m, int step) {
    for (int p = 0; p <= g.PlayerCount; ++p) {
        std::size_t listed = 0;
        for (int row = 0; row <= g.SectorsY; ++row) {
            for (int column = 0; column < g.SectorsX; ++column) {
                const auto it = m.find({p, column, row});
                const std::deque<TRegisteredObject*> want =
                    it == m.end() ? std::deque<TRegisteredObject*>{} : it->second;
                listed += want.size();
                std::deque<TRegisteredObject*> forward, backward;
                TRegisteredObject* tail = nullptr;
                for (TRegisteredObject* o = g.Players[p]->SectorHead(column, row); o;
                     o = o->NextInSector()) {
                    forward.push_back(o);
                    tail = o;
                }
                for (TRegisteredObject* o = tail; o; o = o->PrevInSector()) backward.push_front(o);
                ASSERT_EQ(forward, want) << "step " << step << " cell " << column << "," << row;
                ASSERT_EQ(backward, want) << "step " << step << " cell " << column << "," << row;
            }
        }
        ASSERT_EQ(g.Players[p]->RegisteredCount, static_cast<std::int32_t>(listed));
    }
}

// A position mostly in two crowded cells, now and then anywhere, off the map or not a number.
std::pair<float, float> Somewhere() {
    const std::uint32_t kind = Random(20);
    if (kind == 0) return {-5.0f, 50.0f};
    if (kind == 1) return {std::nanf(""), 3.0f};
    if (kind < 8) return {Random(4000) / 100.0f, Random(3000) / 100.0f};
    const float base = kind < 14 ? 11.0f : 21.0f;
    return {base + Random(800) / 100.0f, 11.0f + Random(800) / 100.0f};
}

}  // namespace

TEST(SectorList, FollowsPlainListsThroughMovesDeletionsAndCrowds) {
    World w(40, 30, 2);
    RandSeed = 4242;
    Model m;
    std::vector<TRegisteredObject*> live;  // in creation order
    auto create = [&] {
        live.push_back(
            NewObject<TRegisteredObject>(w.game.get(), static_cast<std::uint8_t>(1 + Random(2))));
    };
    for (int i = 0; i < 150; ++i) create();
    // Created but never moved: in no list.
    ExpectListsMatch(w.g(), m, -1);
    for (int step = 0; step < 600; ++step) {
        const std::uint32_t op = Random(20);
        if (op < 3 && !live.empty()) {
            // A pass in creation order, as a tick runs it; most stay in their cells.
            for (TRegisteredObject* o : live) {
                if (Random(4) == 0) {
                    const auto [x, y] = Somewhere();
                    MoveBoth(m, o, x, y);
                } else {
                    MoveBoth(m, o, o->X, o->Y);
                }
            }
        } else if (op < 5 && !live.empty()) {
            const std::size_t k = Random(static_cast<std::uint32_t>(live.size()));
            ModelRemove(m, live[k]);
            delete live[k];
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
        } else if (op < 6) {
            create();
        } else if (!live.empty()) {
            TRegisteredObject* o = live[Random(static_cast<std::uint32_t>(live.size()))];
            const auto [x, y] = Somewhere();
            MoveBoth(m, o, x, y);
        }
        ExpectListsMatch(w.g(), m, step);
    }
    for (TRegisteredObject* o : live) delete o;
    for (int p = 0; p <= 2; ++p) EXPECT_EQ(w.g().Players[p]->RegisteredCount, 0);
}

namespace {

// Two worlds built alike: three players' objects, each registered by one move.
std::vector<TRegisteredObject*> Populate(World& w) {
    RandSeed = 77;
    std::vector<TRegisteredObject*> objs;
    for (int i = 0; i < 250; ++i) {
        auto* o =
            NewObject<TRegisteredObject>(w.game.get(), static_cast<std::uint8_t>(1 + Random(3)));
        o->X = Random(5000) / 100.0f;
        o->Y = Random(5000) / 100.0f;
        o->DoMove();
        objs.push_back(o);
    }
    return objs;
}

// What a caller does with a found object: a push that depends only on the query and the object.
void Push(TRegisteredObject* o, int query) {
    const int h = (query * 131 + o->Id * 71) % 97;
    o->X = static_cast<float>(o->X + (h % 9 - 4) * 0.75);
    o->Y = static_cast<float>(o->Y + (h / 9 % 9 - 4) * 0.75);
}

// The sector walk with the objects' own positions, over the sectors the circle covers.
std::vector<int> PlainCircle(TGame& g, std::uint16_t mask, double x, double y, double r, int query,
                             bool firstOnly) {
    std::vector<int> found;
    const TSectorRect rect{std::max(0, static_cast<int>(std::floor((x - r) / 10))),
                           std::max(0, static_cast<int>(std::floor((y - r) / 10))),
                           std::min(g.SectorsX - 1, static_cast<int>(std::floor((x + r) / 10))),
                           std::min(g.SectorsY - 1, static_cast<int>(std::floor((y + r) / 10)))};
    TRegisteredObject* o = nullptr;
    while (g.NextInSectors(o, rect, mask)) {
        const double dx = o->X - x, dy = o->Y - y;
        if (dx * dx + dy * dy <= r * r) {
            found.push_back(o->Id);
            Push(o, query);
            if (firstOnly) break;
        }
    }
    return found;
}

}  // namespace

TEST(AreaQuery, CircleSeesWhereItsCallersMovedTheObjectsTheyFound) {
    World fast(50, 50, 3), plain(50, 50, 3);
    Populate(fast);
    Populate(plain);
    RandSeed = 9;
    for (int q = 0; q < 400; ++q) {
        const double x = Random(5000) / 100.0, y = Random(5000) / 100.0;
        const double r = 0.5 + Random(600) / 100.0;
        const auto mask = static_cast<std::uint16_t>(Random(16) << 1);
        // Now and then a caller that moves the first object found and stops there.
        const bool firstOnly = q % 3 == 0;
        std::vector<int> found;
        TRegisteredObject* o = nullptr;
        while (fast.g().FindInCircle(o, mask, x, y, r)) {
            found.push_back(o->Id);
            Push(o, q);
            if (firstOnly) break;
        }
        ASSERT_EQ(found, PlainCircle(plain.g(), mask, x, y, r, q, firstOnly)) << "query " << q;
    }
}
