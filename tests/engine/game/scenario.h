#pragma once
// A fixed match for the determinism checks and the benchmark: a start world on a 300 x 300 map
// with nebulae, the players' units ordered about, and its checksum stream.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/game/engine_game.h"

namespace vxscenario {

// A new game of the given player count from the fixed seed, start world built.
std::unique_ptr<TGame> MakeGame(std::uint8_t players, std::uint32_t seed = 20261215u);

// The commands of frame F: at frame 0 every player selects all its units and sends them to the
// map centre; at frame 600 each player
// selects its units by a rectangle over the whole map and sends them elsewhere.
std::vector<TCommand> FrameCommands(const TGame& game, std::int32_t frame);

// Runs Ticks frames as a host does (checksum, commands, move, dead) and returns the checksum
// of every Every-th frame.
std::vector<std::int32_t> Stream(TGame& game, int ticks, int every);

}  // namespace vxscenario
