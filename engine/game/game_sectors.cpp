// The sector index: each player's grid of linked lists of registered objects, and the resumable
// area queries over it, in their fixed order (players ascending, rows top to bottom, cells left
// to right, list order within a cell).
#include <cmath>

#include "engine/game/engine_game.h"
#include "engine/game/sim_math.h"

TRegisteredObject::~TRegisteredObject() {
    Unregister();
}

TRegisteredObject* TRegisteredObject::NextInSector() const {
    if (SectorIndex <= 0) return nullptr;
    return Game->PlayerAt(Player).SectorAt(SectorX, SectorY)[SectorIndex - 1];
}

TRegisteredObject* TRegisteredObject::PrevInSector() const {
    if (SectorIndex < 0) return nullptr;
    const auto& list = Game->PlayerAt(Player).SectorAt(SectorX, SectorY);
    const std::size_t i = static_cast<std::size_t>(SectorIndex) + 1;
    return i < list.size() ? list[i] : nullptr;
}

void TRegisteredObject::Register() {
    TPlayer& owner = Game->PlayerAt(Player);
    auto& list = owner.SectorAt(SectorX, SectorY);
    SectorIndex = checked::narrow<std::int32_t>(list.size());
    list.push_back(this);
    ++owner.RegisteredCount;
}

void TRegisteredObject::Unregister() {
    if (SectorIndex < 0) return;
    TPlayer& owner = Game->PlayerAt(Player);
    auto& list = owner.SectorAt(SectorX, SectorY);
    const auto i = static_cast<std::size_t>(SectorIndex);
    if (i >= list.size() || list[i] != this) throw ERangeError();
    list.erase(list.begin() + SectorIndex);
    for (std::size_t j = i; j < list.size(); ++j)
        list[j]->SectorIndex = static_cast<std::int32_t>(j);
    SectorIndex = -1;
    --owner.RegisteredCount;
}

void TRegisteredObject::UpdateSector() {
    Unregister();
    SectorX = FloorToInt32(X / static_cast<double>(Game->SectorSize));
    SectorY = FloorToInt32(Y / static_cast<double>(Game->SectorSize));
    Register();
}

void TRegisteredObject::DoMove() {
    if (X < 0 || std::isnan(X)) X = 0;
    if (Y < 0 || std::isnan(Y)) Y = 0;
    const double maxX = Game->Width - 0.001;
    const double maxY = Game->Height - 0.001;
    if (X > maxX) X = static_cast<float>(maxX);
    if (Y > maxY) Y = static_cast<float>(maxY);
    UpdateSector();
    TIdentifiedObject::DoMove();
}

bool TPlayer::NextInSectors(TRegisteredObject*& Obj, const TSectorRect& Rect) {
    if (Obj && Obj->SectorIndex > 0) {
        Obj = SectorAt(Obj->SectorX, Obj->SectorY)[Obj->SectorIndex - 1];
        return true;
    }
    std::int32_t column, row;
    if (Obj) {
        column = Obj->SectorX + 1;
        row = Obj->SectorY;
    } else {
        column = Rect.Left;
        row = Rect.Top;
    }
    // The row test follows the read, so the scan reads one cell of the row below the rectangle;
    // the grid's spare row keeps that read inside the grid.
    do {
        if (column > Rect.Right) {
            column = Rect.Left;
            ++row;
        }
        Obj = SectorHead(column, row);
        ++column;
    } while (!Obj && row <= Rect.Bottom);
    return Obj != nullptr;
}

bool TGame::NextInSectors(TRegisteredObject*& Obj, const TSectorRect& Rect, std::uint16_t Mask) {
    bool result = false;
    std::int32_t next = 0;
    if (Obj) {
        const std::int32_t from = Obj->Player;
        result = PlayerAt(from).NextInSectors(Obj, Rect);
        next = from + 1;
    }
    while (!result && next <= PlayerCount) {
        if (next < 16 && (Mask >> next) & 1u) {
            TPlayer& p = PlayerAt(next);
            if (p.RegisteredCount > 0) result = p.NextInSectors(Obj, Rect);
        }
        ++next;
    }
    if (!result) Obj = nullptr;
    return result;
}

namespace {

// The sector rectangle of a region, clamped into the grid; false when nothing of it remains.
bool SectorRectOf(const TGame& g, double x1, double y1, double x2, double y2, TSectorRect& r) {
    const double s = g.SectorSize;
    r.Left = FloorSaturated(x1 / s);
    r.Top = FloorSaturated(y1 / s);
    r.Right = FloorSaturated(x2 / s);
    r.Bottom = FloorSaturated(y2 / s);
    if (r.Left < 0) r.Left = 0;
    if (r.Top < 0) r.Top = 0;
    if (r.Right >= g.SectorsX) r.Right = g.SectorsX - 1;
    if (r.Bottom >= g.SectorsY) r.Bottom = g.SectorsY - 1;
    return r.Left <= r.Right && r.Top <= r.Bottom;
}

}  // namespace

bool TGame::FindInCircle(TRegisteredObject*& Obj, std::uint16_t Mask, double X, double Y,
                         double R) {
    const double r2 = R * R;
    // The hottest loop of a tick: separation and firing call it for every unit. The rectangle
    // is the same as long as the centre and radius are, so it is computed once for them.
    CircleCache& c = LastCircle;
    if (!(c.X == X && c.Y == Y && c.R == R)) {
        c.NonEmpty = SectorRectOf(*this, X - R, Y - R, X + R, Y + R, c.Rect);
        c.X = X, c.Y = Y, c.R = R;
    }
    if (!c.NonEmpty) {
        Obj = nullptr;
        return false;
    }
    for (;;) {
        if (Obj && Obj->SectorIndex > 0) {
            // The rest of this list, towards its tail, straight from the array.
            TRegisteredObject* const* items =
                PlayerAt(Obj->Player).SectorAt(Obj->SectorX, Obj->SectorY).data();
            for (std::int32_t i = Obj->SectorIndex - 1; i >= 0; --i) {
                TRegisteredObject* o = items[i];
                if (i >= 6) __builtin_prefetch(&items[i - 6]->X);  // a few objects ahead
                const double dx = o->X - X;
                const double dy = o->Y - Y;
                if (dx * dx + dy * dy <= r2) {
                    Obj = o;
                    return true;
                }
            }
            Obj = items[0];
        }
        if (!NextInSectors(Obj, c.Rect, Mask)) return false;
        const double dx = Obj->X - X;
        const double dy = Obj->Y - Y;
        if (dx * dx + dy * dy <= r2) return true;
    }
}

bool TGame::FindInRect(TRegisteredObject*& Obj, std::uint16_t Mask, double X1, double Y1, double X2,
                       double Y2) {
    if (X2 < X1) std::swap(X1, X2);
    if (Y2 < Y1) std::swap(Y1, Y2);
    TSectorRect rect;
    if (!SectorRectOf(*this, X1, Y1, X2, Y2, rect)) {
        Obj = nullptr;
        return false;
    }
    while (NextInSectors(Obj, rect, Mask)) {
        const double x = Obj->X;
        const double y = Obj->Y;
        if (X1 <= x && x <= X2 && Y1 <= y && y <= Y2) return true;
    }
    return false;
}
