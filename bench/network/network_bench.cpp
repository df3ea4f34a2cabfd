// The network game's traffic and the host's cost per frame, over real loopback sockets on the
// game port: run it in a network namespace of its own (tests/netns_run.sh bench_network).
//
// A real host controller runs its frames back to back; the joiners are light stand-ins on plain
// sockets that do on the wire what a joiner does: ready after the start record, one heartbeat
// per frame, and "in battle" one order per frame besides. One iteration is one host frame,
// until every joiner has that frame and every relay of the frame's heartbeats and orders.
// Byte rates are per second at the host's 20 frames a second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTcpSocket>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/engine_network.h"
#include "control/shell_hooks.h"
#include "engine/game/engine_game.h"
#include "engine/game/start_world.h"
#include "foundation/data_folders.h"
#include "foundation/eventlog.h"

namespace {

namespace fs = std::filesystem;

void Setup() {
    static bool done = [] {
        static int argc = 1;
        static char name[] = "bench_network";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        static const fs::path dir =
            fs::temp_directory_path() / ("vx_bench_net_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        fs::copy(VX_SOURCE_DATA, dir / "Data",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::atexit([] { fs::remove_all(dir); });
        InitDataFolders(dir.string() + "/");
        InitEventLog();
        ShellHooks.CreateGameWindow = [] { BuildStartWorld(*::Game); };
        ShellHooks.GameWindowOpen = [] { return true; };
        ShellHooks.CloseGameWindow = [] {};
        ShellHooks.SetFrameInterval = [](int) {};
        ShellHooks.CreateLobby = [] {};
        ShellHooks.SetLobbyStartEnabled = [](bool) {};
        ShellHooks.HideLobby = [] {};
        ShellHooks.AddLobbyMessage = [](const std::string&) {};
        ShellHooks.LobbyMapName = [] { return std::string("Kleinmond"); };
        return true;
    }();
    (void)done;
}

void Pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// What a joiner does on the wire, on a plain socket.
struct StandIn {
    QTcpSocket Socket;
    std::vector<std::uint8_t> In;
    std::size_t Cut = 0;
    std::uint8_t Player = 0;
    bool Battle = false;
    std::int32_t Executed = 0;  // frames run: the joiner's frame count
    std::int64_t Relayed = 0;   // command packets the host relayed here
    std::int64_t Sent = 0, Received = 0;
    std::int64_t LagSum = 0, LagCount = 0;

    StandIn() {
        QObject::connect(&Socket, &QTcpSocket::readyRead, [this] { Read(); });
        Socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Socket.connectToHost("127.0.0.1", TTcpController::GamePort);
    }
    void Send(const std::uint8_t* p, std::size_t n) {
        std::uint8_t head[2] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)};
        Socket.write(reinterpret_cast<const char*>(head), 2);
        Socket.write(reinterpret_cast<const char*>(p), static_cast<qint64>(n));
        Sent += 2 + static_cast<std::int64_t>(n);
    }
    void Command(std::uint8_t kind) {
        TCommand c;
        c.Kind = kind;
        c.Player = Player;
        c.Frame = Executed;
        std::uint8_t b[24] = {ptCommand};
        const auto bytes = c.ToBytes();
        std::copy(bytes.begin(), bytes.end(), b + 1);
        Send(b, sizeof b);
    }
    void Read() {
        const QByteArray a = Socket.readAll();
        Received += a.size();
        In.insert(In.end(), a.begin(), a.end());
        while (In.size() - Cut >= 2) {
            const std::size_t l = In[Cut] | (std::size_t{In[Cut + 1]} << 8);
            if (In.size() - Cut < l + 2) break;
            const std::uint8_t* p = In.data() + Cut + 2;
            if (l == 141 && p[0] == ptGameStart) {
                Player = p[1 + 136];
                const std::uint8_t ready = ptReady;
                Send(&ready, 1);
            } else if (l >= 10 && p[0] == ptFrameData) {
                for (std::size_t i = 0; i < p[9]; ++i) {
                    const TCommand c = TCommand::FromBytes(p + 10 + 23 * i);
                    if (c.Player == Player) {
                        LagSum += Executed - c.Frame;
                        ++LagCount;
                    }
                }
                Command(cmdNone);  // the heartbeat, stamped before this frame counts
                ++Executed;
                if (Battle) Command(cmdSelectAll);
            } else if (l == 24 && p[0] == ptCommand) {
                ++Relayed;
            }
            Cut += l + 2;
        }
        if (Cut > 65536) {
            In.erase(In.begin(), In.begin() + static_cast<std::ptrdiff_t>(Cut));
            Cut = 0;
        }
    }
};

// A connection that is no player and floods the host with empty packets, a burst per host
// frame; dropped, it connects again at once.
struct Flooder {
    QTcpSocket Socket;
    std::int64_t Connects = 0;
    Flooder() {
        QObject::connect(&Socket, &QTcpSocket::readyRead, [this] { Socket.readAll(); });
    }
    void Step() {
        if (Socket.state() == QAbstractSocket::UnconnectedState) {
            Socket.connectToHost("127.0.0.1", TTcpController::GamePort);
            ++Connects;
            return;
        }
        if (Socket.state() != QAbstractSocket::ConnectedState) return;
        static const QByteArray burst(2 * 500, '\0');  // 500 empty packets
        Socket.write(burst);
    }
};

void RunGame(benchmark::State& state, int players, bool battle, bool flood = false) {
    Setup();
    auto* host = new TTcpController("");
    Controller = host;
    std::vector<std::unique_ptr<StandIn>> joiners;
    for (int i = 1; i < players; ++i) {
        joiners.push_back(std::make_unique<StandIn>());
        joiners.back()->Battle = battle;
        while (host->Adapter->GetClientCount() < i) Pump();
    }
    host->StartGame();  // returns when every stand-in is ready
    // The stand-ins answer frames back to back, far faster than a joiner's timer: they need the
    // whole burst of their receive budget, which a connection earns only by staying.
    const auto earned = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(
                            1000 * TReceiveBudget::PacketBurst / TReceiveBudget::PacketsPerSecond));
    while (std::chrono::steady_clock::now() < earned) Pump();
    const std::int64_t perFrame = (players - 1) * (battle ? 2 : 1);
    std::int64_t frames = 0;
    std::unique_ptr<Flooder> flooder;
    if (flood) flooder = std::make_unique<Flooder>();
    for (auto _ : state) {
        if (flooder) flooder->Step();
        host->ExecuteCommands();
        ++::Game->FrameCount;
        ++frames;
        // Until every joiner ran this frame and holds every relay of what it answered.
        for (;;) {
            bool all = true;
            for (const auto& j : joiners)
                all = all && j->Executed >= frames && j->Relayed >= frames * perFrame;
            if (all) break;
            Pump();
        }
    }
    const StandIn& one = *joiners.front();
    std::int64_t hostTx = 0, hostRx = 0;
    for (const auto& j : joiners) {
        hostTx += j->Received;
        hostRx += j->Sent;
    }
    const double perSecond = 20.0 / static_cast<double>(frames);
    state.counters["host_tx_B/s"] = static_cast<double>(hostTx) * perSecond;
    state.counters["host_rx_B/s"] = static_cast<double>(hostRx) * perSecond;
    state.counters["joiner_tx_B/s"] = static_cast<double>(one.Sent) * perSecond;
    state.counters["joiner_rx_B/s"] = static_cast<double>(one.Received) * perSecond;
    if (battle && one.LagCount > 0)
        state.counters["lag_frames"] =
            static_cast<double>(one.LagSum) / static_cast<double>(one.LagCount);
    if (flooder) state.counters["flood_connects"] = static_cast<double>(flooder->Connects);
    state.SetItemsProcessed(frames);
    flooder.reset();
    joiners.clear();
    delete Controller;
    Controller = nullptr;
}

void BM_Traffic(benchmark::State& state) {
    RunGame(state, static_cast<int>(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_Traffic)
    ->ArgNames({"players", "battle"})
    ->ArgsProduct({{2, 4, 15}, {0, 1}})
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);

// The host's time per frame with 14 joiners in battle while one more connection floods; beside
// BM_Traffic/players:15/battle:1.
void BM_TrafficUnderFlood(benchmark::State& state) {
    RunGame(state, 15, true, true);
}
BENCHMARK(BM_TrafficUnderFlood)->Iterations(400)->Unit(benchmark::kMicrosecond);

}  // namespace
