/*
 * Tests ChooseMode, which picks Replay when the argument's path has a folder named replays in any
 * ASCII case, and Network otherwise. The cases show the folder counts only with a separator after
 * it and either the path's start or a separator before it.
 */
#include "shell/entry/entry_mode.h"

#include <gtest/gtest.h>

namespace {

TEST(EntryMode, AReplaysFolderInAnyCaseSelectsPlayback) {
    const std::pair<std::string, TRunMode> cases[] = {
        {"C:\\Game\\REPLAYS\\Latest.vxr", TRunMode::Replay},
        {"\\replays\\a", TRunMode::Replay},
        {"/home/p/UserFiles/Replays/Latest.vxr", TRunMode::Replay},
        {"rel/rEpLaYs/x.vxr", TRunMode::Replay},
        // A relative path whose first folder is the replay folder.
        {"Replays/Mein Spiel.vxr", TRunMode::Replay},
        {"REPLAYS/x", TRunMode::Replay},
        {"rePlays\\x.vxr", TRunMode::Replay},
        {"./Replays/x.vxr", TRunMode::Replay},
        {"Maps/x.vxr", TRunMode::Network},
        {"x.vxr", TRunMode::Network},
        {"replays\\", TRunMode::Replay},
        {"", TRunMode::Network},
        {"high", TRunMode::Network},
        {"replays", TRunMode::Network},
        {"/replays", TRunMode::Network},
        {"/myreplays/x", TRunMode::Network},
        {"\\replays/x", TRunMode::Network},
        // Only ASCII letters fold: a dotted capital I is no "i".
        {"/REPLAYS\xc4\xb0/x", TRunMode::Network},
    };
    // A bare "replays", a trailing "/replays" and a backslash-led folder ended by a slash all give
    // Network.
    for (const auto& [argument, mode] : cases) EXPECT_EQ(ChooseMode(argument), mode) << argument;
}

}  // namespace
