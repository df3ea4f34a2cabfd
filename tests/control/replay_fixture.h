#pragma once
// Recorded games without a window: a controller that records what it is given, hooks whose
// "game window" only builds the start world, and a tick as the frame loop runs it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "control/engine_gamecontrol.h"

namespace vxcontrol {

// Runs each tick the commands issued since the last one (at most 255 a frame, the rest wait),
// numbering its frames from 0 and stamping the game's checksum as the host does.
class TScriptedController : public TController {
public:
    void IssueCommand(const TCommand& Cmd) override { Pending.push_back(Cmd); }
    void ExecuteCommands() override;

    std::vector<TCommand> Pending;
    std::int32_t NextSeq = 0;
};

// Installs hooks whose CreateGameWindow builds the start world (what the game window's
// creation does to the model) and counts the windows.
void InstallWindowlessHooks();
int WindowsCreated();

// One frame's simulation part: the controller's frame, then the move and dead passes.
void Tick();

// As the host starts a game: the seed, the start values, the game model, StartGame.
void StartGameWith(const std::string& Map, std::uint8_t Players, std::uint8_t Local,
                   std::uint32_t Seed);

// Commands that a session of the given players might issue at this tick: selections of parts of
// each quarter, select-all, move orders. Drawn from a generator of its own, not RandSeed.
std::vector<TCommand> ScriptedCommands(std::int32_t Tick, std::uint8_t Players);

// Records a scripted game of Ticks ticks into Replays\Latest.vxr through a fresh
// TScriptedController in ::Controller, which it leaves there. Returns each frame's checksum
// and, last, the checksum after the final tick.
std::vector<std::int32_t> RecordScriptedGame(const std::string& Map, std::uint8_t Players,
                                             std::int32_t Ticks, std::uint32_t Seed);

// Frees ::Controller (and with it ::Game and the replay stream).
void FreeController();

// A program folder of its own holding the shipped unit types, maps and language file; the data
// folders point into it while it lives. Copies from SourceData ("data" of the source tree).
class TDataSandbox {
public:
    explicit TDataSandbox(const std::filesystem::path& SourceData);
    ~TDataSandbox();
    TDataSandbox(const TDataSandbox&) = delete;
    TDataSandbox& operator=(const TDataSandbox&) = delete;

    const std::filesystem::path& Folder() const { return Root; }
    std::filesystem::path ReplayPath() const;

private:
    std::filesystem::path Root;
};

using Bytes = std::vector<std::uint8_t>;

// A whole file's bytes; empty when it cannot be read.
Bytes ReadAll(const std::filesystem::path& p);
// Replaces the file with exactly these bytes.
void WriteAll(const std::filesystem::path& p, const Bytes& b);

}  // namespace vxcontrol
