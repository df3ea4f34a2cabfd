// The two base classes of the world's objects: owner, size, draw-area and visibility tests,
// depth key; and the game-wide Id with the selection flag.
#include <cmath>
#include <cstdint>

#include "engine/game/draw_hooks.h"
#include "engine/game/engine_game.h"
#include "engine/game/sim_math.h"
#include "engine/game/view_state.h"

TGameObject::TGameObject(TGame* AGame, std::uint8_t APlayer)
    : TSprite(AGame->Engine.get()), Game(AGame), Player(APlayer) {}

bool TGameObject::InDrawArea() {
    const double r = Radius;
    if (VisibleMinX - r > X || VisibleMinY - r > Y || VisibleMaxX + r < X || VisibleMaxY + r < Y)
        return false;
    return IsVisibleTo(Game->LocalPlayer);
}

float TGameObject::GetAlphaZPos() {
    return Transform(ModelViewMatrix, {X, Y, Z, 1.0f}).Z;
}

namespace {

// The grid cell of a coordinate, kept on the grid: a moon's push or a neighbour's separation can
// leave an object just off the map until its next move, and drawing it must not end the game.
// NaN reads cell 0. Only drawing asks, so the simulation is the same either way.
std::int32_t GridCell(float v, std::int32_t last) {
    const double cell = std::floor(static_cast<double>(v));
    if (!(cell > 0)) return 0;
    return cell < last ? static_cast<std::int32_t>(cell) : last;
}

}  // namespace

std::uint16_t TGameObject::CellVisibility(std::uint8_t APlayer) const {
    return Game->PlayerAt(APlayer).VisibilityAt(GridCell(X, Game->Width),
                                                GridCell(Y, Game->Height));
}

bool TGameObject::IsVisibleTo(std::uint8_t APlayer) {
    return CellVisibility(APlayer) > 1;
}

TIdentifiedObject::TIdentifiedObject(TGame* AGame, std::uint8_t APlayer)
    : TGameObject(AGame, APlayer) {
    // Ids are 32-bit: a table grown past that range is an integer overflow.
    if (Game->Objects.size() > static_cast<std::size_t>(INT32_MAX)) throw EIntOverflow();
    Id = static_cast<std::int32_t>(Game->Objects.size());
    Game->Objects.push_back(this);
}

TIdentifiedObject::~TIdentifiedObject() {
    // The constructor put this object at its Id; only destructors clear entries.
    Game->Objects[static_cast<std::size_t>(Id)] = nullptr;
}

void TIdentifiedObject::DoAlphaDraw() {
    if (ObjectDrawHooks.SelectionRing) ObjectDrawHooks.SelectionRing(*this);
}

std::string TIdentifiedObject::GetDescription() {
    return "Object" + std::to_string(Id) + ":" + ClassName();
}
