// Units: hit points, the dying sequence, and the sight stamp in the owner's visibility grid.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/game/engine_game.h"
#include "engine/game/sim_math.h"
#include "foundation/eventlog.h"

void Tunit::InitDefaults() {
    TRegisteredObject::InitDefaults();
    Energy = 10.0f;
    Alive = true;
}

void Tunit::Hit(float Damage, float /*Power*/) {
    Energy = Energy - Damage;
    if (!(Energy > 0)) Die();
}

void Tunit::Die() {
    if (!Alive || Killed) return;
    Game->PlayerAt(Player).ReportEvent(3, 10, X, Y);
    StampSight(-1);
    TExplosion* e = NewObject<TExplosion>(Game, std::uint8_t{0});
    e->X = X;
    e->Y = Y;
    e->Radius = Radius;
    Alive = false;
    DeathCountdown = 2;
}

void Tunit::DoMove() {
    TRegisteredObject::DoMove();
    if (Alive) {
        UpdateSight();
    } else if (DeathCountdown == 0) {
        Kill();
    } else {
        --DeathCountdown;
    }
}

namespace {

// The grid cells a stamp of range R around cell (CX, CY) may touch, clipped to the stamped part
// of the grid (never its last column or row).
struct StampBox {
    std::int32_t x0, x1, y0, y1;
    bool Empty() const { return x0 > x1 || y0 > y1; }
    std::int64_t Area() const {
        return Empty() ? 0 : (std::int64_t{x1} - x0 + 1) * (std::int64_t{y1} - y0 + 1);
    }
};

StampBox BoxOf(const TGame& g, double r, std::int32_t cx, std::int32_t cy) {
    StampBox b{std::max(0, CeilToInt32(cx - r)), std::min(g.Width - 1, FloorToInt32(cx + r)),
               std::max(0, CeilToInt32(cy - r)), std::min(g.Height - 1, FloorToInt32(cy + r))};
    if (b.Empty()) return b;
    // The squared distances of the box's cells must fit the 32-bit arithmetic of the test.
    const double dx = std::max(std::fabs(static_cast<double>(b.x0) - cx),
                               std::fabs(static_cast<double>(b.x1) - cx));
    const double dy = std::max(std::fabs(static_cast<double>(b.y0) - cy),
                               std::fabs(static_cast<double>(b.y1) - cy));
    if (dx * dx + dy * dy > 2147483647.0) throw EIntOverflow();
    return b;
}

// The rows of column offset DX that a stamp covers: |dy| <= H with dx^2 + dy^2 <= Limit. False
// when the column holds none. Exact: the square root only gives the first guess.
bool ComputeSpan(std::int64_t dx, float limit, std::int64_t& h) {
    const double rest = static_cast<double>(limit) - static_cast<double>(dx * dx);
    if (rest < 0) return false;
    h = static_cast<std::int64_t>(std::sqrt(rest));
    while (static_cast<double>(dx * dx + (h + 1) * (h + 1)) <= limit) ++h;
    while (h > 0 && static_cast<double>(dx * dx + h * h) > limit) --h;
    return static_cast<double>(dx * dx + h * h) <= limit;
}

// The spans of one limit by |dx| (-1: none), kept while stamps of that limit follow each
// other, as they do when the units share a type. A pure function's table, not game state.
bool SpanOf(std::int64_t dx, float limit, std::int64_t& h) {
    thread_local float tableLimit = -1;
    thread_local std::vector<std::int64_t> table;
    const std::uint64_t a =
        dx < 0 ? 0 - static_cast<std::uint64_t>(dx) : static_cast<std::uint64_t>(dx);
    if (!(tableLimit == limit)) {
        tableLimit = limit;
        table.clear();
    }
    if (a < table.size()) {
        h = table[a];
        return h >= 0;
    }
    if (a > 4096) return ComputeSpan(dx, limit, h);
    while (table.size() <= a) {
        std::int64_t t = -1;
        if (!ComputeSpan(static_cast<std::int64_t>(table.size()), limit, t)) t = -1;
        table.push_back(t);
    }
    h = table[a];
    return h >= 0;
}

// The covered rows of column X of a stamp, clipped to its box; Y0 > Y1 when none.
void ColumnOf(const StampBox& b, std::int32_t x, std::int32_t cx, std::int32_t cy, float limit,
              std::int32_t& y0, std::int32_t& y1) {
    std::int64_t h = 0;
    if (x < b.x0 || x > b.x1 || !SpanOf(std::int64_t{x} - cx, limit, h)) {
        y0 = 1, y1 = 0;
        return;
    }
    y0 = static_cast<std::int32_t>(std::max<std::int64_t>(b.y0, cy - h));
    y1 = static_cast<std::int32_t>(std::min<std::int64_t>(b.y1, cy + h));
}

void AddToCell(std::uint16_t& cell, std::int32_t delta) {
    const std::int32_t v = cell + delta;
    if (v < 0 || v > 65535) [[unlikely]]
        throw ERangeError();
    cell = static_cast<std::uint16_t>(v);
    if (delta == 1 && cell == 1) cell = 2;
}

}  // namespace

void Tunit::UpdateSight() {
    const std::int32_t cx = FloorToInt32(X);
    const std::int32_t cy = FloorToInt32(Y);
    if (StampedRange == SightRange && StampedPlayer == Player && StampedCellX == cx &&
        StampedCellY == cy)
        return;
    if (Id == 5) {
        Log("Test", 5, std::to_string(std::llabs(std::int64_t{cx} - StampedCellX)));
        Log("Test", 5, std::to_string(std::llabs(std::int64_t{cy} - StampedCellY)));
    }
    if (StampedRange == SightRange && StampedPlayer == Player &&
        !(std::fabs(StampedRange) < 0.000001) && ShiftStamp(cx, cy))
        return;
    StampSight(-1);
    StampedRange = SightRange;
    StampedPlayer = Player;
    StampedCellX = cx;
    StampedCellY = cy;
    StampSight(+1);
}

bool Tunit::ShiftStamp(std::int32_t cx, std::int32_t cy) {
    // Removing the old circle and adding the new one leaves every cell that both cover as it
    // was (it holds at least 2 while covered), so only the cells of one circle change.
    const double r = StampedRange;
    const float limit = static_cast<float>(r * r * 1.00001);
    const std::int32_t ocx = StampedCellX, ocy = StampedCellY;
    const StampBox before = BoxOf(*Game, r, ocx, ocy);
    const StampBox after = BoxOf(*Game, r, cx, cy);
    if (before.Empty() || after.Empty()) return false;
    const StampBox all{std::min(before.x0, after.x0), std::max(before.x1, after.x1),
                       std::min(before.y0, after.y0), std::max(before.y1, after.y1)};
    if (all.Area() >= before.Area() + after.Area()) return false;  // far apart: two passes
    TPlayer& owner = Game->PlayerAt(Player);
    owner.VisibilityAt(all.x0, all.y0);
    owner.VisibilityAt(all.x1, all.y1);
    StampedCellX = cx;
    StampedCellY = cy;
    // Per column, the cells of one circle's run of rows that the other's run leaves out.
    auto apply = [&](std::uint16_t* column, std::int32_t from, std::int32_t to,
                     std::int32_t delta) {
        for (std::int32_t y = from; y <= to; ++y) AddToCell(column[y - all.y0], delta);
    };
    for (std::int32_t x = all.x0; x <= all.x1; ++x) {
        std::int32_t o0, o1, n0, n1;
        ColumnOf(before, x, ocx, ocy, limit, o0, o1);
        ColumnOf(after, x, cx, cy, limit, n0, n1);
        if (o0 > o1 && n0 > n1) continue;
        std::uint16_t* column = &owner.VisibilityAt(x, all.y0);
        if (n0 > n1) {
            apply(column, o0, o1, -1);
        } else if (o0 > o1) {
            apply(column, n0, n1, +1);
        } else {
            apply(column, o0, std::min(o1, n0 - 1), -1);
            apply(column, std::max(o0, n1 + 1), o1, -1);
            apply(column, n0, std::min(n1, o0 - 1), +1);
            apply(column, std::max(n0, o1 + 1), n1, +1);
        }
    }
    return true;
}

void Tunit::StampSight(std::int8_t Delta) {
    const double r = StampedRange;
    if (std::fabs(r) < 0.000001) return;
    const float limit = static_cast<float>(r * r * 1.00001);
    const std::int32_t cx = StampedCellX;
    const std::int32_t cy = StampedCellY;
    const StampBox b = BoxOf(*Game, r, cx, cy);
    if (b.Empty()) return;
    TPlayer& owner = Game->PlayerAt(Player);
    // The box lies inside the grid, so each column is addressed once and walked along its
    // contiguous cells; every cell is independent, so the walking order does not matter.
    owner.VisibilityAt(b.x0, b.y0);
    owner.VisibilityAt(b.x1, b.y1);
    for (std::int32_t x = b.x0; x <= b.x1; ++x) {
        std::int32_t y0, y1;
        ColumnOf(b, x, cx, cy, limit, y0, y1);
        if (y0 > y1) continue;
        std::uint16_t* column = &owner.VisibilityAt(x, b.y0);
        for (std::int32_t y = y0; y <= y1; ++y) AddToCell(column[y - b.y0], Delta);
    }
}
