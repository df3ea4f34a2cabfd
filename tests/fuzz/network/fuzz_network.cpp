// Arbitrary bytes from a peer: the first byte picks the role (bit 0: host) and how the rest is
// split into reads (bits 1..7: the read size); the rest is the stream. Every packet cut from it
// goes through the controller's packet handling; a joiner that got frames for a game runs them.
// Nothing may crash, hang or escape but the game's own failures from running a frame.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "control/engine_network.h"
#include "control/shell_hooks.h"
#include "engine/game/engine_game.h"
#include "foundation/data_folders.h"
#include "foundation/eventlog.h"

namespace {

const char* const UnitFile = R"(<Units><Unit Name="F" Radius="0.5" SightRange="6">
  <Engine Speed="0.4" Acc="0.05" DeAcc="0.05" RotSpeed="90"/>
  <Weapon Range="5" CoolDown="3" Freedom="10"><Shot class="targeting"/></Weapon>
</Unit></Units>)";
const char* const MapFile = R"(<Map><Informations><Width>32</Width><Height>32</Height>
</Informations><Objects><Nebula Type="0" Radius="4" X="16" Y="16"/></Objects></Map>)";

int Messages = 0;

void Setup() {
    static bool done = [] {
        static int argc = 1;
        static char name[] = "fuzz_network";
        static char* argv[] = {name, nullptr};
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QCoreApplication(argc, argv);
        char pattern[] = "/tmp/vx_fuzz_net_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        const std::string f = std::string(made) + "/";
        std::filesystem::create_directories(f + "Data/Language");
        std::filesystem::create_directories(f + "Data/Units");
        std::filesystem::create_directories(f + "Data/Maps");
        static std::string removeAtExit = made;
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        std::ofstream(f + "Data/Language/DE.lang") << "connectioninterrupted=x\r\n";
        std::ofstream(f + "Data/Units/Units.vxu") << UnitFile;
        std::ofstream(f + "Data/Maps/m.vxm") << MapFile;  // a start record naming "m" loads
        InitDataFolders(f);
        InitEventLog();
        ShellHooks.CreateGameWindow = [] {};
        ShellHooks.GameWindowOpen = [] { return false; };
        ShellHooks.CloseGameWindow = [] {};
        ShellHooks.SetFrameInterval = [](int) {};
        ShellHooks.HideLobby = [] {};
        ShellHooks.ShowLobby = [] {};
        ShellHooks.AddLobbyMessage = [](const std::string&) { ++Messages; };
        ShellHooks.LobbyMapName = [] { return std::string("m"); };
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup();
    InitEventLog();  // each input logs afresh: the log is rewritten on every line
    if (size < 1) return 0;
    const bool host = data[0] & 1;
    const std::size_t step = 1 + (data[0] >> 1);
    TTcpController c(TTcpController::TUnconnected{}, host);
    TClientConnection from;
    for (std::size_t at = 1; at < size; at += step) {
        const std::size_t n = std::min(step, size - at);
        from.Buffer.insert(from.Buffer.end(), data + at, data + at + n);
        c.Adapter->ExtractPackets(from);
        // What is left is less than one packet.
        if (from.Buffer.size() >= 2 &&
            from.Buffer.size() >= 2u + (from.Buffer[0] | (std::size_t{from.Buffer[1]} << 8)))
            std::abort();
    }
    for (int i = 0; i < 4 && ::Game && !c.IsServer && !c.FrameQueue.empty(); ++i) {
        try {
            c.ExecuteCommands();
            ::Game->Move();
            ::Game->Dead();
            ++::Game->FrameCount;
        } catch (const std::exception&) {
            break;  // "Game asynchron" or the game's own failure: the tick stops there
        }
    }
    return 0;  // the controller frees the game
}
