#pragma once
// The network game in deterministic lockstep. The host gathers every command into numbered
// frames, one per tick of its game window, each with the checksum of its state at the frame's
// start, and sends them to every joiner; a joiner runs exactly the host's frames, in order,
// paced by their arrival, and stops at the first frame whose checksum differs from its own.
//
// Packets (the first payload byte is the kind; little-endian, packed):
//   0 ptCommand    joiner to host    24 bytes: 0, one TCommand stamped with player and frame
//   1 ptFrameData  host to joiners   10 + 23 n: 1, the 9-byte frame header, n commands
//   2 ptGameStart  host to a joiner  141 bytes: 2, TGameStartInfo
//   3 ptReady      joiner to host    1 byte: 3
// The host's adapter relays kinds 0 and 3 to every joiner, the sender included.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "control/engine_gamecontrol.h"
#include "control/network_adapter.h"
#include "control/repeated_lines.h"
#include "engine/game/engine_command.h"

enum TPacketType : std::uint8_t { ptCommand = 0, ptFrameData = 1, ptGameStart = 2, ptReady = 3 };

// The start record, 140 bytes on the wire:
//   0 1 MapName length (0..128)  1 128 MapName bytes, then zeros  129 3 reserved
//   132 4 Seed  136 1 LocalPlayer  137 1 PlayerCount  138 2 reserved
// The map name goes as UTF-8; a longer name is cut to 128 bytes at a character boundary.
struct TGameStartInfo {
    std::string MapName;
    std::uint32_t Seed = 0;
    std::uint8_t LocalPlayer = 0;
    std::uint8_t PlayerCount = 0;

    static constexpr std::size_t Size = 140;
    static constexpr std::size_t MaxMapName = 128;
    using Bytes = std::array<std::uint8_t, Size>;
    Bytes ToBytes() const;
    // Reads exactly Size bytes; a map name length above 128 is refused with an Exception.
    static TGameStartInfo FromBytes(const std::uint8_t* Data);
};

// The first MaxBytes bytes of a UTF-8 text, never ending inside a character.
std::string CutUtf8(const std::string& Text, std::size_t MaxBytes);

// One lockstep frame in memory; its first three fields are the 9-byte frame header.
struct TFrameData {
    std::int32_t Seq = 0;
    std::int32_t Checksum = 0;
    std::uint8_t Count = 0;
    std::vector<TCommand> Commands;
};

namespace engine_network {
// One joined connection in the host's player list.
struct TPlayer {
    std::string Name;  // "Player " and the list's length when it joined
    TCustomWinSocket* Connection = nullptr;
};
}  // namespace engine_network

class QObject;

class TTcpController : public TController {
public:
    static constexpr std::int32_t GamePort = 6112;
    // How long a joiner waits for the next frame before it gives the connection up.
    static constexpr std::int64_t FrameWaitLimitMs = 30000;
    // What a joiner's queued frames may hold in memory before the host counts as broken. It
    // bounds memory, not pace: a joiner paused for minutes (a suspended laptop, a debugger)
    // must catch up on every frame it missed. A heavy 15-player game's frame of 15 commands
    // costs about 400 bytes, so 16 MiB are over half an hour of the host's 20 frames a second;
    // a host sending 255 commands in every frame (about 5.9 KB each) stops after some 2800.
    static constexpr std::size_t MaxQueuedFrameBytes = 16 * 1024 * 1024;
    // What one queued frame holds: its commands, its record and the allocations around them.
    static std::size_t QueuedFrameBytes(const TFrameData& Frame);

    // Host empty: this peer hosts. Otherwise the host name or address to join. Returns when
    // connected, with the lobby created; Translate("joinfailed") when joining fails.
    explicit TTcpController(const std::string& Host);
    // A controller of the given role with an adapter that never connects and no lobby: for
    // feeding it packets directly (fuzzing, tests).
    struct TUnconnected {};
    TTcpController(TUnconnected, bool Host);
    ~TTcpController() override;

    void ExecuteCommand(const TCommand& Cmd) override;
    void StartGame() override;
    void ExecuteCommands() override;
    void IssueCommand(const TCommand& Cmd) override;
    void GameWindowClosed() override;

    // Adapter events.
    void ReceivePacket(TNetworkadapter* Sender, TPointerStream& Stream, TCustomWinSocket* Client,
                       std::int32_t Size, const std::uint8_t* Data);
    void PlayerJoined(TNetworkadapter* Sender, TCustomWinSocket* Client);
    void PlayerLeft(TNetworkadapter* Sender, TCustomWinSocket* Client);
    // Joiner: the connection to the host has ended. The lobby says so, and a frame wait with no
    // frame left ends at once instead of waiting out its limit.
    void ConnectionEnded(TNetworkadapter* Sender);

    // Host: the lag throttle, then the command joins the current frame (heartbeats do not).
    void AddCommand(const TCommand& Cmd, TCustomWinSocket* From = nullptr);
    // Joiner: the frame joins the queue; beyond MaxQueuedFrameBytes the host is too far ahead
    // and the frames of this start are dropped. On the host: "Framedata sent to Server".
    void QueueFrame(const TFrameData& Frame);
    void ExecuteFrameCommands(const TFrameData& Frame);

    // The joiner's clock for its frame wait: monotonic milliseconds. Replaceable for tests.
    static std::int64_t (*Clock)();

    TGameStartInfo StartInfo;
    std::int32_t ReadyCount = 0;
    std::deque<TFrameData> FrameQueue;
    TFrameData CurrentFrame;
    std::vector<std::uint8_t> SendStream;
    std::unique_ptr<TTcpAdapter> Adapter;
    bool IsServer = false;
    std::int32_t Lag = 0;
    std::vector<engine_network::TPlayer> Players;

private:
    // The host's view of one connection in the latest start.
    struct TStarted {
        TCustomWinSocket* Connection = nullptr;
        std::uint8_t PlayerNumber = 0;
        bool Ready = false;
        // The host tick in which this connection's commands last made the host sleep.
        std::int64_t ThrottledTick = -1;
    };
    TStarted* StartedOf(TCustomWinSocket* Connection);
    void ReceiveCommand(const TCommand& Cmd, TCustomWinSocket* Client);
    void ReceiveReady(TCustomWinSocket* Client);
    void ReceiveStart(const TGameStartInfo& Info);
    void StartAsHost();
    void StartAsJoiner();
    // Ends a game window of an earlier start and releases its game model and leftovers.
    void EndEarlierGame();
    void HostReadyWait(std::uint64_t Start);

    std::vector<TStarted> Started;
    std::int64_t HostTick = 0;          // host ticks run, for the throttle's once-per-tick
    std::uint64_t StartGeneration = 0;  // counts starts, so a wait sees a newer start begin
    bool InFrameWait = false;           // a joiner's tick is waiting for its next frame
    bool StartPending = false;          // a start record came inside that wait
    std::uint64_t ClosedGame = 0;       // the start whose game window closed last
    bool HostTooFarAhead = false;       // the queue overran in this start
    std::size_t FrameQueueBytes = 0;    // what FrameQueue holds, by QueuedFrameBytes
    bool LobbyCreated = false;          // the lobby exists: lines can be added to it
    bool HostGone = false;              // a joiner's connection to the host has ended
    std::unique_ptr<QObject> Events;    // context of the deferred start
    // Lobby and log lines that a connection's packets cause, bounded per seated connection, and
    // for all connections without a seat together: a stranger that comes back buys no new lines.
    TRepeatedLines PeerLines;
    const void* LineSource(TCustomWinSocket* From);
    void PopFrame();
    void PeerLog(TCustomWinSocket* From, const std::string& Msg);
    void PeerLobbyMessage(TCustomWinSocket* From, const std::string& Line);
};
