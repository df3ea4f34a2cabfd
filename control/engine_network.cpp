#include "control/engine_network.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "control/replay_start.h"
#include "control/shell_hooks.h"
#include "engine/game/engine_game.h"
#include "foundation/eventlog.h"
#include "foundation/random.h"
#include "foundation/translation.h"
#include "platform/app/application.h"
#include "platform/core/errors.h"

namespace {

void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetLe32(const std::uint8_t* p) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= std::uint32_t{p[i]} << (8 * i);
    return u;
}

void SleepMs(std::int64_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int32_t ClampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// --- start record

std::string CutUtf8(const std::string& Text, std::size_t MaxBytes) {
    if (Text.size() <= MaxBytes) return Text;
    std::size_t end = MaxBytes;
    // Back off over continuation bytes (10xxxxxx) to the start of the character cut in two.
    while (end > 0 && (static_cast<std::uint8_t>(Text[end]) & 0xC0) == 0x80) --end;
    return Text.substr(0, end);
}

TGameStartInfo::Bytes TGameStartInfo::ToBytes() const {
    Bytes b{};
    const std::string name = CutUtf8(MapName, MaxMapName);
    b[0] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), b.begin() + 1);
    PutLe32(b.data() + 132, Seed);
    b[136] = LocalPlayer;
    b[137] = PlayerCount;
    return b;
}

TGameStartInfo TGameStartInfo::FromBytes(const std::uint8_t* Data) {
    if (Data[0] > MaxMapName)
        throw Exception("Start record with a map name of more than 128 bytes");
    TGameStartInfo info;
    info.MapName.assign(reinterpret_cast<const char*>(Data + 1), Data[0]);
    info.Seed = GetLe32(Data + 132);
    info.LocalPlayer = Data[136];
    info.PlayerCount = Data[137];
    return info;
}

// --- controller

std::int64_t (*TTcpController::Clock)() = TTcpAdapter::NowMs;

TTcpController::TTcpController(TUnconnected, bool Host)
    : Adapter(std::make_unique<TTcpAdapter>()), Events(std::make_unique<QObject>()) {
    Lag = 0;
    IsServer = Host;
    Adapter->Port = GamePort;
    Adapter->IsServer = Host;
    Adapter->OnReceive = [this](TNetworkadapter* s, TPointerStream& st, TCustomWinSocket* c,
                                std::int32_t n,
                                const std::uint8_t* d) { ReceivePacket(s, st, c, n, d); };
}

TTcpController::TTcpController(const std::string& Host)
    : TTcpController(TUnconnected{}, Host.empty()) {
    Adapter->IsServer = false;  // Listen sets it
    Adapter->OnClientJoin = [this](TNetworkadapter* s, TCustomWinSocket* c) { PlayerJoined(s, c); };
    Adapter->OnClientLeave = [this](TNetworkadapter* s, TCustomWinSocket* c) { PlayerLeft(s, c); };
    Adapter->OnDisconnected = [this](TNetworkadapter* s) { ConnectionEnded(s); };
    if (IsServer)
        Adapter->Listen();
    else
        Adapter->Connect(Host);
    while (Adapter->State == TAdapterState::asConnecting) {
        SleepMs(1);
        QCoreApplication::processEvents();
    }
    if (Adapter->State != TAdapterState::asConnected) throw Exception(Translate("joinfailed"));
    VX_SHELL_HOOK(CreateLobby);
    LobbyCreated = true;
    VX_SHELL_HOOK(SetLobbyStartEnabled, IsServer);
}

TTcpController::~TTcpController() {
    // The connections close without telling the lobby, which may be gone by now.
    Adapter->OnClientLeave = nullptr;
    Adapter->OnClientJoin = nullptr;
    Adapter->OnDisconnected = nullptr;
    Adapter->OnReceive = nullptr;
    Adapter.reset();
    SendStream.clear();
    Events.reset();
}

TTcpController::TStarted* TTcpController::StartedOf(TCustomWinSocket* Connection) {
    for (TStarted& s : Started)
        if (s.Connection == Connection) return &s;
    return nullptr;
}

void TTcpController::IssueCommand(const TCommand& Cmd) {
    if (!::Game) return;
    TCommand copy = Cmd;
    copy.Frame = ::Game->FrameCount;
    copy.Player = ::Game->LocalPlayer;
    if (IsServer) {
        AddCommand(copy);
        return;
    }
    std::uint8_t payload[1 + TCommand::Size];
    payload[0] = ptCommand;
    const TCommand::Bytes bytes = copy.ToBytes();
    std::copy(bytes.begin(), bytes.end(), payload + 1);
    Adapter->Send(payload, sizeof payload, nullptr);
}

void TTcpController::AddCommand(const TCommand& Cmd, TCustomWinSocket* From) {
    if (!::Game) return;  // between games: nothing to add to
    const std::int64_t lag = std::int64_t{::Game->FrameCount} - Cmd.Frame;
    if (lag > 10) {
        // A burst of stale commands from one connection sleeps once per host tick, not per
        // command, so one joiner cannot freeze the host.
        TStarted* s = From ? StartedOf(From) : nullptr;
        const bool sleep = !s || s->ThrottledTick != HostTick;
        if (s) s->ThrottledTick = HostTick;
        if (sleep) SleepMs(std::min<std::int64_t>(lag - 10, 10) * 25);
    }
    if (Cmd.Kind == cmdNone) return;  // a heartbeat never enters a frame
    if (CurrentFrame.Count == 255) {
        if (From)
            PeerLog(From, "Too many Commands");
        else
            Log("Network", 4, "Too many Commands");
        return;
    }
    CurrentFrame.Commands.push_back(Cmd);
    ++CurrentFrame.Count;
}

void TTcpController::ExecuteFrameCommands(const TFrameData& Frame) {
    for (std::size_t i = 0; i < Frame.Count; ++i) ExecuteCommand(Frame.Commands[i]);
}

void TTcpController::ExecuteCommand(const TCommand& Cmd) {
    TController::ExecuteCommand(Cmd);
    if (Cmd.Player == ::Game->LocalPlayer)
        Lag = ClampToInt32(std::int64_t{::Game->FrameCount} - Cmd.Frame);
}

std::size_t TTcpController::QueuedFrameBytes(const TFrameData& Frame) {
    return sizeof(TFrameData) + 32 + sizeof(TCommand) * Frame.Commands.size();
}

void TTcpController::QueueFrame(const TFrameData& Frame) {
    if (IsServer) throw Exception("Framedata sent to Server");
    if (HostTooFarAhead) return;
    const std::size_t bytes = QueuedFrameBytes(Frame);
    if (FrameQueueBytes + bytes > MaxQueuedFrameBytes) {
        // This game cannot go on; its next tick says so. The frames are of no use any more.
        HostTooFarAhead = true;
        FrameQueue.clear();
        FrameQueue.shrink_to_fit();
        FrameQueueBytes = 0;
        return;
    }
    FrameQueue.push_back(Frame);
    FrameQueueBytes += bytes;
}

void TTcpController::PopFrame() {
    FrameQueueBytes -= std::min(FrameQueueBytes, QueuedFrameBytes(FrameQueue.front()));
    FrameQueue.pop_front();
}

void TTcpController::GameWindowClosed() {
    ClosedGame = StartGeneration;
}

void TTcpController::ExecuteCommands() {
    if (IsServer) {
        CurrentFrame.Checksum = ::Game->Checksum();
        FrameHeader = {CurrentFrame.Seq, CurrentFrame.Checksum, CurrentFrame.Count};
        SendStream.resize(1 + sizeof(TFrameHeader) + TCommand::Size * CurrentFrame.Count);
        SendStream[0] = ptFrameData;
        PutLe32(SendStream.data() + 1, static_cast<std::uint32_t>(CurrentFrame.Seq));
        PutLe32(SendStream.data() + 5, static_cast<std::uint32_t>(CurrentFrame.Checksum));
        SendStream[9] = CurrentFrame.Count;
        for (std::size_t i = 0; i < CurrentFrame.Count; ++i) {
            const TCommand::Bytes b = CurrentFrame.Commands[i].ToBytes();
            std::copy(b.begin(), b.end(), SendStream.begin() + 10 + TCommand::Size * i);
        }
        if (Adapter->GetClientCount() > 0)
            Adapter->Send(SendStream.data(), static_cast<std::int32_t>(SendStream.size()), nullptr);
        SendStream.clear();
        TController::ExecuteCommands();
        ExecuteFrameCommands(CurrentFrame);
        CurrentFrame.Commands.clear();
        CurrentFrame.Seq = checked::add(CurrentFrame.Seq, 1);
        CurrentFrame.Count = 0;
        ++HostTick;
        return;
    }

    // The wait belongs to this tick's game: it ends, running nothing, once that game's window
    // has closed or a newer start has begun (a new game starts as soon as this tick is over).
    const std::uint64_t game = StartGeneration;
    const auto over = [&] { return StartPending || game != StartGeneration || ClosedGame == game; };
    const auto broken = [&] {
        if (HostTooFarAhead) throw Exception(Translate("connectioninterrupted"));
    };
    if (over()) return;
    broken();
    const std::int64_t t0 = Clock();
    InFrameWait = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{InFrameWait};
    while (FrameQueue.empty()) {
        // No frame will come any more: the frames that came before the end have run.
        if (HostGone) throw Exception(Translate("connectioninterrupted"));
        // Monotonic, so nothing depends on a wrapping tick count; at exactly the limit it waits on.
        // Past it, one last look: a process that was stopped for long (a suspended laptop, a
        // debugger) resumes here with the frames it missed unread, and catches up.
        const bool last = Clock() - t0 > FrameWaitLimitMs;
        if (!last) SleepMs(1);
        QCoreApplication::processEvents();
        if (over()) return;
        broken();
        if (last && FrameQueue.empty()) throw Exception(Translate("connectioninterrupted"));
    }
    InFrameWait = false;
    IssueCommand(TCommand{});  // the heartbeat: one per executed frame
    const TFrameData& frame = FrameQueue.front();
    if (::Game->Checksum() != frame.Checksum) throw Exception("Game asynchron");
    FrameHeader = {frame.Seq, frame.Checksum, frame.Count};
    TController::ExecuteCommands();
    ExecuteFrameCommands(frame);
    PopFrame();
}

void TTcpController::ReceivePacket(TNetworkadapter*, TPointerStream& Stream,
                                   TCustomWinSocket* Client, std::int32_t, const std::uint8_t*) {
    try {
        std::uint8_t kind = 0;
        Stream.ReadBuffer(&kind, 1);
        switch (kind) {
            case ptCommand: {
                std::uint8_t b[TCommand::Size];
                Stream.ReadBuffer(b, sizeof b);
                const TCommand cmd = TCommand::FromBytes(b);
                if (IsServer)
                    ReceiveCommand(cmd, Client);
                else
                    Log("Network", 4, "Client received ptCommand");
                break;
            }
            case ptFrameData: {
                std::uint8_t h[sizeof(TFrameHeader)];
                Stream.ReadBuffer(h, sizeof h);
                TFrameData frame;
                frame.Seq = static_cast<std::int32_t>(GetLe32(h));
                frame.Checksum = static_cast<std::int32_t>(GetLe32(h + 4));
                frame.Count = h[8];
                frame.Commands.resize(frame.Count);
                for (TCommand& c : frame.Commands) {
                    std::uint8_t b[TCommand::Size];
                    Stream.ReadBuffer(b, sizeof b);
                    c = TCommand::FromBytes(b);
                }
                QueueFrame(frame);
                break;
            }
            case ptGameStart: {
                if (IsServer) break;
                VX_SHELL_HOOK(HideLobby);
                std::uint8_t b[TGameStartInfo::Size];
                Stream.ReadBuffer(b, sizeof b);
                ReceiveStart(TGameStartInfo::FromBytes(b));
                break;
            }
            case ptReady:
                ReceiveReady(Client);
                break;
            default:
                PeerLog(Client, "Unrecognized Packettype");
                break;
        }
    } catch (...) {
        PeerLobbyMessage(Client, "Packet-Error");
    }
}

const void* TTcpController::LineSource(TCustomWinSocket* From) {
    // One key for every connection without a seat: their lines share one bound, however many
    // times they connect again. The counts of a seat go when its connection leaves.
    static const char strangers = 0;
    if (IsServer && !StartedOf(From)) return &strangers;
    return From;
}

void TTcpController::PeerLog(TCustomWinSocket* From, const std::string& Msg) {
    const std::string line = PeerLines.Next(LineSource(From), Msg);
    if (!line.empty()) Log("Network", 4, line);
}

void TTcpController::PeerLobbyMessage(TCustomWinSocket* From, const std::string& Line) {
    const std::string line = PeerLines.Next(LineSource(From), Line);
    if (!line.empty()) VX_SHELL_HOOK(AddLobbyMessage, line);
}

void TTcpController::ReceiveCommand(const TCommand& Cmd, TCustomWinSocket* Client) {
    // Only the number this host gave the connection, and only once it reported ready in this
    // start: anything it sent before belongs to an earlier game.
    const TStarted* s = StartedOf(Client);
    if (!s || !s->Ready || Cmd.Player != s->PlayerNumber) return;
    AddCommand(Cmd, Client);
}

void TTcpController::ReceiveReady(TCustomWinSocket* Client) {
    if (!IsServer) {
        ++ReadyCount;  // only the host's start wait reads it
        return;
    }
    // One ready per connection that got a start record in this start.
    TStarted* s = StartedOf(Client);
    if (!s || s->Ready) return;
    s->Ready = true;
    ++ReadyCount;
}

void TTcpController::ReceiveStart(const TGameStartInfo& Info) {
    StartInfo = Info;
    // Frames queued so far belong to the earlier game; the new game's come after this record.
    FrameQueue.clear();
    FrameQueueBytes = 0;
    HostTooFarAhead = false;
    if (!InFrameWait) {
        StartAsJoiner();
        return;
    }
    // Inside a tick that waits for its frame the old game is still on the stack: start once
    // that tick has returned.
    if (StartPending) return;
    StartPending = true;
    QTimer::singleShot(0, Events.get(), [this] {
        vxapp::Guarded([this] {
            StartPending = false;
            try {
                StartAsJoiner();
            } catch (...) {
                VX_SHELL_HOOK(AddLobbyMessage, std::string("Packet-Error"));
            }
        });
    });
}

void TTcpController::EndEarlierGame() {
    if (ShellHooks.GameWindowOpen && ShellHooks.GameWindowOpen()) VX_SHELL_HOOK(CloseGameWindow);
    delete ::Game;
    ::Game = nullptr;
}

void TTcpController::StartGame() {
    if (IsServer)
        StartAsHost();
    else
        StartAsJoiner();
}

void TTcpController::StartAsJoiner() {
    ++StartGeneration;
    EndEarlierGame();
    RandSeed = StartInfo.Seed;
    RecordStartValues(StartInfo.MapName, StartInfo.PlayerCount, StartInfo.LocalPlayer, RandSeed);
    // The game model refuses a local player above the count; player 0 is the neutral owner of
    // the scenery, no one's seat: both are refused alike.
    if (StartInfo.LocalPlayer < 1 || StartInfo.LocalPlayer > StartInfo.PlayerCount)
        throw ERangeError();
    ::Game = new TGame(StartInfo.MapName, StartInfo.PlayerCount, StartInfo.LocalPlayer);
    TController::StartGame();
    VX_SHELL_HOOK(SetFrameInterval, 1);
    const std::uint8_t ready = ptReady;
    Adapter->Send(&ready, 1, nullptr);
}

void TTcpController::StartAsHost() {
    const std::uint64_t generation = ++StartGeneration;
    RandSeed = MillisecondsSinceMidnightUtc();

    TGameStartInfo info;
    info.MapName = CutUtf8(VX_SHELL_HOOK(LobbyMapName), TGameStartInfo::MaxMapName);
    info.Seed = RandSeed;
    std::vector<TCustomWinSocket*> joiners;
    for (std::int32_t i = 0; i < Adapter->GetClientCount(); ++i)
        joiners.push_back(Adapter->GetClient(i));
    info.PlayerCount = checked::narrow<std::uint8_t>(joiners.size() + 1);

    // Seats are those of this start only: a connection is relayed once it has its record.
    Started.clear();
    Adapter->SetSeated(nullptr, false);
    ReadyCount = 0;
    for (std::size_t i = 0; i < joiners.size(); ++i) {
        info.LocalPlayer = checked::narrow<std::uint8_t>(i + 2);
        std::uint8_t payload[1 + TGameStartInfo::Size];
        payload[0] = ptGameStart;
        const TGameStartInfo::Bytes b = info.ToBytes();
        std::copy(b.begin(), b.end(), payload + 1);
        Started.push_back({joiners[i], info.LocalPlayer});
        Adapter->SetSeated(joiners[i], true);
        Adapter->Send(payload, sizeof payload, joiners[i]);
    }

    EndEarlierGame();
    // Commands collected after the earlier game ended must not run in this one.
    CurrentFrame.Commands.clear();
    CurrentFrame.Count = 0;
    RecordStartValues(info.MapName, info.PlayerCount, 1, RandSeed);
    ::Game = new TGame(info.MapName, info.PlayerCount, 1);
    TController::StartGame();
    HostReadyWait(generation);
}

void TTcpController::HostReadyWait(std::uint64_t Start) {
    // Waits for every connection that got a start record and is still there. The host's frames
    // run inside. Ends too when the game window closed or a newer start began.
    for (;;) {
        bool waiting = false;
        for (const TStarted& s : Started) {
            if (s.Ready) continue;
            for (std::int32_t i = 0; i < Adapter->GetClientCount() && !waiting; ++i)
                waiting = Adapter->GetClient(i) == s.Connection;
        }
        if (!waiting || Start != StartGeneration) return;
        if (ShellHooks.GameWindowOpen && !ShellHooks.GameWindowOpen()) return;
        QCoreApplication::processEvents();
        SleepMs(10);
    }
}

void TTcpController::PlayerJoined(TNetworkadapter*, TCustomWinSocket* Client) {
    Players.push_back({"Player " + std::to_string(Players.size() + 1), Client});
    VX_SHELL_HOOK(AddLobbyMessage, std::string("A player joined the game"));
}

void TTcpController::PlayerLeft(TNetworkadapter*, TCustomWinSocket* Client) {
    // The connection object goes away with this: a later one may get its address.
    std::erase_if(Started, [&](const TStarted& s) { return s.Connection == Client; });
    PeerLines.Forget(Client);
    auto it = std::find_if(Players.begin(), Players.end(), [&](const engine_network::TPlayer& p) {
        return p.Connection == Client;
    });
    if (it == Players.end()) return;
    const std::string line = TranslateFmt("playerleft", {it->Name});
    Players.erase(it);
    VX_SHELL_HOOK(AddLobbyMessage, line);
}

void TTcpController::ConnectionEnded(TNetworkadapter*) {
    HostGone = true;
    // Before the lobby exists the connect wait sees the adapter idle and joining fails.
    if (LobbyCreated) VX_SHELL_HOOK(AddLobbyMessage, Translate("connectioninterrupted"));
}
