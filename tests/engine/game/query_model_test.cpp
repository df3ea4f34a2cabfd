// The area queries against a model built from their rules alone: each player's cells hold the
// objects last registered there, newest registration first; a query walks players ascending,
// rows top to bottom (reading on into the row below, as the scan does), cells left to right, and
// tests each object at the position it has when the call is made. Random scripts move objects
// as callers may: what a query has just handed out, what it handed out earlier, what a rectangle
// query found, and listed objects no query handed out (a unit's own flight before it registers
// again), between queries and in the middle of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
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
    std::uint64_t registered = 0;    // when it last went to the head of its cell
    float listedX = 0, listedY = 0;  // where it was then
};

struct Rect {
    int left, top, right, bottom;
};

class Model {
public:
    explicit Model(TGame& g) : game(g) {}

    TGame& game;
    std::vector<Item> items;  // creation order
    std::uint64_t clock = 0;

    void Create(int player) {
        items.push_back(
            {NewObject<TRegisteredObject>(&game, static_cast<std::uint8_t>(player)), player});
    }
    void Place(std::size_t i, float x, float y) {
        items[i].x = items[i].obj->X = x;
        items[i].y = items[i].obj->Y = y;
    }
    // The object's own move: kept on the map, listed in the cell of where it now is.
    void Register(std::size_t i) {
        Item& m = items[i];
        if (m.x < 0 || std::isnan(m.x)) m.x = 0;
        if (m.y < 0 || std::isnan(m.y)) m.y = 0;
        if (m.x > Width - 0.001) m.x = static_cast<float>(Width - 0.001);
        if (m.y > Height - 0.001) m.y = static_cast<float>(Height - 0.001);
        m.column = static_cast<int>(std::floor(m.x / 10.0));
        m.row = static_cast<int>(std::floor(m.y / 10.0));
        m.listed = true;
        m.registered = ++clock;
        m.listedX = m.x;
        m.listedY = m.y;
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

    // The objects a query's walk passes, in order, whatever their positions.
    std::vector<std::size_t> Walk(const Rect& r, std::uint16_t mask) const {
        std::vector<std::size_t> walk;
        for (int p = 0; p <= Players; ++p) {
            if (!((mask >> p) & 1)) continue;
            int column = r.left, row = r.top;
            for (;;) {
                if (column > r.right) {
                    column = r.left;
                    ++row;
                }
                const std::vector<std::size_t> cell = Cell(p, column, row);
                ++column;
                if (cell.empty() && row > r.bottom) break;
                walk.insert(walk.end(), cell.begin(), cell.end());
            }
        }
        return walk;
    }

private:
    std::vector<std::size_t> Cell(int player, int column, int row) const {
        std::vector<std::size_t> cell;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& m = items[i];
            if (m.listed && m.player == player && m.column == column && m.row == row)
                cell.push_back(i);
        }
        std::sort(cell.begin(), cell.end(), [&](std::size_t a, std::size_t b) {
            return items[a].registered > items[b].registered;
        });
        return cell;
    }
};

// One iteration of a query in the model: the walk, and how far the calls have taken it.
struct Iteration {
    std::vector<std::size_t> walk;
    std::size_t next = 0;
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

    template <class Test>
    bool ModelNext(Iteration& it, Test inside, std::size_t& hit) {
        while (it.next < it.walk.size()) {
            const std::size_t i = it.walk[it.next++];
            if (inside(model.items[i])) {
                hit = i;
                return true;
            }
        }
        return false;
    }

    void Compare(bool got, TRegisteredObject* o, bool want, std::size_t hit, const char* what) {
        ++calls;
        if (want) ++found;
        ASSERT_EQ(got, want) << what << ", step " << step;
        if (got) {
            ASSERT_EQ(IndexOf(o), hit) << what << ", step " << step;
        }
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
        const double x = Uniform(-4, Width + 4), y = Uniform(-4, Height + 4);
        const double r = Uniform(0.3, 9);
        const auto mask = static_cast<std::uint16_t>(Below(4) == 0 ? rng() : 0xFFFF);
        Rect rect;
        Iteration it;
        if (Model::Clamp(x - r, y - r, x + r, y + r, rect)) it.walk = model.Walk(rect, mask);
        auto inside = [&](const Item& m) {
            const double dx = m.x - x, dy = m.y - y;
            return dx * dx + dy * dy <= r * r;
        };
        auto insideAsListed = [&](const Item& m) {
            const double dx = m.listedX - x, dy = m.listedY - y;
            return dx * dx + dy * dy <= r * r;
        };
        std::vector<std::size_t> handed;
        TRegisteredObject* o = nullptr;
        for (;;) {
            const bool got = world.g().FindInCircle(o, mask, x, y, r);
            // Would the answer be another one with the positions the objects were listed at?
            Iteration listed = it;
            std::size_t hit = 0, listedHit = 0;
            const bool stale = ModelNext(listed, insideAsListed, listedHit);
            const bool want = ModelNext(it, inside, hit);
            if (stale != want || (want && hit != listedHit)) ++moved;
            Compare(got, o, want, hit, "circle");
            if (HasFailure() || !got || !AfterFound(hit, handed, moves)) return;
        }
    }

    void RectQuery() {
        double x1 = Uniform(-4, Width + 4), y1 = Uniform(-4, Height + 4);
        double x2 = Uniform(-4, Width + 4), y2 = Uniform(-4, Height + 4);
        const auto mask = static_cast<std::uint16_t>(Below(4) == 0 ? rng() : 0xFFFF);
        Rect rect;
        Iteration it;
        const double lx = std::min(x1, x2), hx = std::max(x1, x2);
        const double ly = std::min(y1, y2), hy = std::max(y1, y2);
        if (Model::Clamp(lx, ly, hx, hy, rect)) it.walk = model.Walk(rect, mask);
        auto inside = [&](const Item& m) {
            return lx <= m.x && m.x <= hx && ly <= m.y && m.y <= hy;
        };
        std::vector<std::size_t> handed;
        TRegisteredObject* o = nullptr;
        for (;;) {
            const bool got = world.g().FindInRect(o, mask, x1, y1, x2, y2);
            std::size_t hit = 0;
            const bool want = ModelNext(it, inside, hit);
            Compare(got, o, want, hit, "rectangle");
            if (HasFailure() || !got || !AfterFound(hit, handed, true)) return;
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
