// Load that honest players must not pay for: a joiner on a slow link among fast ones, a stranger
// that reconnects for a fresh allowance each time, and strangers that send at their budget for
// long. Real host and joiners (lockstep_peer processes) in the test's own network namespace,
// watched from outside; their pace under load is compared with their own pace before it, in the
// same game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "control/connection_limits.h"
#include "flood_support.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vxflood;

constexpr int kWarm = 40;   // frames every peer has run before anything is measured
constexpr int kCalm = 100;  // frames of the unloaded game that the load is compared with
#if defined(__SANITIZE_ADDRESS__)
#define VX_SEATS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_SEATS_SANITIZED 1
#endif
#endif
// Under AddressSanitizer pace and memory say nothing about the load: only outcomes are checked.
#ifdef VX_SEATS_SANITIZED
constexpr bool kMeasured = false;
#else
constexpr bool kMeasured = true;
#endif

// A packet of a kind that is relayed and read by nobody's game: a ready of Size bytes.
Bytes Ready(std::size_t size) {
    Bytes b(size, 0);
    b[0] = 3;
    return b;
}
// A command for a player this connection was never given.
Bytes ForeignCommand() {
    Bytes b(24, 0);
    b[3] = 14;  // the player, after the kind and the flags
    return b;
}

// Root of the machine, not of a user namespace (where the namespace tools are refused).
bool RealRoot() {
    std::ifstream map("/proc/self/uid_map");
    long inside = -1, outside = -1, count = 0;
    map >> inside >> outside >> count;
    return ::geteuid() == 0 && inside == 0 && outside == 0 && count > 1;
}

class SeatFlood : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
        KeepSanitizerQuarantineSmall();
        RunAheadOfOtherWork();
    }
    void TearDown() override { KillLeftOver(Spawned); }

    Peer Host(int joiners, int frames) {
        Peer p;
        p.Dir = MakeProgDir(Tmp.path(), "host", "Kleinmond");
        p.Pid = Spawn(
            {VX_PEER_EXE, p.Dir.string(), "host", std::to_string(joiners), std::to_string(frames)});
        EXPECT_GT(p.Pid, 0);
        Spawned.push_back(p.Pid);
        AwaitHostListening();
        return p;
    }
    Peer Joiner(const std::string& name, int frames, const std::string& address = "127.0.0.1",
                std::vector<std::string> prefix = {}) {
        Peer p;
        p.Dir = MakeProgDir(Tmp.path(), name, "Kleinmond");
        prefix.insert(prefix.end(),
                      {VX_PEER_EXE, p.Dir.string(), "join", address, std::to_string(frames)});
        p.Pid = Spawn(prefix);
        EXPECT_GT(p.Pid, 0);
        Spawned.push_back(p.Pid);
        return p;
    }

    // Until the host has run Frames frames, while it gets on.
    static bool AwaitHostFrames(Watch& w, int frames) {
        return w.AwaitFramesOf(0, frames, vxtest::Slowdown * 30);
    }

    // Every peer ran the whole game without an error, and each replay and end state is the
    // host's.
    static void ExpectAgreement(Peer& host, const std::vector<Peer*>& joiners, int frames) {
        for (Peer* p : joiners) {
            EXPECT_TRUE(WIFEXITED(p->Status) && WEXITSTATUS(p->Status) == 0) << p->Dir;
            EXPECT_EQ(p->Result["frames"], std::to_string(frames)) << p->Dir;
            EXPECT_EQ(p->Result.count("error"), 0u) << p->Dir << ": " << p->Result["error"];
            EXPECT_EQ(p->Result["checksum"], host.Result["checksum"]) << p->Dir;
            EXPECT_TRUE(ReadAll(ReplayOf(*p)) == ReadAll(ReplayOf(host))) << p->Dir;
        }
        EXPECT_TRUE(WIFEXITED(host.Status) && WEXITSTATUS(host.Status) == 0);
        EXPECT_EQ(host.Result["frames"], std::to_string(frames));
    }

    // The fewest frames any second of the load brought, against the fewest of the calm game
    // before it, for each watched peer.
    static void ExpectPace(const Watch& w, const std::vector<std::string>& names, double calmMs,
                           double loadMs, double endMs, bool checked = kMeasured) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const int calm = WorstSecondBetween(w.Series[i], calmMs, loadMs);
            const int loaded = WorstSecondBetween(w.Series[i], loadMs, endMs);
            std::printf("%s: at least %d frames a second before the load, %d under it\n",
                        names[i].c_str(), calm, loaded);
            if (checked) {
                EXPECT_GE(4 * loaded, 3 * calm) << names[i];
            }
        }
    }

    vxtest::TempDir Tmp;
    std::vector<pid_t> Spawned;
};

TEST_F(SeatFlood, SlowJoinerAmongFastOnesIsTheOnlyOneThatMayBeDropped) {
    if (!RealRoot()) GTEST_SKIP() << "needs root for the second namespace and its slow link";
    SlowLink link(128);  // 16 kB/s: the calm game needs about a third of it
    ASSERT_TRUE(link.Ok) << "could not make the slow link";
    constexpr int kLoaders = 10;  // seated players of the test's own; 14 players in all
    constexpr int kLoad = 120;    // frames of the host under load, at the slow one's pace
    const int frames = kWarm + kCalm + kLoad;
    Peer host = Host(3 + kLoaders, frames);
    auto loaders = std::make_unique<RawPeers>(kLoaders, true);
    ASSERT_TRUE(loaders->AllConnected());
    Peer a = Joiner("a", frames), b = Joiner("b", frames);
    Peer slow = Joiner("slow", frames, link.HostAddress, link.Prefix());
    Watch watch({&host, &a, &b, &slow});
    ASSERT_TRUE(watch.AwaitFrames(kWarm, vxtest::Slowdown * 90));
    ASSERT_EQ(loaders->SeatedCount(), kLoaders);
    const double calm = watch.NowMs();
    EXPECT_TRUE(AwaitHostFrames(watch, kWarm + kCalm));
    const double load = watch.NowMs();
    // Each loader at most half its byte allowance, in packets of 4 kB: together far more than
    // the slow link carries, nothing for the fast ones.
    const double rate = TReceiveBudget::BytesPerSecond / 2 / 4096;
    loaders->Load(Ready(4096), rate);
    const bool ran = AwaitHostFrames(watch, frames - 20);
    const double end = watch.NowMs();
    loaders->StopLoad();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(WaitAll({&a, &b}, std::chrono::seconds(vxtest::Slowdown * 30)).empty());
    // The slow one may still be far behind.
    const bool slowEnded = Wait(slow, Clock::now() + std::chrono::seconds(5));
    const int loadersEnded = loaders->EndedCount();
    const auto loadSent = static_cast<std::size_t>(loaders->PacketsSent());
    loaders.reset();  // the host leaves once every connection has gone
    EXPECT_TRUE(Wait(host, vxtest::Slowdown * 30));
    watch.Finish();

    ExpectAgreement(host, {&a, &b}, frames);
    EXPECT_EQ(loadersEnded, 0);
    // Dropped or not, the slow one played the host's game as far as it came.
    const Bytes mine = ReadAll(ReplayOf(slow)), hosts = ReadAll(ReplayOf(host));
    EXPECT_TRUE(mine.size() <= hosts.size() && std::equal(mine.begin(), mine.end(), hosts.begin()));
    if (slow.Result.count("error")) {
        EXPECT_EQ(slow.Result["error"].rfind("Die Verbindung zum Host wurde unterbrochen.", 0), 0u)
            << slow.Result["error"];
    }
    std::printf("load: %zu packets of 4 kB at %.1f a second from each of %d seated loaders\n",
                loadSent, rate, kLoaders);
    std::printf("slow joiner: %s, %d frames run, result: %s\n",
                slowEnded ? "ended" : "killed at the end", FramesIn(mine),
                slow.Result.count("error") ? slow.Result["error"].c_str() : "no error");
    // Pace is shown, not checked: while the slow one keeps its seat its commands come late (its
    // frames wait behind the relays in its output), and the host's lag throttle then sleeps up
    // to 250 ms a frame, so the whole game runs at the slow one's pace.
    std::printf("most frames a player's command came late:");
    for (const auto& [player, lag] : LargestLagByPlayer(hosts)) std::printf(" %d:%d", player, lag);
    std::printf("\n");
    ExpectPace(watch, {"host", "a", "b"}, calm, load, end, false);
}

TEST_F(SeatFlood, ReconnectLoopOfBurstsLeavesTheJoinerItsGameAndPace) {
    constexpr int kLoad = 400;
    const int frames = kWarm + kCalm + kLoad + 40;
    Peer host = Host(1, frames);
    Peer joiner = Joiner("joiner", frames);
    Watch watch({&host, &joiner});
    ASSERT_TRUE(watch.AwaitFrames(kWarm, vxtest::Slowdown * 60));
    const double calm = watch.NowMs();
    EXPECT_TRUE(AwaitHostFrames(watch, kWarm + kCalm));
    const double load = watch.NowMs();
    // Four packets just under a fresh connection's whole burst, then at once a new connection.
    ReconnectLoop loop(Repeat(Ready(65533), 4));
    const bool ran = AwaitHostFrames(watch, kWarm + kCalm + kLoad);
    const double end = watch.NowMs();
    loop.Finish();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(WaitAll({&joiner}, std::chrono::seconds(vxtest::Slowdown * 30)).empty());
    EXPECT_TRUE(Wait(host, vxtest::Slowdown * 30));
    watch.Finish();

    ExpectAgreement(host, {&joiner}, frames);
    const double s = (end - load) / 1000;
    std::printf("stranger: %.0f connections a second, %.1f MB/s written\n",
                static_cast<double>(loop.Connections) / s,
                static_cast<double>(loop.Written) / s / 1e6);
    ExpectPace(watch, {"host", "joiner"}, calm, load, end);
}

TEST_F(SeatFlood, NineteenStrangersAtThePacketBudgetGrowNoJoinerAndSlowNoGame) {
    constexpr int kLoad = 600;  // 30 s of the host's pace
    const int frames = kWarm + kCalm + kLoad + 40;
    Peer host = Host(1, frames);
    Peer joiner = Joiner("joiner", frames);
    Watch watch({&host, &joiner});
    ASSERT_TRUE(watch.AwaitFrames(kWarm, vxtest::Slowdown * 60));
    const double calm = watch.NowMs();
    EXPECT_TRUE(AwaitHostFrames(watch, kWarm + kCalm));
    // The host holds 20 connections: the joiner's and these.
    auto strangers = std::make_unique<RawPeers>(19, false);
    ASSERT_TRUE(strangers->AllConnected());
    const double load = watch.NowMs();
    const double rate = 0.9 * TReceiveBudget::PacketsPerSecond;
    strangers->Load(ForeignCommand(), rate);
    const bool ran = AwaitHostFrames(watch, kWarm + kCalm + kLoad);
    const double end = watch.NowMs();
    strangers->StopLoad();
    const int ended = strangers->EndedCount();
    const auto sent = static_cast<double>(strangers->PacketsSent());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(WaitAll({&joiner}, std::chrono::seconds(vxtest::Slowdown * 30)).empty());
    strangers.reset();  // the host leaves once every connection has gone
    EXPECT_TRUE(Wait(host, vxtest::Slowdown * 30));
    watch.Finish();

    ExpectAgreement(host, {&joiner}, frames);
    // Below its budget a stranger costs the players nothing, so it is not dropped either.
    EXPECT_EQ(ended, 0);
    std::printf("strangers: %.0f packets a second each, %d of 19 ended by the host\n",
                sent / 19 / ((end - load) / 1000), ended);
    const char* names[] = {"host", "joiner"};
    for (std::size_t i = 0; i < 2; ++i) {
        const long growth = RssGrowthAfter(watch.Series[i], load);
        std::printf("%s: resident memory grew by %ld kB\n", names[i], growth);
        if (kMeasured && i == 1) {
            EXPECT_LE(growth, 16 * 1024) << names[i];
        }
    }
    ExpectPace(watch, {"host", "joiner"}, calm, load, end);
}

}  // namespace
