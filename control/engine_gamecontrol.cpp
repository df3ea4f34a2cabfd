#include "control/engine_gamecontrol.h"

#include "control/replay_start.h"
#include "control/shell_hooks.h"
#include "engine/game/engine_game.h"
#include "foundation/data_folders.h"
#include "foundation/random.h"
#include "platform/core/errors.h"

TController* Controller = nullptr;

namespace {

void PutLe32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t GetLe32(const std::uint8_t* p) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= std::uint32_t{p[i]} << (8 * i);
    return static_cast<std::int32_t>(u);
}

}  // namespace

TController::TController() {
    Recording = true;
}

TController::~TController() {
    delete ::Game;
    ::Game = nullptr;
    ReplayStream.reset();
}

// A recording whose file could not be created (its StartGame raised) cannot take frames.
TFileStream& TController::RecordingStream() {
    if (!ReplayStream) throw EWriteError();
    return *ReplayStream;
}

void TController::ExecuteCommand(const TCommand& Cmd) {
    ::Game->ExecuteCommand(Cmd);
    if (Recording) {
        const TCommand::Bytes bytes = Cmd.ToBytes();
        RecordingStream().WriteBuffer(bytes.data(), bytes.size());
    }
}

void TController::StartGame() {
    if (Recording) {
        ReplayStream.reset();
        const std::string path = ResolveDataFile(ReplayFileName);
        ReplayStream = std::make_unique<TFileStream>(path, TFileStream::TMode::Create);
        WriteStartFile(path, TakePendingStartValues());
    }
    VX_SHELL_HOOK(CreateGameWindow);
}

void TController::ExecuteCommands() {
    if (!Recording) return;
    std::uint8_t bytes[sizeof(TFrameHeader)];
    PutLe32(bytes, FrameHeader.Seq);
    PutLe32(bytes + 4, FrameHeader.Checksum);
    bytes[8] = FrameHeader.Count;
    RecordingStream().WriteBuffer(bytes, sizeof bytes);
}

TReplayController::TReplayController() {
    Recording = false;
}

void TReplayController::OpenReplay(const std::string& FileName) {
    ReplayStream = std::make_unique<TFileStream>(FileName, TFileStream::TMode::OpenRead);
}

void TReplayController::ExecuteCommands() {
    // No replay opened: nothing to play, as with an empty file.
    if (!ReplayStream || ReplayStream->Size() - ReplayStream->Position() <
                             static_cast<std::int64_t>(sizeof(TFrameHeader)))
        EndOfReplay = true;
    if (EndOfReplay) return;
    std::uint8_t bytes[sizeof(TFrameHeader)];
    ReplayStream->ReadBuffer(bytes, sizeof bytes);
    FrameHeader.Seq = GetLe32(bytes);
    FrameHeader.Checksum = GetLe32(bytes + 4);
    FrameHeader.Count = bytes[8];
    if (FrameHeader.Checksum != ::Game->Checksum()) throw Exception("Replay-Fehler");
    for (int i = 0; i < FrameHeader.Count; ++i) {
        std::uint8_t cmd[TCommand::Size];
        ReplayStream->ReadBuffer(cmd, sizeof cmd);
        CommandBuffer = TCommand::FromBytes(cmd);
        ExecuteCommand(CommandBuffer);
    }
}

void TReplayController::IssueCommand(const TCommand&) {}

void StartReplayPlayback(const std::string& FileName) {
    delete Controller;
    Controller = nullptr;
    auto* replay = new TReplayController();
    Controller = replay;
    replay->OpenReplay(FileName);
    const TReplayStartValues start = ReadStartFile(FileName);
    RandSeed = start.Seed;
    ::Game = new TGame(start.MapName, start.PlayerCount, start.LocalPlayer);
    replay->StartGame();
}
