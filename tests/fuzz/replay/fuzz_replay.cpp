// Replay playback from arbitrary bytes: a start file and a replay file into a real game model.
// Input: a flags byte, the start file's length (2 bytes, little-endian), the start file, then
// the replay. Flag bit 0 puts this installation's file hashes into the start file, so that the
// frames, not only the start file's checks, are reached. Every outcome is a played replay or
// one of the program's exceptions.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "control/engine_gamecontrol.h"
#include "control/replay_start.h"
#include "control/shell_hooks.h"
#include "engine/game/engine_game.h"
#include "engine/game/start_world.h"
#include "foundation/data_folders.h"
#include "platform/core/errors.h"

namespace {

constexpr int MaxTicks = 8;

std::string Folder() {
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/vx_fuzz_replay_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        const std::string f = std::string(made) + "/";
        fs::create_directories(f + "Data");
        for (const char* sub : {"Units", "Maps", "Language"})
            fs::copy(fs::path(VX_SOURCE_DATA) / sub, f + "Data/" + sub,
                     fs::copy_options::recursive);
        static std::string removeAtExit = made;
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        InitDataFolders(f);
        ShellHooks.CreateGameWindow = [] { BuildStartWorld(*::Game); };
        return f;
    }();
    return folder;
}

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Play(const std::string& replay) {
    StartReplayPlayback(replay);
    auto& r = dynamic_cast<TReplayController&>(*Controller);
    for (int t = 0; t < MaxTicks && !r.EndOfReplay; ++t) {
        Controller->ExecuteCommands();
        ::Game->Move();
        ::Game->Dead();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t sideSize = data[1] | (std::size_t{data[2]} << 8);
    if (sideSize > size - 3 || sideSize > 512) return 0;
    const std::string folder = Folder();
    std::string side(reinterpret_cast<const char*>(data + 3), sideSize);
    try {
        const TReplayStartValues v = DecodeStartValues(data + 3, sideSize);
        // Ticks cost per unit: keep the worlds small, the readers are the target.
        if (v.PlayerCount > 2) return 0;
        if (data[0] & 1) {
            TReplayStartValues here = v;
            HashGameFiles(here);
            side.replace(16, 32, reinterpret_cast<const char*>(here.UnitTypesHash.data()), 32);
            side.replace(48, 32, reinterpret_cast<const char*>(here.MapHash.data()), 32);
        }
    } catch (const Exception&) {
        // Not decodable or its map not here: playback must refuse it just the same.
    }
    const std::string replay = folder + "UserFiles/Replays/f.vxr";
    Write(StartFileOf(replay), reinterpret_cast<const std::uint8_t*>(side.data()), side.size());
    Write(replay, data + 3 + sideSize, size - 3 - sideSize);
    try {
        Play(replay);
    } catch (const Exception&) {
    }
    delete Controller;
    Controller = nullptr;
    return 0;
}
