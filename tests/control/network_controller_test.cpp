// The lockstep controller in one process against peers of the tests' own on real sockets: a host
// controller with raw joiners, and a joiner controller with a raw host. Each case runs in a
// network namespace of its own, on the game port.
#include "control/engine_network.h"
#include "control/repeated_lines.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/replay_start.h"
#include "control/shell_hooks.h"
#include "engine/game/engine_game.h"
#include "engine/game/start_world.h"
#include "foundation/data_folders.h"
#include "foundation/eventlog.h"
#include "foundation/translation.h"
#include "hostile_host.h"
#include "net_test_support.h"
#include "platform/app/application.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vxnettest;
namespace fs = std::filesystem;

// What the shell's windows would do, recorded.
struct Shell {
    std::vector<std::string> Messages;
    int Lobbies = 0, Hidden = 0, Shown = 0, Windows = 0, Closed = 0, Interval = 50;
    bool StartEnabled = false, WindowOpen = false, LobbyVisible = false;
    std::string MapName = "Kleinmond";
};
Shell* TheShell = nullptr;

void InstallTestHooks() {
    ShellHooks = TShellHooks{};
    ShellHooks.CreateGameWindow = [] {
        BuildStartWorld(*::Game);
        ++TheShell->Windows;
        TheShell->WindowOpen = true;
    };
    ShellHooks.GameWindowOpen = [] { return TheShell->WindowOpen; };
    ShellHooks.CloseGameWindow = [] {
        TheShell->WindowOpen = false;
        ++TheShell->Closed;
    };
    ShellHooks.SetFrameInterval = [](int ms) { TheShell->Interval = ms; };
    ShellHooks.CreateLobby = [] {
        ++TheShell->Lobbies;
        TheShell->LobbyVisible = true;
    };
    ShellHooks.SetLobbyStartEnabled = [](bool on) { TheShell->StartEnabled = on; };
    ShellHooks.HideLobby = [] {
        ++TheShell->Hidden;
        TheShell->LobbyVisible = false;
    };
    ShellHooks.ShowLobby = [] {
        ++TheShell->Shown;
        TheShell->LobbyVisible = true;
    };
    ShellHooks.AddLobbyMessage = [](const std::string& s) { TheShell->Messages.push_back(s); };
    ShellHooks.LobbyMapName = [] { return TheShell->MapName; };
}

class NetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Tmp.path() / "prog");
        fs::copy(VX_SOURCE_DATA, Tmp.path() / "prog" / "Data", fs::copy_options::recursive);
        InitDataFolders((Tmp.path() / "prog").string() + "/");
        InitEventLog();
        TheShell = &S;
        InstallTestHooks();
        vxapp::SetExceptionHandler(
            [this](const std::exception& e) { Failures.push_back(e.what()); });
    }
    void TearDown() override {
        delete Controller;
        Controller = nullptr;
        EXPECT_TRUE(Failures.empty()) << Failures.front();
        vxapp::SetExceptionHandler({});
        ShellHooks = TShellHooks{};
        TheShell = nullptr;
        DoneEventLog();
        DoneDataFolders();
    }
    // One frame as the game window's timer runs it.
    void Tick() {
        Controller->ExecuteCommands();
        ::Game->Move();
        ::Game->Dead();
        ++::Game->FrameCount;
    }
    TTcpController& Net() { return *static_cast<TTcpController*>(Controller); }
    std::size_t LogCount(const std::string& msg) {
        return static_cast<std::size_t>(
            std::count_if(LogLines().begin(), LogLines().end(),
                          [&](const std::string& l) { return l.ends_with("\t" + msg); }));
    }

    vxtest::TempDir Tmp;
    Shell S;
    std::vector<std::string> Failures;
};

Bytes CommandPacket(std::uint8_t kind, std::uint8_t player, std::int32_t frame, float p2 = 0) {
    TCommand c;
    c.Kind = kind;
    c.Player = player;
    c.Frame = frame;
    c.Param2 = p2;
    Bytes b{ptCommand};
    const auto bytes = c.ToBytes();
    b.insert(b.end(), bytes.begin(), bytes.end());
    return b;
}

struct Frame {
    std::int32_t Seq, Checksum;
    std::vector<TCommand> Commands;
};
std::vector<Frame> FramesIn(const RawPeer& p) {
    std::vector<Frame> out;
    for (const Bytes& b : p.Packets) {
        if (b.empty() || b[0] != ptFrameData) continue;
        Frame f{};
        std::memcpy(&f.Seq, &b[1], 4);
        std::memcpy(&f.Checksum, &b[5], 4);
        EXPECT_EQ(b.size(), 10u + 23u * b[9]);
        for (std::size_t i = 0; i < b[9]; ++i)
            f.Commands.push_back(TCommand::FromBytes(&b[10 + 23 * i]));
        out.push_back(f);
    }
    return out;
}
std::vector<TGameStartInfo> StartsIn(const RawPeer& p) {
    std::vector<TGameStartInfo> out;
    for (const Bytes& b : p.Packets)
        if (b.size() == 141 && b[0] == ptGameStart) out.push_back(TGameStartInfo::FromBytes(&b[1]));
    return out;
}

// --- the host

class HostTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        Controller = new TTcpController("");
    }
    // Raw joiners that answer a start record with ready, as a joiner does.
    std::vector<std::unique_ptr<RawPeer>> Join(int n, bool answerReady = true) {
        std::vector<std::unique_ptr<RawPeer>> peers;
        for (int i = 0; i < n; ++i) {
            auto p = std::make_unique<RawPeer>();
            RawPeer* raw = p.get();
            if (answerReady)
                p->OnPacket = [raw](const Bytes& b) {
                    if (b.size() == 141 && b[0] == ptGameStart) raw->Send({ptReady});
                };
            const std::size_t before = Net().Players.size();
            EXPECT_TRUE(PumpUntil([&] { return Net().Players.size() == before + 1; }));
            peers.push_back(std::move(p));
        }
        return peers;
    }
};

TEST_F(HostTest, AloneStartsAtOnceAsPlayerOneOfOne) {
    EXPECT_EQ(S.Lobbies, 1);
    EXPECT_TRUE(S.StartEnabled);
    Controller->StartGame();
    ASSERT_NE(::Game, nullptr);
    EXPECT_EQ(::Game->PlayerCount, 1);
    EXPECT_EQ(::Game->LocalPlayer, 1);
    EXPECT_EQ(S.Windows, 1);
    Tick();
    Tick();
    EXPECT_EQ(Net().CurrentFrame.Seq, 2);
    EXPECT_EQ(fs::file_size(ResolveDataFile(ReplayFileName)), 18u);
}

TEST_F(HostTest, StartRecordsFramesAndTheCommandsOfEachConnection) {
    auto peers = Join(2);
    EXPECT_EQ(Net().Players[0].Name, "Player 1");
    EXPECT_EQ(Net().Players[1].Name, "Player 2");
    EXPECT_EQ(std::count(S.Messages.begin(), S.Messages.end(), "A player joined the game"), 2);

    Controller->StartGame();  // returns once both readies are in
    EXPECT_EQ(Net().ReadyCount, 2);
    const auto a = StartsIn(*peers[0]), b = StartsIn(*peers[1]);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].LocalPlayer, 2);
    EXPECT_EQ(b[0].LocalPlayer, 3);
    EXPECT_EQ(a[0].PlayerCount, 3);
    EXPECT_EQ(b[0].PlayerCount, 3);
    EXPECT_EQ(a[0].Seed, b[0].Seed);
    EXPECT_EQ(a[0].MapName, "Kleinmond");
    EXPECT_EQ(b[0].MapName, "Kleinmond");
    ASSERT_TRUE(PendingStartValues() == std::nullopt);  // taken by the replay's start

    const std::int32_t before = ::Game->Checksum();
    Tick();                                             // frame 0, empty
    peers[0]->Send(CommandPacket(cmdSelectAll, 2, 0));  // its own number
    peers[0]->Send(CommandPacket(cmdSelectAll, 3, 0));  // another player's number: ignored
    peers[1]->Send(CommandPacket(cmdNone, 3, 1));       // a heartbeat: never in a frame
    peers[1]->Send(CommandPacket(cmdMoveTo, 3, 1, 40));
    ASSERT_TRUE(PumpUntil([&] { return Net().CurrentFrame.Count == 2; }));
    PumpFor(50);
    TCommand own;
    own.Kind = cmdSelectAll;
    Controller->IssueCommand(own);
    Tick();  // frame 1

    for (auto* p : {peers[0].get(), peers[1].get()}) {
        ASSERT_TRUE(PumpUntil([&] { return FramesIn(*p).size() == 2; }));
        const auto frames = FramesIn(*p);
        EXPECT_EQ(frames[0].Seq, 0);
        EXPECT_EQ(frames[0].Checksum, before);
        EXPECT_TRUE(frames[0].Commands.empty());
        ASSERT_EQ(frames[1].Commands.size(), 3u);
        EXPECT_EQ(frames[1].Seq, 1);
        EXPECT_EQ(frames[1].Commands[0].Player, 2);
        EXPECT_EQ(frames[1].Commands[1].Player, 3);
        EXPECT_EQ(static_cast<float>(frames[1].Commands[1].Param2), 40);
        EXPECT_EQ(frames[1].Commands[2].Player, 1);
        EXPECT_EQ(static_cast<int>(frames[1].Commands[2].Frame), 1);
        // Every command packet is relayed to every joiner, the ignored one too.
        EXPECT_EQ(std::count_if(p->Packets.begin(), p->Packets.end(),
                                [](const Bytes& x) { return !x.empty() && x[0] == ptCommand; }),
                  4);
    }
    EXPECT_EQ(Net().Lag, 0);  // the host's own command ran in the frame it was issued in
}

TEST_F(HostTest, HostileBytesChangeNothingInTheHostsFrames) {
    auto peers = Join(2);
    // Early ready, before any start record: not counted.
    peers[1]->Send({ptReady});
    PumpFor(50);
    Controller->StartGame();
    const std::size_t errorsBefore =
        std::count(S.Messages.begin(), S.Messages.end(), "Packet-Error");
    const std::size_t unknownBefore = LogCount("Unrecognized Packettype");
    RawPeer& bad = *peers[1];
    bad.Write({0xFF, 0xFF, 0x13});                 // a length promising 65535 bytes, then silence
    peers[0]->Send({});                            // empty payload
    peers[0]->Send({7, 1, 2, 3});                  // unknown kind
    peers[0]->Send({ptCommand, cmdSelectAll, 0});  // short command
    peers[0]->Send({ptFrameData, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // frame data to the host
    peers[0]->Send({ptGameStart});                             // ignored by a host
    peers[0]->Send({ptReady});                                 // repeated ready
    peers[0]->Send(CommandPacket(cmdSelectAll, 1, 0));         // the host's number
    peers[0]->Send(CommandPacket(cmdSelectAll, 9, 0));         // a number nobody has
    PumpFor(200);
    EXPECT_EQ(std::count(S.Messages.begin(), S.Messages.end(), "Packet-Error") - errorsBefore,
              3u);  // empty, short command, frame data
    EXPECT_EQ(LogCount("Unrecognized Packettype") - unknownBefore, 1u);
    EXPECT_EQ(Net().ReadyCount, 2);
    EXPECT_EQ(Net().CurrentFrame.Count, 0);
    for (int i = 0; i < 3; ++i) Tick();
    ASSERT_TRUE(PumpUntil([&] { return FramesIn(*peers[0]).size() == 3; }));
    for (const Frame& f : FramesIn(*peers[0])) EXPECT_TRUE(f.Commands.empty());
    EXPECT_EQ(Net().Adapter->GetClientCount(), 2);
}

TEST_F(HostTest, RepeatedFailuresWriteAFewLinesPerSeatAndAFewForAllStrangersTogether) {
    auto peers = Join(2);
    Controller->StartGame();
    const auto errors = [&] {
        return std::count(S.Messages.begin(), S.Messages.end(), "Packet-Error");
    };
    const auto counted = [&](const std::string& line) {
        return std::count(S.Messages.begin(), S.Messages.end(), line);
    };
    // (once it has stayed long enough to send this many at once).
    PumpFor(
        static_cast<int>(1000 * TReceiveBudget::PacketBurst / TReceiveBudget::PacketsPerSecond));
    for (int i = 0; i < 120; ++i) {
        peers[0]->Send({});
        peers[0]->Send({7});
    }
    ASSERT_TRUE(PumpUntil([&] { return counted("Packet-Error (100 times)") == 1; }));
    PumpFor(100);
    EXPECT_EQ(errors(), 3);
    EXPECT_EQ(counted("Packet-Error (10 times)"), 1);
    EXPECT_EQ(LogCount("Unrecognized Packettype"), 3u);
    EXPECT_EQ(LogCount("Unrecognized Packettype (10 times)"), 1u);
    EXPECT_EQ(LogCount("Unrecognized Packettype (100 times)"), 1u);
    // Another seat's failures are its own, written as they are.
    peers[1]->Send({});
    ASSERT_TRUE(PumpUntil([&] { return errors() == 4; }));
    // Connections without a seat share one count: coming back buys no fresh lines.
    for (int i = 0; i < 6; ++i) {
        RawPeer stranger;
        ASSERT_TRUE(PumpUntil([&] { return Net().Adapter->GetClientCount() == 3; }));
        stranger.Send({});
        stranger.Send({7});
        stranger.Socket.disconnectFromHost();  // its packets are read before it leaves
        ASSERT_TRUE(PumpUntil([&] { return Net().Adapter->GetClientCount() == 2; }));
    }
    EXPECT_EQ(errors(), 4 + 3);
    EXPECT_EQ(LogCount("Unrecognized Packettype"), 3u + 3u);
}

TEST_F(HostTest, OnlyConnectionsSeatedByAStartAreRelayed) {
    auto player = Join(1);
    Controller->StartGame();
    // Joined during the game: no seat, so none of its packets reach the player.
    auto stranger = Join(1);
    stranger[0]->Send(CommandPacket(cmdSelectAll, 2, 0));
    stranger[0]->Send({ptReady});
    player[0]->Send(CommandPacket(cmdNone, 2, 0));
    ASSERT_TRUE(PumpUntil([&] { return stranger[0]->Packets.size() == 1; }));
    PumpFor(100);
    const auto commands = [](const RawPeer& p) {
        return std::count_if(p.Packets.begin(), p.Packets.end(),
                             [](const Bytes& x) { return !x.empty() && x[0] == ptCommand; });
    };
    EXPECT_EQ(commands(*player[0]), 1);  // its own heartbeat, relayed back
    EXPECT_EQ(commands(*stranger[0]), 1);
    EXPECT_EQ(Net().CurrentFrame.Count, 0);
    // The next start seats every connection it sends a record to.
    S.WindowOpen = false;
    Controller->StartGame();
    ASSERT_EQ(StartsIn(*stranger[0]).size(), 1u);
    stranger[0]->Send(CommandPacket(cmdNone, 3, 0));
    ASSERT_TRUE(PumpUntil([&] { return commands(*player[0]) == 2; }));
    // A seat leaves with its connection: whoever comes next has none.
    stranger[0]->Socket.abort();
    ASSERT_TRUE(PumpUntil([&] { return Net().Adapter->GetClientCount() == 1; }));
    auto later = Join(1);
    later[0]->Send(CommandPacket(cmdNone, 3, 0));
    player[0]->Send(CommandPacket(cmdNone, 2, 0));
    ASSERT_TRUE(PumpUntil([&] { return commands(*player[0]) == 3; }));
    PumpFor(100);
    EXPECT_EQ(commands(*player[0]), 3);
    EXPECT_EQ(commands(*later[0]), 1);
}

TEST_F(HostTest, StaleCommandsThrottleOncePerConnectionAndTick) {
    auto peers = Join(1);
    Controller->StartGame();
    ::Game->FrameCount = 100;
    // Each command 30 frames behind asks for the longest sleep; a burst of 20 sleeps once.
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 20; ++i) peers[0]->Send(CommandPacket(cmdSelectAll, 2, 70));
    const auto t0 = Clock::now();
    ASSERT_TRUE(PumpUntil([&] { return Net().CurrentFrame.Count == 20; }));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_GE(ms, 250);
    EXPECT_LT(ms, 2000);  // twenty sleeps would take five seconds

    // The frame limit: the 256th command is dropped and logged.
    TCommand c;
    c.Kind = cmdSelectAll;
    for (int i = 0; i < 240; ++i) Controller->IssueCommand(c);
    EXPECT_EQ(Net().CurrentFrame.Count, 255);
    EXPECT_EQ(LogCount("Too many Commands"), 5u);
}

TEST_F(HostTest, CommandElevenFramesBehindDelaysTheHostByTheShortestSleep) {
    auto peers = Join(1);
    Controller->StartGame();
    ::Game->FrameCount = 100;
    using Clock = std::chrono::steady_clock;
    peers[0]->Send(CommandPacket(cmdSelectAll, 2, 89));
    const auto t0 = Clock::now();
    ASSERT_TRUE(PumpUntil([&] { return Net().CurrentFrame.Count == 1; }));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_GE(ms, 25);
}

TEST_F(HostTest, NamesAfterALeaveAndFifteenJoiners) {
    auto first = Join(2);
    first[0]->Socket.abort();
    ASSERT_TRUE(PumpUntil([&] { return Net().Players.size() == 1; }));
    EXPECT_EQ(std::count(S.Messages.begin(), S.Messages.end(),
                         TranslateFmt("playerleft", {std::string("Player 1")})),
              1);
    auto more = Join(14);
    EXPECT_EQ(Net().Players[0].Name, "Player 2");
    EXPECT_EQ(Net().Players[1].Name, "Player 2");
    EXPECT_EQ(Net().Players.back().Name, "Player 15");
    try {
        Controller->StartGame();
        FAIL() << "sixteen players started";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Mehr als 15 Spieler");
    }
    // The records went out before the game failed.
    ASSERT_TRUE(PumpUntil([&] { return StartsIn(*more.back()).size() == 1; }));
    EXPECT_EQ(StartsIn(*more.back())[0].PlayerCount, 16);
    EXPECT_EQ(StartsIn(*more.back())[0].LocalPlayer, 16);
}

TEST_F(HostTest, LongMapNameIsCutTo128BytesAtACharacterBoundary) {
    auto peers = Join(1);
    S.MapName = std::string(130, 'x');
    EXPECT_THROW(Controller->StartGame(), Exception);  // no such map
    ASSERT_TRUE(PumpUntil([&] { return StartsIn(*peers[0]).size() == 1; }));
    EXPECT_EQ(StartsIn(*peers[0])[0].MapName, std::string(128, 'x'));

    struct Case {
        std::string in;
        std::size_t max;
        std::string out;
    };
    const std::string e = "\xC3\xA9";         // é, 2 bytes
    const std::string euro = "\xE2\x82\xAC";  // €, 3 bytes
    for (const Case& c : {Case{"abc", 3, "abc"}, Case{"ab" + e, 3, "ab"}, Case{"a" + e, 3, "a" + e},
                          Case{euro + euro, 5, euro}, Case{euro, 2, ""}})
        EXPECT_EQ(CutUtf8(c.in, c.max), c.out) << c.in;
    TGameStartInfo info;
    info.MapName = std::string(127, 'm') + e;
    EXPECT_EQ(TGameStartInfo::FromBytes(info.ToBytes().data()).MapName, std::string(127, 'm'));
}

TEST_F(HostTest, LaterStartRunsNothingLeftFromTheEarlierGame) {
    auto peers = Join(1, false);
    peers[0]->OnPacket = [&](const Bytes& b) {
        if (b.size() == 141 && b[0] == ptGameStart) {
            peers[0]->Send(CommandPacket(cmdSelectAll, 2, 0));  // before its ready: old game's
            peers[0]->Send({ptReady});
        }
    };
    Controller->StartGame();
    Tick();
    S.WindowOpen = false;  // the game window closed; the joiner still sends
    peers[0]->Send(CommandPacket(cmdSelectAll, 2, 1));
    ASSERT_TRUE(PumpUntil([&] { return Net().CurrentFrame.Count == 1; }));
    const std::int32_t seq = Net().CurrentFrame.Seq;
    Controller->StartGame();
    EXPECT_EQ(Net().ReadyCount, 1);
    PumpFor(100);
    EXPECT_EQ(Net().CurrentFrame.Count, 0);
    Tick();
    ASSERT_TRUE(PumpUntil([&] { return FramesIn(*peers[0]).size() == 2; }));
    const auto frames = FramesIn(*peers[0]);
    EXPECT_EQ(frames[1].Seq, seq);  // the sequence goes on counting
    EXPECT_TRUE(frames[1].Commands.empty());
}

// --- the joiner

class JoinerTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        ASSERT_TRUE(Server.listen(QHostAddress::LocalHost, 6112));
        QObject::connect(&Server, &QTcpServer::newConnection, [this] {
            Conn = Server.nextPendingConnection();
            QObject::connect(Conn, &QTcpSocket::readyRead, [this] {
                const QByteArray a = Conn->readAll();
                In.insert(In.end(), a.begin(), a.end());
            });
        });
        Controller = new TTcpController("127.0.0.1");
        ASSERT_TRUE(PumpUntil([&] { return Conn != nullptr; }));
    }
    void TearDown() override {
        TTcpController::Clock = SavedClock;
        NetFixture::TearDown();
    }
    void HostSends(const Bytes& payload) {
        const Bytes f = Framed(payload);
        Conn->write(reinterpret_cast<const char*>(f.data()), static_cast<qint64>(f.size()));
        Conn->flush();
    }
    Bytes StartRecord(const std::string& map, std::uint8_t local, std::uint8_t count,
                      std::uint32_t seed) {
        TGameStartInfo info;
        info.MapName = map;
        info.LocalPlayer = local;
        info.PlayerCount = count;
        info.Seed = seed;
        Bytes b{ptGameStart};
        const auto bytes = info.ToBytes();
        b.insert(b.end(), bytes.begin(), bytes.end());
        return b;
    }
    Bytes FramePacket(std::int32_t seq, std::int32_t checksum, const std::vector<TCommand>& cmds) {
        Bytes b(10 + 23 * cmds.size());
        b[0] = ptFrameData;
        std::memcpy(&b[1], &seq, 4);
        std::memcpy(&b[5], &checksum, 4);
        b[9] = static_cast<std::uint8_t>(cmds.size());
        for (std::size_t i = 0; i < cmds.size(); ++i) {
            const auto c = cmds[i].ToBytes();
            std::copy(c.begin(), c.end(), b.begin() + 10 + 23 * i);
        }
        return b;
    }
    static TFrameData FrameOf(std::size_t commands, std::int32_t checksum) {
        TFrameData f;
        f.Checksum = checksum;
        f.Count = static_cast<std::uint8_t>(commands);
        f.Commands.resize(commands);
        return f;
    }
    // Frames that together hold exactly `bytes` as the queue counts them: whole frames of 255
    // commands, and the last few smaller to make up the rest.
    static std::vector<TFrameData> FramesHolding(std::size_t bytes, std::int32_t checksum) {
        const std::size_t empty = TTcpController::QueuedFrameBytes(FrameOf(0, 0));
        const std::size_t perCommand = TTcpController::QueuedFrameBytes(FrameOf(1, 0)) - empty;
        const std::size_t full = TTcpController::QueuedFrameBytes(FrameOf(255, 0));
        std::vector<TFrameData> frames;
        for (std::size_t n = (bytes + full - 1) / full; n < bytes / full + perCommand + 2; ++n) {
            if (bytes < n * empty || (bytes - n * empty) % perCommand != 0) continue;
            std::size_t commands = (bytes - n * empty) / perCommand;
            if (commands > 255 * n) continue;
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t here = std::min<std::size_t>(255, commands);
                frames.push_back(FrameOf(here, checksum));
                commands -= here;
            }
            break;
        }
        std::size_t held = 0;
        for (const TFrameData& f : frames) held += TTcpController::QueuedFrameBytes(f);
        EXPECT_EQ(held, bytes) << "no frames hold exactly this";
        return frames;
    }
    void StartAnew(std::uint32_t seed) {
        const int windows = S.Windows;
        HostSends(StartRecord("Kleinmond", 2, 2, seed));
        ASSERT_TRUE(PumpUntil([&] { return S.Windows == windows + 1; }));
    }

    QTcpServer Server;
    QTcpSocket* Conn = nullptr;
    Bytes In;
    std::int64_t (*SavedClock)() = TTcpController::Clock;
};

TEST_F(JoinerTest, StartsFromTheRecordAndRunsTheHostsFrames) {
    EXPECT_EQ(S.Lobbies, 1);
    EXPECT_FALSE(S.StartEnabled);
    HostSends(StartRecord("Kleinmond", 2, 2, 4242));
    ASSERT_TRUE(PumpUntil([&] { return ::Game != nullptr; }));
    EXPECT_EQ(S.Hidden, 1);
    EXPECT_EQ(S.Interval, 1);
    EXPECT_EQ(::Game->LocalPlayer, 2);
    EXPECT_EQ(::Game->PlayerCount, 2);
    ASSERT_TRUE(PumpUntil([&] { return In == Framed({ptReady}); }));

    TCommand mine;
    mine.Kind = cmdSelectAll;
    mine.Player = 2;
    mine.Frame = 0;
    HostSends(FramePacket(0, ::Game->Checksum(), {}));
    Tick();
    HostSends(FramePacket(1, ::Game->Checksum(), {mine}));
    Tick();
    EXPECT_EQ(Net().Lag, 1);
    // One heartbeat per executed frame, stamped with this peer's number and frame.
    ASSERT_TRUE(PumpUntil([&] { return In.size() == 3 + 2 * 26; }));
    for (int i = 0; i < 2; ++i) {
        const TCommand hb = TCommand::FromBytes(&In[3 + 26 * i + 3]);
        EXPECT_EQ(In[3 + 26 * i + 2], ptCommand);
        EXPECT_EQ(hb.Kind, cmdNone);
        EXPECT_EQ(hb.Player, 2);
        EXPECT_EQ(static_cast<int>(hb.Frame), i);
    }
    // The replay holds both frames: headers and the one command.
    EXPECT_EQ(fs::file_size(ResolveDataFile(ReplayFileName)), 9u + 9u + 23u);

    HostSends(FramePacket(2, ::Game->Checksum() + 1, {}));
    try {
        Tick();
        FAIL() << "a differing checksum ran";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Game asynchron");
    }
}

TEST_F(JoinerTest, FrameWaitGivesUpOnlyAfterMoreThanThirtySeconds) {
    HostSends(StartRecord("Kleinmond", 2, 2, 1));
    ASSERT_TRUE(PumpUntil([&] { return ::Game != nullptr; }));
    static std::vector<std::int64_t> times;
    static std::size_t next;
    times = {1000, 31000, 31000, 31001};  // start, then exactly the limit twice, then past it
    next = 0;
    TTcpController::Clock = [] { return times[std::min(next++, times.size() - 1)]; };
    try {
        Tick();
        FAIL() << "the wait did not end";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), Translate("connectioninterrupted"));
    }
    EXPECT_EQ(next, 4u);  // it went on waiting at exactly 30000 ms
}

TEST_F(JoinerTest, JoinerStoppedPastTheLimitRunsTheFramesThatCameMeanwhile) {
    HostSends(StartRecord("Kleinmond", 2, 2, 1));
    ASSERT_TRUE(PumpUntil([&] { return ::Game != nullptr; }));
    // The process was stopped inside its wait: when it runs again the limit has long passed and
    // the host's frames wait unread in the socket.
    HostSends(FramePacket(0, ::Game->Checksum(), {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    static int looks;
    looks = 0;
    TTcpController::Clock = [] { return std::int64_t{looks++ == 0 ? 0 : 600000}; };
    Tick();
    EXPECT_EQ(::Game->FrameCount, 1);
    EXPECT_TRUE(Failures.empty());
}

TEST_F(JoinerTest, VanishedHostEndsTheWaitAtOnceOnceItsFramesHaveRun) {
    HostSends(StartRecord("Kleinmond", 2, 2, 1));
    ASSERT_TRUE(PumpUntil([&] { return ::Game != nullptr; }));
    HostSends(FramePacket(0, ::Game->Checksum(), {}));
    Tick();
    // The host's last frame, then its end: the frame still runs.
    HostSends(FramePacket(1, ::Game->Checksum(), {}));
    Conn->disconnectFromHost();
    Server.close();
    ASSERT_TRUE(PumpUntil([&] { return Net().Adapter->State == TAdapterState::asIdle; }));
    ASSERT_EQ(Net().FrameQueue.size(), 1u);
    Tick();
    EXPECT_TRUE(Net().FrameQueue.empty());
    // No frame can come any more: the wait ends at once, not at its limit.
    static std::int64_t fake;
    fake = 0;
    TTcpController::Clock = [] { return ++fake; };  // a millisecond a look
    try {
        Tick();
        FAIL() << "the wait did not end";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), Translate("connectioninterrupted"));
    }
    EXPECT_LT(fake, TTcpController::FrameWaitLimitMs / 100);
    EXPECT_EQ(std::count(S.Messages.begin(), S.Messages.end(), Translate("connectioninterrupted")),
              1);
}

TEST_F(JoinerTest, HostThatQuitsInTheLobbyLeavesTheInterruptedLine) {
    ASSERT_TRUE(PumpUntil([&] { return Net().Adapter->State == TAdapterState::asConnected; }));
    Conn->abort();
    ASSERT_TRUE(PumpUntil([&] { return !S.Messages.empty(); }));
    PumpFor(100);
    EXPECT_EQ(S.Messages, std::vector<std::string>{Translate("connectioninterrupted")});
    EXPECT_EQ(Translate("connectioninterrupted"), "Die Verbindung zum Host wurde unterbrochen.");
    EXPECT_EQ(::Game, nullptr);
}

TEST_F(JoinerTest, QueuedFramesAreBoundedByWhatTheyHold) {
    HostSends(StartRecord("Kleinmond", 2, 2, 1));
    ASSERT_TRUE(PumpUntil([&] { return ::Game != nullptr; }));
    const auto frame = [](std::size_t commands) {
        TFrameData f;
        f.Count = static_cast<std::uint8_t>(commands);
        f.Commands.resize(commands);
        return f;
    };
    // A heavy 15-player game of about 15 commands a frame, 20 frames a second: half an hour of
    // it, missed while paused, is all kept to run back to back.
    const TFrameData honest = frame(15);
    const std::size_t halfHour = 30 * 60 * 20;
    for (std::size_t i = 0; i < halfHour; ++i) Net().QueueFrame(honest);
    EXPECT_EQ(Net().FrameQueue.size(), halfHour);
    // A host that sends far more than it could have played: at most the bound is held, then
    // the game ends as interrupted.
    Net().FrameQueue.clear();
    HostSends(StartRecord("Kleinmond", 2, 2, 2));  // the next start begins with an empty queue
    ASSERT_TRUE(PumpUntil([&] { return S.Windows == 2; }));
    const TFrameData full = frame(255);
    std::size_t most = 0;
    for (std::size_t i = 0; i < 10000; ++i) {
        Net().QueueFrame(full);
        most = std::max(most, Net().FrameQueue.size());
    }
    EXPECT_TRUE(Net().FrameQueue.empty());
    EXPECT_LE(most * TTcpController::QueuedFrameBytes(full), TTcpController::MaxQueuedFrameBytes);
    EXPECT_GT(most * TTcpController::QueuedFrameBytes(full),
              TTcpController::MaxQueuedFrameBytes - TTcpController::QueuedFrameBytes(full));
    try {
        Tick();
        FAIL() << "the game went on";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), Translate("connectioninterrupted"));
    }
}

TEST_F(JoinerTest, FrameThatFillsTheQueueToItsBoundIsKept) {
    struct Case {
        std::ptrdiff_t past;  // what the queue would hold beyond its bound with the last frame
        bool kept;
    };
    std::uint32_t seed = 10;
    for (const Case c : {Case{-1, true}, Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE("past the bound by " + std::to_string(c.past));
        StartAnew(++seed);  // each case from the empty queue of a new start
        // No move pass runs here, so every frame carries the one checksum the state keeps.
        const std::int32_t checksum = ::Game->Checksum();
        const TFrameData last = FrameOf(255, checksum);
        const auto before = FramesHolding(
            TTcpController::MaxQueuedFrameBytes + c.past - TTcpController::QueuedFrameBytes(last),
            checksum);
        for (const TFrameData& f : before) Net().QueueFrame(f);
        ASSERT_EQ(Net().FrameQueue.size(), before.size());
        Net().QueueFrame(last);
        if (c.kept) {
            EXPECT_EQ(Net().FrameQueue.size(), before.size() + 1);
            EXPECT_NO_THROW(Controller->ExecuteCommands());
            continue;
        }
        EXPECT_TRUE(Net().FrameQueue.empty());
        try {
            Controller->ExecuteCommands();
            ADD_FAILURE() << "the game went on";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), Translate("connectioninterrupted"));
        }
    }
}

TEST_F(JoinerTest, FramesRunOneByOneFreeWhatTheyHeldHoweverLongTheGame) {
    StartAnew(1);
    Net().Recording = false;  // a replay written command by command would be nearly all the cost
    const TFrameData full = FrameOf(255, ::Game->Checksum());
    const std::size_t bytes = TTcpController::QueuedFrameBytes(full);
    // A joiner as far behind as the bound allows, catching up one frame while the host sends
    // one: it stays that far behind until its frames have held several times the bound in all.
    const std::size_t depth = TTcpController::MaxQueuedFrameBytes / bytes;
    for (std::size_t i = 0; i < depth; ++i) Net().QueueFrame(full);
    ASSERT_EQ(Net().FrameQueue.size(), depth);
    std::size_t run = 0;
    for (std::size_t held = depth * bytes; held < 3 * TTcpController::MaxQueuedFrameBytes;
         held += bytes) {
        Controller->ExecuteCommands();  // no move pass: the state, and so the checksum, stand still
        ++run;
        Net().QueueFrame(full);
        ASSERT_EQ(Net().FrameQueue.size(), depth) << "after " << run << " frames run";
    }
}

TEST_F(JoinerTest, BadStartRecordsAndALaterStart) {
    Bytes bad = StartRecord("Kleinmond", 2, 2, 1);
    bad[1] = 129;  // longer than the record holds
    HostSends(bad);
    HostSends({ptGameStart, 0, 0});  // short
    ASSERT_TRUE(PumpUntil(
        [&] { return std::count(S.Messages.begin(), S.Messages.end(), "Packet-Error") == 2; }));
    EXPECT_EQ(::Game, nullptr);

    // A map name beyond ASCII arrives as UTF-8 and names the file.
    const std::string name = "Mond\xC3\xBC\xC3\x9F";
    fs::copy_file(Tmp.path() / "prog" / "Data" / "Maps" / "Kleinmond.vxm",
                  Tmp.path() / "prog" / "Data" / "Maps" / (name + ".vxm"));
    HostSends(StartRecord(name, 2, 2, 7));
    ASSERT_TRUE(PumpUntil([&] { return ::Game != nullptr; }));
    HostSends(FramePacket(0, ::Game->Checksum(), {}));
    Tick();
    // Frames left from the first game, then a new start while its window is open.
    HostSends(FramePacket(1, 0, {}));
    HostSends(StartRecord("Kleinmond", 2, 2, 8));
    ASSERT_TRUE(PumpUntil([&] { return S.Windows == 2; }));
    EXPECT_EQ(S.Closed, 1);
    EXPECT_TRUE(Net().FrameQueue.empty());
    HostSends(FramePacket(0, ::Game->Checksum(), {}));
    Tick();  // the new game's first frame, not the stale one
    EXPECT_TRUE(Failures.empty());
}

TEST_F(JoinerTest, StartRecordWithoutASeatOfItsOwnIsRefused) {
    struct Case {
        std::uint8_t local, count;
    };
    // A seat above the count, the neutral owner's number, and each of them one past the edge.
    std::ptrdiff_t refused = 0;
    for (const Case c : {Case{9, 2}, Case{0, 2}, Case{3, 2}, Case{0, 1}, Case{1, 0}, Case{0, 0}}) {
        SCOPED_TRACE(std::to_string(c.local) + " of " + std::to_string(c.count));
        // A running game first: the refused record ends it, as any start record does.
        HostSends(StartRecord("Kleinmond", 2, 2, 5));
        ASSERT_TRUE(PumpUntil([&] { return ::Game != nullptr && In == Framed({ptReady}); }));
        In.clear();
        HostSends(StartRecord("Kleinmond", c.local, c.count, 6));
        ASSERT_TRUE(PumpUntil([&] { return ::Game == nullptr; }));
        PumpFor(50);
        // Each refusal is a packet failure; the same one from one connection is written only
        // the first few times.
        ++refused;
        EXPECT_EQ(std::count(S.Messages.begin(), S.Messages.end(), "Packet-Error"),
                  std::min<std::ptrdiff_t>(refused, TRepeatedLines::Verbatim));
        EXPECT_EQ(::Game, nullptr);
        EXPECT_FALSE(S.WindowOpen);
        EXPECT_TRUE(In.empty());  // no ready: the host goes on waiting for this joiner
    }
    // A record with a seat of its own still starts afterwards.
    HostSends(StartRecord("Kleinmond", 1, 1, 7));
    ASSERT_TRUE(PumpUntil([&] { return ::Game != nullptr; }));
    EXPECT_EQ(::Game->LocalPlayer, 1);
}

TEST_F(JoinerTest, FailedStartShowsTheLobbyAgainUnlessAGameWindowStaysOpen) {
    struct Case {
        const char* what;
        bool inGame;
        Bytes record;
        bool shown;  // and with it, no game window left open
    };
    const Bytes unreadable{ptGameStart, 0, 0};
    const Bytes noMap = StartRecord("Nirgendwo", 2, 2, 3);
    // An unreadable record ends no game; one that names a missing map has ended the game before
    // it fails.
    for (const Case& c : {Case{"unreadable, in the lobby", false, unreadable, true},
                          Case{"missing map, in the lobby", false, noMap, true},
                          Case{"unreadable, during a game", true, unreadable, false},
                          Case{"missing map, during a game", true, noMap, true}}) {
        SCOPED_TRACE(c.what);
        if (c.inGame) StartAnew(5);
        ASSERT_EQ(S.LobbyVisible, !c.inGame);
        const int shown = S.Shown, hidden = S.Hidden;
        HostSends(c.record);
        // Hiding the lobby opens the record's handling, which is over once this returns.
        ASSERT_TRUE(PumpUntil([&] { return S.Hidden == hidden + 1; }));
        EXPECT_EQ(S.Shown - shown, c.shown ? 1 : 0);
        EXPECT_EQ(S.LobbyVisible, c.shown);
        EXPECT_EQ(S.WindowOpen, !c.shown);
    }
}

TEST_F(JoinerTest, StartRecordDuringAFrameWaitStartsOnceThatTickIsOver) {
    HostSends(StartRecord("Kleinmond", 2, 2, 1));
    ASSERT_TRUE(PumpUntil([&] { return ::Game != nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return In.size() == 3; }));  // the first ready
    // The next start arrives while the tick waits for a frame that never comes.
    QTimer::singleShot(50, [&] { HostSends(StartRecord("Kleinmond", 3, 3, 2)); });
    Tick();  // returns without running a frame of the old game
    EXPECT_EQ(S.Windows, 1);
    EXPECT_EQ(In.size(), 3u);  // no heartbeat: no frame ran
    ASSERT_TRUE(PumpUntil([&] { return S.Windows == 2; }));
    EXPECT_EQ(S.Closed, 1);
    EXPECT_EQ(::Game->LocalPlayer, 3);
    EXPECT_EQ(::Game->PlayerCount, 3);
    ASSERT_TRUE(PumpUntil([&] { return In.size() == 6; }));  // the second ready
    HostSends(FramePacket(0, ::Game->Checksum(), {}));
    Tick();
}

TEST(JoinFails, WithNobodyListening) {
    vxtest::TempDir tmp;
    fs::create_directories(tmp.path() / "prog");
    fs::copy(VX_SOURCE_DATA, tmp.path() / "prog" / "Data", fs::copy_options::recursive);
    InitDataFolders((tmp.path() / "prog").string() + "/");
    try {
        TTcpController c("127.0.0.1");
        FAIL() << "joined nobody";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), Translate("joinfailed"));
    }
    DoneDataFolders();
}

// The host takes the connection and ends it at once, inside the joiner's connect wait and before
// that wait has looked at the connection again: joining fails, and no lobby is there to be told.
class ConnectWait : public NetFixture {};

TEST_F(ConnectWait, EndBeforeTheWaitSawTheConnectionFailsTheJoinWithoutALobbyLine) {
    hostiletest::HostileHost host;
    ASSERT_GE(host.Listener, 0);
    bool ended = false;
    QTimer::singleShot(0, [&] {
        if (!host.Accept(vxtest::LimitMs(5000))) return;
        ::shutdown(host.Fd, SHUT_WR);
        // Until the joiner has handled the end and closed its side too.
        ended = PumpUntil([&] {
            std::uint8_t b;
            const ssize_t n = ::recv(host.Fd, &b, 1, MSG_DONTWAIT);
            return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        });
    });
    try {
        Controller = new TTcpController("127.0.0.1");
        ADD_FAILURE() << "joined";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), Translate("joinfailed"));
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(S.Lobbies, 0);
    EXPECT_TRUE(S.Messages.empty()) << S.Messages.front();
}

// A joiner past the host's connection cap: the host closes it at once. The joiner either fails
// to join or shows the interrupted line in its lobby, never a lobby that waits forever.
TEST(JoinRefused, PastTheHostsCapTheJoinerIsTold) {
    vxtest::TempDir tmp;
    fs::create_directories(tmp.path() / "prog");
    fs::copy(VX_SOURCE_DATA, tmp.path() / "prog" / "Data", fs::copy_options::recursive);
    InitDataFolders((tmp.path() / "prog").string() + "/");
    Shell shell;
    TheShell = &shell;
    InstallTestHooks();
    TTcpAdapter host;
    host.Port = TTcpController::GamePort;
    host.Listen();
    std::vector<std::unique_ptr<RawPeer>> held;
    for (std::size_t i = 0; i < TTcpAdapter::MaxClients; ++i) {
        held.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(PumpUntil([&] { return host.GetClientCount() == std::int32_t(i) + 1; }));
    }
    std::string failed;
    std::unique_ptr<TTcpController> joiner;
    try {
        joiner = std::make_unique<TTcpController>("127.0.0.1");
    } catch (const Exception& e) {
        failed = e.what();
    }
    if (joiner) {
        ASSERT_TRUE(PumpUntil([&] { return !shell.Messages.empty(); }));
        EXPECT_EQ(shell.Messages, std::vector<std::string>{Translate("connectioninterrupted")});
        std::printf("refused after the lobby was made\n");
    } else {
        EXPECT_EQ(failed, Translate("joinfailed"));
        EXPECT_TRUE(shell.Messages.empty());
        std::printf("refused while joining\n");
    }
    EXPECT_EQ(host.GetClientCount(), static_cast<std::int32_t>(TTcpAdapter::MaxClients));
    joiner.reset();
    ShellHooks = TShellHooks{};
    TheShell = nullptr;
    DoneDataFolders();
}

}  // namespace
