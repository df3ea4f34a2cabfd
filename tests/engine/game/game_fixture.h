/*
 * Builds World, a blank TGame with one test unit type, and gives tests g() and type() to reach the
 * game. It also provides helpers that place units and run one tick. Objects come from NewObject,
 * so they join the engine list in creation order.
 */
#pragma once
// Small worlds for the simulation tests, built without files.
#include <memory>

#include "engine/game/engine_game.h"

namespace vxgame {

// A unit type with one weapon and one shot.
inline std::unique_ptr<TUnitTypeDescriptor> MakeUnitType(float radius = 0.5f, float sight = 0,
                                                         float range = 5, int coolDown = 10) {
    // Speed, Acc and DeAcc stay fixed, and only the radius, sight and the single weapon's range
    // and cool-down vary.
    auto t = std::make_unique<TUnitTypeDescriptor>();
    t->Name = "Test";
    t->Radius = radius;
    t->SightRange = sight;
    t->Speed = 1.0f;
    t->Acc = 0.25f;
    t->DeAcc = 0.05f;
    TWeapon w;
    w.Range = range;
    w.CoolDown = static_cast<std::uint8_t>(coolDown);
    w.Shots.emplace_back();
    t->Weapons.push_back(w);
    return t;
}

struct World {
    std::unique_ptr<TGame> game;
    explicit World(int width = 100, int height = 100, int players = 4, int local = 1)
        : game(TGame::CreateBlank(width, height, static_cast<std::uint8_t>(players),
                                  static_cast<std::uint8_t>(local))) {
        game->UnitTypes.push_back(MakeUnitType());
    }
    TGame& g() { return *game; }
    TUnitTypeDescriptor* type(std::size_t i = 0) { return game->UnitTypes.at(i).get(); }

    // When t is null, the unit gets the first unit type.
    TControlledUnit* unit(int player, float x, float y, TUnitTypeDescriptor* t = nullptr) {
        auto* u = NewObject<TControlledUnit>(game.get(), static_cast<std::uint8_t>(player),
                                             t ? t : type());
        u->X = x;
        u->Y = y;
        return u;
    }
    // One game step: Move, then Dead, which removes killed objects from the engine list.
    void tick() {
        game->Move();
        game->Dead();
    }
};

}  // namespace vxgame
