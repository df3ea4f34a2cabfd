// Units: hit points, the dying sequence, and the sight stamp in the owner's visibility grid.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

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
    StampSight(-1);
    StampedRange = SightRange;
    StampedPlayer = Player;
    StampedCellX = cx;
    StampedCellY = cy;
    StampSight(+1);
}

void Tunit::StampSight(std::int8_t Delta) {
    const double r = StampedRange;
    if (std::fabs(r) < 0.000001) return;
    const float limit = static_cast<float>(r * r * 1.00001);
    const std::int32_t cx = StampedCellX;
    const std::int32_t cy = StampedCellY;
    const std::int32_t y0 = std::max(0, CeilToInt32(cy - r));
    const std::int32_t y1 = std::min(Game->Height - 1, FloorToInt32(cy + r));
    const std::int32_t x0 = std::max(0, CeilToInt32(cx - r));
    const std::int32_t x1 = std::min(Game->Width - 1, FloorToInt32(cx + r));
    if (x0 > x1 || y0 > y1) return;
    TPlayer& owner = Game->PlayerAt(Player);
    // The bounds lie inside the grid, so each column is addressed once and walked along its
    // contiguous cells; every cell is independent, so the walking order does not matter.
    owner.VisibilityAt(x0, y0);
    owner.VisibilityAt(x1, y1);
    const double dyMax =
        std::max(std::fabs(static_cast<double>(y0) - cy), std::fabs(static_cast<double>(y1) - cy));
    const double dxMax =
        std::max(std::fabs(static_cast<double>(x0) - cx), std::fabs(static_cast<double>(x1) - cx));
    if (dxMax * dxMax + dyMax * dyMax > 2147483647.0) throw EIntOverflow();
    for (std::int32_t x = x0; x <= x1; ++x) {
        const std::int64_t dx = std::int64_t{x} - cx;
        std::uint16_t* column = &owner.VisibilityAt(x, y0);
        for (std::int32_t y = y0; y <= y1; ++y) {
            const std::int64_t dy = std::int64_t{y} - cy;
            if (static_cast<double>(dx * dx + dy * dy) > limit) continue;
            std::uint16_t& cell = column[y - y0];
            const std::int32_t v = cell + Delta;
            if (v < 0 || v > 65535) [[unlikely]]
                throw ERangeError();
            cell = static_cast<std::uint16_t>(v);
            if (Delta == 1 && cell == 1) cell = 2;
        }
    }
}
