#pragma once
// The one door through which commands reach the running game model: executes them, records
// every executed frame into the replay file, starts the game window; and the playback of a
// replay file frame by frame.
#include <cstdint>
#include <memory>
#include <string>

#include "control/replay_stream.h"
#include "engine/game/engine_command.h"

// The 9-byte frame header, the same on the wire and in the replay file; little-endian.
#pragma pack(push, 1)
struct TFrameHeader {
    std::int32_t Seq;       // the host numbers its frames from 0, one per tick
    std::int32_t Checksum;  // TGame::Checksum before the frame's commands and the move pass
    std::uint8_t Count;     // commands of 23 bytes that follow
};
#pragma pack(pop)
static_assert(sizeof(TFrameHeader) == 9);

// The replay file's name for ResolveDataFile.
inline constexpr const char* ReplayFileName = "Replays\\Latest.vxr";

class TController {
public:
    TController();
    // Frees the game model in ::Game (and sets it to nil), then the replay stream.
    virtual ~TController();
    TController(const TController&) = delete;
    TController& operator=(const TController&) = delete;

    // Executes the command on ::Game; afterwards, when Recording, appends its 23 bytes. A
    // command whose execution raises is not recorded.
    virtual void ExecuteCommand(const TCommand& Cmd);
    // Expects ::Game to exist. When Recording: (re)creates the replay file and writes the start
    // values beside it. Then creates and shows the game window through the shell hooks.
    virtual void StartGame();
    // The per-tick operation; here: appends FrameHeader when Recording. A controller that runs
    // a frame fills FrameHeader, calls this, then executes the frame's commands.
    virtual void ExecuteCommands();
    // A command from local input.
    virtual void IssueCommand(const TCommand& Cmd) = 0;
    // The running game's window has closed (its frame may still be on the stack, waiting).
    virtual void GameWindowClosed() {}

    std::unique_ptr<TFileStream> ReplayStream;
    TFrameHeader FrameHeader{};
    bool Recording = true;

protected:
    TFileStream& RecordingStream();
};

class TReplayController : public TController {
public:
    TReplayController();

    // Opens FileName for reading (others may read, not write); EFOpenError when it cannot.
    void OpenReplay(const std::string& FileName);
    // Plays one recorded frame: "Replay-Fehler" when its checksum differs from the game's,
    // EReadError when its commands are cut short; nothing once fewer than 9 bytes remain.
    void ExecuteCommands() override;
    // Local input has no effect during playback.
    void IssueCommand(const TCommand& Cmd) override;

    TCommand CommandBuffer{};
    bool EndOfReplay = false;
};

// The active controller; nil until the program entry creates one.
extern TController* Controller;

// Replay playback as a mode: makes a TReplayController the Controller, opens the replay under
// FileName unchanged, checks and applies the start values stored beside it, creates ::Game and
// starts the game window. Raises with a clear message when the replay cannot play back here.
void StartReplayPlayback(const std::string& FileName);
