// The area queries against a model built from their rules alone: each player's cells hold the
// objects last registered there, newest registration first; a query walks players ascending,
// rows top to bottom (reading on into the row below, as the scan does), cells left to right, each
// call going on from the object passed back, and tests each object at the position it has when
// the call is made. Random scripts move objects as callers may: what a query has just handed out,
// what it handed out earlier, what a rectangle query found, and listed objects no query handed
// out (a unit's own flight before it registers again), between queries and in the middle of
// them; and they move a circle's centre while iterating, as the separation does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game_fixture.h"

using vxgame::World;

namespace {

constexpr int Width = 47, Height = 33, Players = 3;  // 5 × 4 sectors, the spare row below

struct Item {
    TRegisteredObject* obj;  // its twin in the game
    int player;
    float x = 0, y = 0;
    bool listed = false;
    int column = 0, row = 0;
    float listedX = 0, listedY = 0;  // where it was at its last registration
};

struct Rect {
    int left, top, right, bottom;
};

constexpr std::size_t None = ~std::size_t{0};

class Model {
public:
    explicit Model(TGame& g) : game(g) {}

    TGame& game;
    std::vector<Item> items;  // creation order

    void Create(int player) {
        items.push_back(
            {NewObject<TRegisteredObject>(&game, static_cast<std::uint8_t>(player)), player});
    }
    void Place(std::size_t i, float x, float y) {
        items[i].x = items[i].obj->X = x;
        items[i].y = items[i].obj->Y = y;
    }
    // The object's own move: kept on the map, taken out of its list and pushed at the head of
    // the list of the cell where it now is.
    void Register(std::size_t i) {
        Item& m = items[i];
        if (m.listed) {
            auto& list = cells[{m.player, m.column, m.row}];
            list.erase(std::find(list.begin(), list.end(), i));
        }
        if (m.x < 0 || std::isnan(m.x)) m.x = 0;
        if (m.y < 0 || std::isnan(m.y)) m.y = 0;
        if (m.x > Width - 0.001) m.x = static_cast<float>(Width - 0.001);
        if (m.y > Height - 0.001) m.y = static_cast<float>(Height - 0.001);
        m.column = static_cast<int>(std::floor(m.x / 10.0));
        m.row = static_cast<int>(std::floor(m.y / 10.0));
        m.listed = true;
        m.listedX = m.x;
        m.listedY = m.y;
        auto& list = cells[{m.player, m.column, m.row}];
        list.insert(list.begin(), i);
        m.obj->DoMove();
    }

    static bool Clamp(double x1, double y1, double x2, double y2, Rect& r) {
        r = {static_cast<int>(std::floor(x1 / 10)), static_cast<int>(std::floor(y1 / 10)),
             static_cast<int>(std::floor(x2 / 10)), static_cast<int>(std::floor(y2 / 10))};
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, Width / 10);
        r.bottom = std::min(r.bottom, Height / 10);
        return r.left <= r.right && r.top <= r.bottom;
    }

    // The next object of the walk after Obj (None: from the start), whatever its position.
    std::size_t Next(std::size_t obj, const Rect& r, std::uint16_t mask) const {
        int player = 0;
        if (obj != None) {
            const std::size_t found = NextOfPlayer(items[obj].player, obj, r);
            if (found != None) return found;
            player = items[obj].player + 1;
        }
        for (; player <= Players; ++player) {
            if (!((mask >> player) & 1)) continue;
            const std::size_t found = NextOfPlayer(player, None, r);
            if (found != None) return found;
        }
        return None;
    }

private:
    std::map<std::tuple<int, int, int>, std::vector<std::size_t>> cells;  // head first

    const std::vector<std::size_t>* Cell(int player, int column, int row) const {
        const auto it = cells.find({player, column, row});
        return it == cells.end() || it->second.empty() ? nullptr : &it->second;
    }

    std::size_t NextOfPlayer(int player, std::size_t obj, const Rect& r) const {
        int column = r.left, row = r.top;
        if (obj != None) {
            const Item& m = items[obj];
            const auto& list = *Cell(player, m.column, m.row);
            const auto at = std::find(list.begin(), list.end(), obj);
            if (at + 1 != list.end()) return at[1];
            column = m.column + 1;
            row = m.row;
        }
        // The row test follows the read.
        for (;;) {
            if (column > r.right) {
                column = r.left;
                ++row;
            }
            const auto* list = Cell(player, column, row);
            ++column;
            if (list) return list->front();
            if (row > r.bottom) return None;
        }
    }
};

class Script {
public:
    explicit Script(std::uint32_t seed)
        : rng(seed), world(Width, Height, Players), model(world.g()) {
        for (int i = 0; i < 160; ++i) {
            model.Create(static_cast<int>(Below(Players + 1)));
            const auto [x, y] = Somewhere();
            model.Place(model.items.size() - 1, x, y);
            if (Below(8) != 0) model.Register(model.items.size() - 1);
        }
    }

    void Run(int steps) {
        for (step = 0; step < steps; ++step) {
            const std::uint32_t op = Below(20);
            if (op < 7) {
                CircleQuery(true);
            } else if (op < 9) {
                CircleQuery(false);
            } else if (op < 12) {
                RectQuery();
            } else if (op < 15) {
                MoveListed();
            } else if (op < 18) {
                model.Register(Below(static_cast<std::uint32_t>(model.items.size())));
            } else if (op == 18) {
                for (std::size_t i = 0; i < model.items.size(); ++i) model.Register(i);
            } else {
                model.Create(static_cast<int>(Below(Players + 1)));
                const auto [x, y] = Somewhere();
                model.Place(model.items.size() - 1, x, y);
            }
            if (HasFailure()) return;
        }
    }

    // Calls made and calls that found something; circle calls whose answer a move since the
    // last registration changed.
    int calls = 0, found = 0, moved = 0;

private:
    std::mt19937 rng;
    World world;
    Model model;
    int step = 0;

    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (rng() % 100001) / 100000.0; }

    // Mostly in two crowded cells, else anywhere on the map or a little off it.
    std::pair<float, float> Somewhere() {
        const std::uint32_t kind = Below(10);
        if (kind < 3)
            return {static_cast<float>(Uniform(11, 19)), static_cast<float>(Uniform(11, 19))};
        if (kind < 5)
            return {static_cast<float>(Uniform(21, 29)), static_cast<float>(Uniform(11, 19))};
        return {static_cast<float>(Uniform(-2, Width + 2)),
                static_cast<float>(Uniform(-2, Height + 2))};
    }

    // A caller's push: a step like the separation's, now and then a jump across the map.
    void Push(std::size_t i) {
        if (Below(5) == 0) {
            const auto [x, y] = Somewhere();
            model.Place(i, x, y);
            return;
        }
        const Item& m = model.items[i];
        model.Place(i, static_cast<float>(m.x + Uniform(-4, 4)),
                    static_cast<float>(m.y + Uniform(-4, 4)));
    }

    // A listed object that no query handed out moves: its own flight before it registers again.
    void MoveListed() {
        std::vector<std::size_t> listed;
        for (std::size_t i = 0; i < model.items.size(); ++i)
            if (model.items[i].listed) listed.push_back(i);
        if (!listed.empty()) Push(listed[Below(static_cast<std::uint32_t>(listed.size()))]);
    }

    std::size_t IndexOf(TRegisteredObject* o) const {
        for (std::size_t i = 0; i < model.items.size(); ++i)
            if (model.items[i].obj == o) return i;
        return model.items.size();
    }

    // The query's answer in the model: on along the walk from Obj to the first object inside.
    template <class Inside>
    std::size_t ModelFind(std::size_t obj, const Rect& r, bool nonEmpty, std::uint16_t mask,
                          Inside inside) const {
        if (!nonEmpty) return None;
        do obj = model.Next(obj, r, mask);
        while (obj != None && !inside(model.items[obj]));
        return obj;
    }

    void Compare(bool got, TRegisteredObject* o, std::size_t want, const char* what) {
        ++calls;
        if (want != None) ++found;
        ASSERT_EQ(got, want != None) << what << ", step " << step;
        ASSERT_EQ(got ? IndexOf(o) : None, want) << what << ", step " << step;
    }

    // What callers do between the calls of one iteration, with what they were handed.
    bool AfterFound(std::size_t hit, std::vector<std::size_t>& handed, bool moves) {
        handed.push_back(hit);
        if (!moves) return true;
        const std::uint32_t what = Below(10);
        if (what < 4)
            Push(hit);
        else if (what < 6)
            Push(handed[Below(static_cast<std::uint32_t>(handed.size()))]);
        else if (what < 8)
            MoveListed();
        return Below(12) != 0;  // now and then the caller stops early
    }

    void CircleQuery(bool moves) {
        double x = Uniform(-4, Width + 4), y = Uniform(-4, Height + 4);
        const double r = Uniform(0.3, 9);
        const auto mask = static_cast<std::uint16_t>(Below(4) == 0 ? rng() : 0xFFFF);
        const bool movingCentre = moves && Below(3) == 0;
        std::vector<std::size_t> handed;
        TRegisteredObject* o = nullptr;
        std::size_t previous = None;
        for (;;) {
            const bool got = world.g().FindInCircle(o, mask, x, y, r);
            Rect rect;
            const bool nonEmpty = Model::Clamp(x - r, y - r, x + r, y + r, rect);
            const std::size_t want = ModelFind(previous, rect, nonEmpty, mask, [&](const Item& m) {
                const double dx = m.x - x, dy = m.y - y;
                return dx * dx + dy * dy <= r * r;
            });
            // Would the positions the objects were listed at give another answer?
            const std::size_t asListed =
                ModelFind(previous, rect, nonEmpty, mask, [&](const Item& m) {
                    const double dx = m.listedX - x, dy = m.listedY - y;
                    return dx * dx + dy * dy <= r * r;
                });
            if (asListed != want) ++moved;
            Compare(got, o, want, "circle");
            if (HasFailure() || !got || !AfterFound(want, handed, moves)) return;
            previous = want;
            if (movingCentre) {
                x += Uniform(-1.5, 1.5);
                y += Uniform(-1.5, 1.5);
            }
        }
    }

    void RectQuery() {
        const double x1 = Uniform(-4, Width + 4), y1 = Uniform(-4, Height + 4);
        const double x2 = Uniform(-4, Width + 4), y2 = Uniform(-4, Height + 4);
        const auto mask = static_cast<std::uint16_t>(Below(4) == 0 ? rng() : 0xFFFF);
        const double lx = std::min(x1, x2), hx = std::max(x1, x2);
        const double ly = std::min(y1, y2), hy = std::max(y1, y2);
        Rect rect;
        const bool nonEmpty = Model::Clamp(lx, ly, hx, hy, rect);
        std::vector<std::size_t> handed;
        TRegisteredObject* o = nullptr;
        std::size_t previous = None;
        for (;;) {
            const bool got = world.g().FindInRect(o, mask, x1, y1, x2, y2);
            const std::size_t want = ModelFind(previous, rect, nonEmpty, mask, [&](const Item& m) {
                return lx <= m.x && m.x <= hx && ly <= m.y && m.y <= hy;
            });
            Compare(got, o, want, "rectangle");
            if (HasFailure() || !got || !AfterFound(want, handed, true)) return;
            previous = want;
        }
    }

    static bool HasFailure() { return ::testing::Test::HasFatalFailure(); }
};

}  // namespace

TEST(AreaQueryModel, AnswersFromWhereObjectsAreAtEachCallWhoeverMovedThem) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Script s(seed);
        s.Run(1500);
        if (HasFatalFailure()) return;
        // The scripts reach far enough to mean something: many calls, most of them finding, and
        // many that a stale position would answer wrongly.
        EXPECT_GT(s.calls, 4000);
        EXPECT_GT(s.found, s.calls / 2);
        EXPECT_GT(s.moved, s.calls / 30);
    }
}
