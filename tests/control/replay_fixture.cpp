/*
 * Support for recorded-game tests that run without a window. A TDataSandbox copies the shipped
 * data into a temporary folder, points the data folders there and installs hooks whose window
 * creation only builds the start world. RecordScriptedGame replaces ::Controller with a
 * TScriptedController, starts the game through StartGameWith, then issues each tick's
 * ScriptedCommands, logs the checksum and runs Tick. ::Controller, ::Game, ShellHooks and the
 * window count are shared by all of these, and FreeController or the sandbox's destructor clears
 * them.
 */
#include "replay_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "control/replay_start.h"
#include "control/shell_hooks.h"
#include "engine/game/engine_game.h"
#include "engine/game/start_world.h"
#include "foundation/data_folders.h"
#include "foundation/random.h"
#include "platform/core/errors.h"

namespace vxcontrol {

namespace {

// Shared by the hook lambdas and reset to 0 each time the hooks are installed.
int Windows = 0;

}  // namespace

void TScriptedController::ExecuteCommands() {
    // The cap is 255 because Count is a uint8_t: with 300 pending, 255 run now and 45 wait for the
    // next frame.
    const std::size_t n = std::min<std::size_t>(Pending.size(), 255);
    // The batch is taken out of Pending before anything runs.
    const std::vector<TCommand> frame(Pending.begin(),
                                      Pending.begin() + static_cast<std::ptrdiff_t>(n));
    Pending.erase(Pending.begin(), Pending.begin() + static_cast<std::ptrdiff_t>(n));
    FrameHeader.Seq = NextSeq++;
    // The checksum is taken before any of this frame's commands run.
    FrameHeader.Checksum = ::Game->Checksum();
    FrameHeader.Count = static_cast<std::uint8_t>(n);
    // The header is filled in before the base frame runs, so that frame sees this frame's sequence
    // number, checksum and count.
    TController::ExecuteCommands();
    for (const TCommand& c : frame) ExecuteCommand(c);
}

void InstallWindowlessHooks() {
    ShellHooks = TShellHooks{};
    Windows = 0;
    ShellHooks.CreateGameWindow = [] {
        // Needs ::Game to exist already, since it builds on the current model.
        BuildStartWorld(*::Game);
        ++Windows;
    };
    ShellHooks.GameWindowOpen = [] { return Windows > 0; };
}

int WindowsCreated() {
    return Windows;
}

void Tick() {
    Controller->ExecuteCommands();
    ::Game->Move();
    ::Game->Dead();
}

void StartGameWith(const std::string& Map, std::uint8_t Players, std::uint8_t Local,
                   std::uint32_t Seed) {
    // The old model is freed first, so the new TGame is built only after RandSeed is set and the
    // start values are recorded.
    delete ::Game;
    ::Game = nullptr;
    RandSeed = Seed;
    RecordStartValues(Map, Players, Local, RandSeed);
    ::Game = new TGame(Map, Players, Local);
    Controller->StartGame();
}

std::vector<TCommand> ScriptedCommands(std::int32_t Tick, std::uint8_t Players) {
    // A small generator of its own: the game's draws must not depend on the script.
    std::uint32_t s = static_cast<std::uint32_t>(Tick) * 2654435761u + 12345u;
    auto next = [&s](std::uint32_t n) {
        s = s * 1103515245u + 12345u;
        return (s >> 8) % n;
    };
    std::vector<TCommand> out;
    for (std::uint8_t p = 1; p <= Players; ++p) {
        // Each player acts on one tick in nine: player 1 on ticks 6, 15 and so on, player 2 on
        // ticks 3, 12 and so on.
        if ((Tick + p * 3) % 9 != 0) continue;
        TCommand c;
        c.Player = p;
        c.Frame = Tick;
        // Quarter origins: player 1 at (0,0), 2 at (150,0), 3 at (0,150), 4 at (150,150).
        const float qx = static_cast<float>(((p - 1) % 2) * 150);
        const float qy = static_cast<float>(((p - 1) / 2) * 150);
        switch (next(4)) {
            case 0:
                c.Kind = cmdSelectAll;
                break;
            case 1:
            case 2:
                c.Kind = cmdSelectRect;
                c.Flags = static_cast<std::uint8_t>(next(2));
                c.Param1 = qx + static_cast<float>(next(60));
                c.Param2 = qy + static_cast<float>(next(60));
                // The rectangle is 10 to 59 units wide and high.
                c.Param3 = c.Param1 + 10 + static_cast<float>(next(50));
                c.Param4 = c.Param2 + 10 + static_cast<float>(next(50));
                break;
            default:
                c.Kind = cmdMoveTo;
                c.Param2 = static_cast<float>(next(250));
                c.Param3 = static_cast<float>(next(250));
                break;
        }
        out.push_back(c);
    }
    return out;
}

std::vector<std::int32_t> RecordScriptedGame(const std::string& Map, std::uint8_t Players,
                                             std::int32_t Ticks, std::uint32_t Seed) {
    FreeController();
    auto* controller = new TScriptedController();
    Controller = controller;
    StartGameWith(Map, Players, 1, Seed);
    std::vector<std::int32_t> sums;
    for (std::int32_t t = 0; t < Ticks; ++t) {
        for (const TCommand& c : ScriptedCommands(t, Players)) Controller->IssueCommand(c);
        // sums[t] is the state before tick t, so the result holds Ticks + 1 entries.
        sums.push_back(::Game->Checksum());
        Tick();
    }
    sums.push_back(::Game->Checksum());
    return sums;
}

void FreeController() {
    delete Controller;
    Controller = nullptr;
    delete ::Game;
    ::Game = nullptr;
}

TDataSandbox::TDataSandbox(const std::filesystem::path& SourceData) {
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable array.
    char pattern[] = "/tmp/vx_control_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) throw Exception("cannot make a temporary folder");
    Root = made;
    namespace fs = std::filesystem;
    fs::create_directories(Root / "Data");
    for (const char* sub : {"Units", "Maps", "Language"})
        fs::copy(SourceData / sub, Root / "Data" / sub, fs::copy_options::recursive);
    InitDataFolders(Root.string() + "/");
    InstallWindowlessHooks();
}

TDataSandbox::~TDataSandbox() {
    FreeController();
    ShellHooks = TShellHooks{};
    DoneDataFolders();
    std::error_code ignored;
    // Using the error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(Root, ignored);
}

std::filesystem::path TDataSandbox::ReplayPath() const {
    return ResolveDataFile(ReplayFileName);
}

Bytes ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace vxcontrol
