// The sector index: each player's grid of sector lists of registered objects, and the resumable
// area queries over it, in their fixed order (players ascending, rows top to bottom, cells left
// to right, list order within a cell).
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/game/engine_game.h"
#include "engine/game/sim_math.h"

TRegisteredObject::~TRegisteredObject() {
    Unregister();
}

namespace {

constexpr float EmptySlotPosition = std::numeric_limits<float>::quiet_NaN();

// Moves the live slots of a list to the front of its array, in order, renumbering their objects.
void Compact(TPlayer::TSectorList& list) {
    std::size_t to = 0;
    for (std::size_t from = static_cast<std::size_t>(list.Begin); from < list.Objs.size(); ++from) {
        if (!list.Objs[from]) continue;
        list.Objs[to] = list.Objs[from];
        list.Xs[to] = list.Xs[from];
        list.Ys[to] = list.Ys[from];
        list.Objs[to]->SectorIndex = static_cast<std::int32_t>(to);
        ++to;
    }
    list.Objs.resize(to);
    list.Xs.resize(to);
    list.Ys.resize(to);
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
    if (list.Xs.capacity() < need) list.Xs.reserve(2 * need);
    if (list.Ys.capacity() < need) list.Ys.reserve(2 * need);
    objs.push_back(this);
    list.Xs.push_back(X);
    list.Ys.push_back(Y);
    SectorIndex = index;
    ++owner.RegisteredCount;
}

void TRegisteredObject::Unregister() {
    if (SectorIndex < 0) return;
    if (Game->LastFound == this) Game->LastFound = nullptr;
    TPlayer& owner = Game->PlayerAt(Player);
    auto& list = owner.SectorAt(SectorX, SectorY);
    auto& objs = list.Objs;
    const auto i = static_cast<std::size_t>(SectorIndex);
    if (i >= objs.size() || objs[i] != this) throw ERangeError();
    objs[i] = nullptr;
    list.Xs[i] = EmptySlotPosition;
    list.Ys[i] = EmptySlotPosition;
    ++list.Holes;
    // Neither end stays empty: off the tail, Begin moves on; off the head, the array shrinks.
    while (static_cast<std::size_t>(list.Begin) < objs.size() &&
           !objs[static_cast<std::size_t>(list.Begin)]) {
        ++list.Begin;
        --list.Holes;
    }
    while (objs.size() > static_cast<std::size_t>(list.Begin) && !objs.back()) {
        objs.pop_back();
        list.Xs.pop_back();
        list.Ys.pop_back();
        --list.Holes;
    }
    if (static_cast<std::size_t>(list.Begin) == objs.size()) {
        objs.clear();
        list.Xs.clear();
        list.Ys.clear();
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
    if (result)
        LastFound = Obj;
    else
        Obj = nullptr;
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

// Two lanes of doubles: the same IEEE operations as one at a time, two per instruction where
// the machine has them (SSE2, NEON).
typedef float Float2 __attribute__((vector_size(8)));
typedef double Double2 __attribute__((vector_size(16)));
typedef std::int64_t Mask2 __attribute__((vector_size(16)));

// The first object from slot From down to the list's tail whose copied position lies within the
// circle (an empty slot's NaN fails the test).
inline bool FindInSlots(const TPlayer::TSectorList& list, std::int32_t From, double X, double Y,
                        double R2, TRegisteredObject*& Obj) {
    const float* xs = list.Xs.data();
    const float* ys = list.Ys.data();
    const Double2 x2 = {X, X}, y2 = {Y, Y}, r2 = {R2, R2};
    std::int32_t i = From;
    // Slots i - 3 .. i at once; the highest slot that passes comes first in list order.
    for (; i - 3 >= list.Begin; i -= 4) {
        Float2 xl, yl, xh, yh;
        std::memcpy(&xl, xs + i - 3, sizeof xl);
        std::memcpy(&yl, ys + i - 3, sizeof yl);
        std::memcpy(&xh, xs + i - 1, sizeof xh);
        std::memcpy(&yh, ys + i - 1, sizeof yh);
        const Double2 dxl = __builtin_convertvector(xl, Double2) - x2;
        const Double2 dyl = __builtin_convertvector(yl, Double2) - y2;
        const Double2 dxh = __builtin_convertvector(xh, Double2) - x2;
        const Double2 dyh = __builtin_convertvector(yh, Double2) - y2;
        const Mask2 low = dxl * dxl + dyl * dyl <= r2;
        const Mask2 high = dxh * dxh + dyh * dyh <= r2;
        const Mask2 any = low | high;
        if (!(any[0] | any[1])) continue;
        const std::int64_t in[4] = {low[0], low[1], high[0], high[1]};
        for (int lane = 3; lane >= 0; --lane) {
            if (in[lane]) {
                Obj = list.Objs[static_cast<std::size_t>(i - 3 + lane)];
                return true;
            }
        }
    }
    for (; i >= list.Begin; --i) {
        const double dx = xs[i] - X;
        const double dy = ys[i] - Y;
        if (dx * dx + dy * dy <= R2) {
            Obj = list.Objs[static_cast<std::size_t>(i)];
            return true;
        }
    }
    return false;
}

}  // namespace

bool TGame::FindInCircle(TRegisteredObject*& Obj, std::uint16_t Mask, double X, double Y,
                         double R) {
    const double r2 = R * R;
    // The slots' copies of the positions stand for the objects. An object is listed with its
    // position, and a listed object moves before its next registration only when the caller
    // of a query moves an object it was given: the last one given, or the one passed back to
    // go on from. Both copies are taken again here.
    for (TRegisteredObject* o : {LastFound, Obj != LastFound ? Obj : nullptr}) {
        if (!o || o->SectorIndex < 0) continue;
        TPlayer::TSectorList& list = PlayerAt(o->Player).SectorAt(o->SectorX, o->SectorY);
        list.Xs[static_cast<std::size_t>(o->SectorIndex)] = o->X;
        list.Ys[static_cast<std::size_t>(o->SectorIndex)] = o->Y;
    }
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
            if (FindInSlots(list, Obj->SectorIndex - 1, X, Y, r2, Obj)) {
                LastFound = Obj;
                return true;
            }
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
                if (FindInSlots(*list, head, X, Y, r2, Obj)) {
                    LastFound = Obj;
                    return true;
                }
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
        if (X1 <= x && x <= X2 && Y1 <= y && y <= Y2) {
            LastFound = Obj;
            return true;
        }
    }
    return false;
}
