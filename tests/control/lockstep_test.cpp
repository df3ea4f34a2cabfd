// Whole network games: a host and joiners, each a process of its own with the real controller,
// lobby and game window on the test display, in this test's network namespace. Their replays
// must agree byte for byte and their games end in the same state.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/game/engine_command.h"
#include "peer_process.h"
#include "tests/support/slowdown.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vxpeer;

int FramesToRun() {
    const char* v = std::getenv("VX_LOCKSTEP_FRAMES");
    return v ? std::atoi(v) : 300;
}

// How long a game may go without progress: the start of its peers with their windows, on a busy
// machine, in this build's pace.
std::chrono::seconds StartSeconds() {
    return std::chrono::seconds(vxtest::Slowdown * 60);
}

// Waits for every peer while the game gets on; fails for each one that had to be killed.
void AwaitEnd(const std::vector<Peer*>& peers) {
    for (const Peer* p : WaitAll(peers, StartSeconds())) ADD_FAILURE() << p->Dir << " did not end";
}

Bytes Replay(const Peer& p) {
    return ReadAll(ReplayOf(p));
}

struct ReplaySummary {
    int Frames = 0;
    std::map<int, int> CommandsByPlayer;
    std::map<int, std::int64_t> LagByPlayer;  // sum of frames between issue and execution
    std::map<int, int> MaxLagByPlayer;
};
ReplaySummary Summarise(const Bytes& r) {
    ReplaySummary s;
    std::size_t at = 0;
    while (at + 9 <= r.size()) {
        const int count = r[at + 8];
        at += 9;
        for (int i = 0; i < count && at + 23 <= r.size(); ++i, at += 23) {
            const TCommand c = TCommand::FromBytes(&r[at]);
            ++s.CommandsByPlayer[c.Player];
            // Every peer's frame count equals the frame's index when it runs.
            s.LagByPlayer[c.Player] += s.Frames - c.Frame;
            s.MaxLagByPlayer[c.Player] = std::max(s.MaxLagByPlayer[c.Player], s.Frames - c.Frame);
        }
        ++s.Frames;
    }
    EXPECT_EQ(at, r.size());
    return s;
}

class Lockstep : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
    }
    // Kleinmond has one start element, so it loads for every game size.
    Peer Host(int joiners, int frames, const std::string& map = "Kleinmond") {
        Map = map;
        Peer p;
        p.Dir = ProgDir("host");
        p.Pid = Spawn(
            {VX_PEER_EXE, p.Dir.string(), "host", std::to_string(joiners), std::to_string(frames)});
        EXPECT_GT(p.Pid, 0);
        return p;
    }
    Peer Joiner(const std::string& name, int frames, int desyncAt = -1) {
        Peer p;
        p.Dir = ProgDir(name);
        std::vector<std::string> args{VX_PEER_EXE, p.Dir.string(), "join", "127.0.0.1",
                                      std::to_string(frames)};
        if (desyncAt >= 0) args.push_back(std::to_string(desyncAt));
        AwaitHostListening();  // a joiner that comes too early fails to join
        p.Pid = Spawn(args);
        EXPECT_GT(p.Pid, 0);
        return p;
    }
    // A program folder whose one map is Map: in its data folder, or, when UserMap is set, only in
    // its user folder under that file name.
    fs::path ProgDir(const std::string& name) {
        if (UserMap.empty()) return MakeProgDir(Tmp.path(), name, Map);
        const fs::path dir = MakeProgDir(Tmp.path(), name, "");
        fs::create_directories(dir / "UserFiles" / "Maps");
        fs::copy_file(fs::path(VX_DATA_DIR) / "Maps" / (Map + ".vxm"),
                      dir / "UserFiles" / "Maps" / UserMap);
        return dir;
    }
    vxtest::TempDir Tmp;
    std::string Map;
    std::string UserMap;
};

TEST_F(Lockstep, HostAndTwoJoinersAgreeFrameByFrame) {
    const int frames = FramesToRun();
    Peer host = Host(2, frames);
    Peer a = Joiner("a", frames), b = Joiner("b", frames);
    AwaitEnd({&a, &b, &host});
    for (Peer* p : {&host, &a, &b}) {
        EXPECT_TRUE(WIFEXITED(p->Status) && WEXITSTATUS(p->Status) == 0) << p->Dir;
        EXPECT_EQ(p->Result["frames"], std::to_string(frames)) << p->Dir;
        EXPECT_EQ(p->Result.count("error"), 0u) << p->Result["error"];
    }
    EXPECT_EQ(a.Result["checksum"], host.Result["checksum"]);
    EXPECT_EQ(b.Result["checksum"], host.Result["checksum"]);
    const Bytes r = Replay(host);
    EXPECT_TRUE(Replay(a) == r);
    EXPECT_TRUE(Replay(b) == r);
    ReplaySummary s = Summarise(r);
    EXPECT_EQ(s.Frames, frames);
    for (int player : {1, 2, 3}) {
        EXPECT_GT(s.CommandsByPlayer[player], 0) << player;
        const double lag = static_cast<double>(s.LagByPlayer[player]) / s.CommandsByPlayer[player];
        std::printf("player %d: %d commands, lag %.2f frames on average, %d at most\n", player,
                    s.CommandsByPlayer[player], lag, s.MaxLagByPlayer[player]);
    }
}

// The map name that the start record and the replay's start file carry, from the start file.
std::string RecordedMapName(const Peer& p) {
    fs::path start = ReplayOf(p);
    const Bytes b = ReadAll(start.replace_extension(".vxs"));
    if (b.size() < 81 || b.size() < 81u + b[80]) return "(no start file)";
    return std::string(b.begin() + 81, b.begin() + 81 + b[80]);
}

TEST_F(Lockstep, AMapWhoseFileNameHoldsADotIsListedAndPlayedUnderThatName) {
    UserMap = "Eins.Teil.vxm";  // only there, so the host's Start takes it from its list
    Peer host = Host(1, 40);
    Peer a = Joiner("a", 40);
    AwaitEnd({&a, &host});
    for (Peer* p : {&host, &a}) {
        EXPECT_EQ(p->Result["frames"], "40") << p->Dir << " " << p->Result["error"];
        EXPECT_EQ(RecordedMapName(*p), "Eins.Teil") << p->Dir;
    }
    EXPECT_EQ(a.Result["checksum"], host.Result["checksum"]);
}

TEST_F(Lockstep, DifferingJoinerStopsAtTheFirstDifferingFrame) {
    Peer host = Host(1, 80);
    Peer a = Joiner("a", 80, 25);
    AwaitEnd({&a, &host});
    EXPECT_EQ(a.Result["error"].rfind("Game asynchron", 0), 0u) << a.Result["error"];
    EXPECT_EQ(a.Result["error"].substr(a.Result["error"].rfind(' ') + 1), "25");
    // Its replay holds the 25 frames before, as the host recorded them.
    const Bytes mine = Replay(a), hosts = Replay(host);
    ASSERT_LE(mine.size(), hosts.size());
    EXPECT_TRUE(std::equal(mine.begin(), mine.end(), hosts.begin()));
    EXPECT_EQ(Summarise(mine).Frames, 25);
}

// A joiner of the tests' own that plays by no rules.
class Hostile {
public:
    Hostile() : Fd(ConnectToHost()) {}
    ~Hostile() {
        if (Fd >= 0) ::close(Fd);
    }
    void Raw(const Bytes& b) {
        ASSERT_EQ(::send(Fd, b.data(), b.size(), MSG_NOSIGNAL), static_cast<ssize_t>(b.size()));
    }
    void Send(const Bytes& payload) {
        Bytes f{static_cast<std::uint8_t>(payload.size() & 0xFF),
                static_cast<std::uint8_t>(payload.size() >> 8)};
        f.insert(f.end(), payload.begin(), payload.end());
        Raw(f);
    }
    // Reads until a start record has come; returns its player number. The limit counts from
    // the last change of what progress shows.
    int AwaitStart(const std::function<std::int64_t()>& progress, std::chrono::seconds limit) {
        Bytes in;
        vxtest::Stall stall(limit);
        while (stall.Within(progress())) {
            pollfd p{Fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            std::uint8_t buf[4096];
            const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
            if (n <= 0) return -1;
            in.insert(in.end(), buf, buf + n);
            std::size_t at = 0;
            while (at + 2 <= in.size()) {
                const std::size_t l = in[at] | (in[at + 1] << 8);
                if (at + 2 + l > in.size()) break;
                if (l == 141 && in[at + 2] == 2) return in[at + 2 + 1 + 136];
                at += 2 + l;
            }
        }
        return -1;
    }
    static Bytes Command(std::uint8_t kind, std::uint8_t player, std::int32_t frame) {
        TCommand c;
        c.Kind = kind;
        c.Player = player;
        c.Frame = frame;
        c.Param1 = 1e30f;  // unused by every kind it sends: the model must ignore it
        c.Param2 = -40;
        c.Param3 = -40;
        Bytes b{0};
        const auto bytes = c.ToBytes();
        b.insert(b.end(), bytes.begin(), bytes.end());
        return b;
    }
    int Fd = -1;
};

TEST_F(Lockstep, HostileJoinerChangesNothingInTheOthersGames) {
    const int frames = 200;
    Peer host = Host(3, frames, "Orionarm");  // four players, one quarter each
    AwaitHostListening();
    Hostile bad;
    ASSERT_GE(bad.Fd, 0);
    bad.Send({3});  // ready before any start
    Peer a = Joiner("a", frames), b = Joiner("b", frames);
    // The other joiners start with their windows and join, one lobby line after another.
    const int me = bad.AwaitStart(
        [&] {
            return TotalSize({host.Dir / "lobby.txt", a.Dir / "lobby.txt", b.Dir / "lobby.txt"});
        },
        StartSeconds());
    ASSERT_GE(me, 2);
    bad.Send({3});
    bad.Send({3});                       // repeated ready
    bad.Send({0xAB, 0xCD, 0xEF, 0x01});  // garbage
    bad.Send({});
    bad.Send({7, 7, 7});
    bad.Send({0, 4, 0, 0});                    // short command
    bad.Send({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // frame data to the host
    bad.Send({2});
    bad.Send(Hostile::Command(cmdSelectAll, 1, 0));  // the host's number
    bad.Send(Hostile::Command(cmdSelectAll, 9, 0));  // nobody's
    bad.Send(Hostile::Command(cmdSelectAll, static_cast<std::uint8_t>(me), 0));
    for (int i = 0; i < 50; ++i)  // a burst of stale orders of its own
        bad.Send(Hostile::Command(cmdMoveTo, static_cast<std::uint8_t>(me), -1000000));
    for (std::uint8_t k = 5; k < 40; ++k)
        bad.Send(Hostile::Command(k, static_cast<std::uint8_t>(me), 0));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    bad.Send(Bytes(65534, 0));  // cannot be relayed: the host drops this connection
    // It has read nothing since the start record; the host must have let it go.
    pollfd p{bad.Fd, POLLIN, 0};
    std::uint8_t sink[65536];
    bool closed = false;
    const auto dropBy = Clock::now() + vxtest::LimitSeconds(20);
    while (!closed && Clock::now() < dropBy)
        if (::poll(&p, 1, 100) > 0) closed = ::recv(bad.Fd, sink, sizeof sink, 0) <= 0;
    EXPECT_TRUE(closed);
    AwaitEnd({&a, &b, &host});
    for (Peer* p : {&host, &a, &b}) {
        EXPECT_EQ(p->Result["frames"], std::to_string(frames)) << p->Dir;
        EXPECT_EQ(p->Result.count("error"), 0u) << p->Result["error"];
    }
    EXPECT_EQ(a.Result["checksum"], host.Result["checksum"]);
    EXPECT_EQ(b.Result["checksum"], host.Result["checksum"]);
    EXPECT_TRUE(Replay(a) == Replay(host));
    EXPECT_TRUE(Replay(b) == Replay(host));
    // Its own orders ran on every peer alike; nobody else's number was taken.
    ReplaySummary s = Summarise(Replay(host));
    EXPECT_GT(s.CommandsByPlayer[me], 50);
    EXPECT_EQ(s.CommandsByPlayer.count(9), 0u);
}

}  // namespace
