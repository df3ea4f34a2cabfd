#pragma once
// The run's mode, chosen by the first command-line argument: a path through a folder named
// "replays" (any letter case) plays that replay back; anything else, or nothing, is a network game.
#include <string>

enum class TRunMode { Replay, Network };

// Replay when the lower-case argument contains "\replays\" or, for Linux paths, "/replays/",
// where the argument's start counts as a separator: "Replays/x.vxr" is as much a replay as
// "/home/p/Replays/x.vxr". The working folder plays no part, so "high" started inside a replay
// folder stays a network game.
TRunMode ChooseMode(const std::string& FirstArgument);
