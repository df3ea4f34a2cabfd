// Plays a replay back in a process of its own, as the program's replay mode does, and prints
// the checksum after its last frame: PROGRAM_FOLDER REPLAY.
#include <cstdio>

#include "control/engine_gamecontrol.h"
#include "engine/game/engine_game.h"
#include "foundation/data_folders.h"
#include "replay_fixture.h"

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    try {
        InitDataFolders(argv[1]);
        vxcontrol::InstallWindowlessHooks();
        StartReplayPlayback(argv[2]);
        auto& r = dynamic_cast<TReplayController&>(*Controller);
        int frames = 0;
        // The frame loop's simulation part, stopped at the first tick past the recording.
        for (;;) {
            Controller->ExecuteCommands();
            if (r.EndOfReplay) break;
            ::Game->Move();
            ::Game->Dead();
            ++frames;
        }
        std::printf("%d %d\n", frames, ::Game->Checksum());
        vxcontrol::FreeController();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
