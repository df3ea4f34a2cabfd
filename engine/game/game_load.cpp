// Reading the unit-type file and the map file into a new game.
#include "engine/game/engine_game.h"

void TGame::LoadUnitTypes() {
    throw Exception("Unit-type file reader not available");
}

void TGame::LoadMap(const std::string&) {
    throw Exception("Map reader not available");
}
