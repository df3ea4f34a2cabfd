// The sector index: each player's grid of sector lists of registered objects, and the resumable
// area queries over it, in their fixed order (players ascending, rows top to bottom, cells left
// to right, list order within a cell).
#include <cmath>

#include "engine/game/engine_game.h"
#include "engine/game/sim_math.h"

TRegisteredObject::~TRegisteredObject() {
    Unregister();
}

namespace {

// Moves the live slots of a list to the front of its array, in order, renumbering their objects.
void Compact(TPlayer::TSectorList& list) {
    std::size_t to = 0;
    for (std::size_t from = static_cast<std::size_t>(list.Begin); from < list.Objs.size(); ++from) {
        if (!list.Objs[from]) continue;
        list.Objs[to] = list.Objs[from];
        list.Objs[to]->SectorIndex = static_cast<std::int32_t>(to);
        ++to;
    }
    list.Objs.resize(to);
    list.Begin = 0;
    list.Holes = 0;
}

}  // namespace

TRegisteredObject* TRegisteredObject::NextInSector() const {
    if (SectorIndex < 0) return nullptr;
    const auto& list = Game->PlayerAt(Player).SectorAt(SectorX, SectorY);
    for (std::int32_t i = SectorIndex - 1; i >= list.Begin; --i)
        if (TRegisteredObject* o = list.Objs[static_cast<std::size_t>(i)]) return o;
    return nullptr;
}

TRegisteredObject* TRegisteredObject::PrevInSector() const {
    if (SectorIndex < 0) return nullptr;
    const auto& objs = Game->PlayerAt(Player).SectorAt(SectorX, SectorY).Objs;
    for (std::size_t i = static_cast<std::size_t>(SectorIndex) + 1; i < objs.size(); ++i)
        if (TRegisteredObject* o = objs[i]) return o;
    return nullptr;
}

void TRegisteredObject::Register() {
    TPlayer& owner = Game->PlayerAt(Player);
    auto& list = owner.SectorAt(SectorX, SectorY);
    auto& objs = list.Objs;
    // Full and at least half left over: compacting in place is cheaper than growing, and
    // happens at most once per half an array of registrations.
    if (objs.size() == objs.capacity() &&
        2 * static_cast<std::size_t>(list.Begin + list.Holes) >= objs.size())
        Compact(list);
    const auto index = checked::narrow<std::int32_t>(objs.size());
    // Room first, so that a failing allocation leaves the list as it was.
    const std::size_t need = objs.size() + 1;
    if (objs.capacity() < need) objs.reserve(2 * need);
    objs.push_back(this);
    SectorIndex = index;
    ++owner.RegisteredCount;
}

void TRegisteredObject::Unregister() {
    if (SectorIndex < 0) return;
    TPlayer& owner = Game->PlayerAt(Player);
    auto& list = owner.SectorAt(SectorX, SectorY);
    auto& objs = list.Objs;
    const auto i = static_cast<std::size_t>(SectorIndex);
    if (i >= objs.size() || objs[i] != this) throw ERangeError();
    objs[i] = nullptr;
    ++list.Holes;
    // Neither end stays empty: off the tail, Begin moves on; off the head, the array shrinks.
    while (static_cast<std::size_t>(list.Begin) < objs.size() &&
           !objs[static_cast<std::size_t>(list.Begin)]) {
        ++list.Begin;
        --list.Holes;
    }
    while (objs.size() > static_cast<std::size_t>(list.Begin) && !objs.back()) {
        objs.pop_back();
        --list.Holes;
    }
    if (static_cast<std::size_t>(list.Begin) == objs.size()) {
        objs.clear();
        list.Begin = 0;
    } else if (2 * static_cast<std::size_t>(list.Holes) > objs.size() - list.Begin) {
        Compact(list);  // mostly empty slots: a walk along the list would step over them
    }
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
    if (Obj) {
        if (TRegisteredObject* next = Obj->NextInSector()) {
            Obj = next;
            return true;
        }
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

// The first object from slot From down to the list's tail whose position lies within the
// circle. The position is read from the object itself: callers move objects between their
// registrations (what a query found, a unit its own position before its re-registration), and
// the test must see where each object is now.
inline bool FindInSlots(const TPlayer::TSectorList& list, std::int32_t From, double X, double Y,
                        double R2, TRegisteredObject*& Obj) {
    TRegisteredObject* const* objs = list.Objs.data();
    for (std::int32_t i = From; i >= list.Begin; --i) {
        TRegisteredObject* o = objs[i];
        if (!o) continue;
        const double dx = o->X - X;
        const double dy = o->Y - Y;
        if (dx * dx + dy * dy <= R2) {
            Obj = o;
            return true;
        }
    }
    return false;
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
    // TGame::NextInSectors and TPlayer::NextInSectors, step for step, on the slots: the rest
    // of the list the object passed back came from, the rest of its player's grid, then the
    // grids of the masked players after it, each from the rectangle's first cell.
    const TSectorRect& rect = c.Rect;
    std::int32_t player = 0;
    TPlayer* grid = nullptr;
    std::int32_t column = rect.Left, row = rect.Top;
    if (Obj) {
        player = Obj->Player;
        grid = &PlayerAt(player);
        column = Obj->SectorX + 1;
        row = Obj->SectorY;
        if (Obj->SectorIndex >= 0) {
            const TPlayer::TSectorList& list = grid->SectorAt(Obj->SectorX, Obj->SectorY);
            if (FindInSlots(list, Obj->SectorIndex - 1, X, Y, r2, Obj)) return true;
        }
    }
    for (;;) {
        if (grid) {
            for (;;) {
                // The row test follows the read, so the scan reads one cell of the row below
                // the rectangle; the grid's spare row keeps that read inside the grid.
                const TPlayer::TSectorList* list;
                do {
                    if (column > rect.Right) {
                        column = rect.Left;
                        ++row;
                    }
                    list = &grid->SectorAt(column, row);
                    ++column;
                } while (list->Objs.empty() && row <= rect.Bottom);
                if (list->Objs.empty()) break;
                const auto head = static_cast<std::int32_t>(list->Objs.size()) - 1;
                if (FindInSlots(*list, head, X, Y, r2, Obj)) return true;
            }
            ++player;
        }
        // The next masked player with anything listed.
        while (player <= PlayerCount &&
               !(player < 16 && (Mask >> player) & 1u && PlayerAt(player).RegisteredCount > 0))
            ++player;
        if (player > PlayerCount) break;
        grid = &PlayerAt(player);
        column = rect.Left;
        row = rect.Top;
    }
    Obj = nullptr;
    return false;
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
