// Arbitrary bytes as a map file: the first byte picks the player count and the local player,
// the rest is the file. Every outcome is a game or one of the loader's exceptions; a game that
// loads gets its start world and ticks.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/game/engine_game.h"
#include "engine/game/start_world.h"
#include "foundation/data_folders.h"
#include "foundation/random.h"

namespace {

const char* const UnitFile = R"(<Units><Unit Name="F" Radius="0.5" SightRange="6">
  <Engine Speed="0.4" Acc="0.05" DeAcc="0.05" RotSpeed="90"/>
  <Weapon Range="5" CoolDown="3" Freedom="10"><Shot class="targeting"/></Weapon>
</Unit></Units>)";

std::string Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/vx_fuzz_map_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        const std::string f = std::string(made) + "/";
        std::filesystem::create_directories(f + "Data/Language");
        std::filesystem::create_directories(f + "Data/Units");
        std::filesystem::create_directories(f + "Data/Maps");
        static std::string removeAtExit = made;
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        std::ofstream(f + "Data/Language/DE.lang") << "k=v\r\n";
        std::ofstream(f + "Data/Units/Units.vxu") << UnitFile;
        InitDataFolders(f);
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string folder = Folder();
    {
        std::ofstream out(folder + "Data/Maps/f.vxm", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const auto players = static_cast<std::uint8_t>(data[0] % 17);
    const auto local = static_cast<std::uint8_t>((data[0] >> 5) % 3);
    RandSeed = 1;
    try {
        TGame game("f", players, local);
        // Keep the start world small: ticks cost per unit, and the loader is the target.
        if (players > 0 && players <= 2) {
            BuildStartWorld(game);
            for (int i = 0; i < 3; ++i) {
                game.Move();
                game.Dead();
            }
            game.Checksum();
        }
    } catch (const Exception&) {
    }
    return 0;
}
