// Overload from a stranger: a real host and a real joiner play (each a process with the real
// controller, lobby and game window) while a raw connection of the test, not a player, floods
// the host. The honest peers must keep their pace, memory and agreement, and the flooder must be
// the one dropped. Their pace is judged against the same game unattacked, played just before in
// the same run: a machine busy with other work slows both alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "flood_support.h"
#include "tests/support/slowdown.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vxflood;

constexpr int kFrames = 300;     // 15 s of game at the host's pace
constexpr int kFloodAfter = 40;  // frames both peers have run before the flood begins
constexpr long kMaxGrowthKb = 64 * 1024;
// Peers built with AddressSanitizer run several times slower (the lag throttle then paces the
// host) and hold shadow memory: their pace and memory say nothing about the flood, so only
// the outcome is checked there.
#if defined(__SANITIZE_ADDRESS__)
#define VX_FLOOD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_FLOOD_SANITIZED 1
#endif
#endif
#ifdef VX_FLOOD_SANITIZED
constexpr bool kMeasured = false;
#else
constexpr bool kMeasured = true;
#endif

// A flooder that reads what comes back, sending packets of one payload until the host drops it.
void FloodUntilDropped(const Bytes& payload, std::size_t times) {
    Raw bad;
    ASSERT_GE(bad.Fd, 0);
    const std::size_t sent = bad.Flood(Repeat(payload, times), true, 10);
    EXPECT_TRUE(bad.AwaitEnd(vxtest::LimitMs(5000)));
    std::printf("flooder: %zu bytes written before the host dropped it\n", sent);
}

class Flood : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
        KeepSanitizerQuarantineSmall();
        RunAheadOfOtherWork();
    }

    // Plays the game unattacked, then again with Attack, and checks what the honest peers
    // showed under attack against what they showed without it.
    void Play(const std::function<void()>& attack) {
        std::array<Figures, 2> calm{};
        if (kMeasured) calm = Game("calm-", {});
        const std::array<Figures, 2> hit = Game("", attack);
        if (!kMeasured) return;
        const char* names[] = {"host", "joiner"};
        for (std::size_t i = 0; i < 2; ++i) {
            // Three quarters of the host's pace in every second and no wait over a second, as
            // an idle machine shows; where other work slows the game unattacked too, half the
            // pace of its worst second then, and no wait over twice its longest then (and
            // 250 ms for the flood's own cost).
            EXPECT_GE(hit[i].WorstSecond, std::min(15, calm[i].WorstSecond / 2)) << names[i];
            EXPECT_LE(hit[i].LongestWaitMs, std::max(1000.0, 2 * calm[i].LongestWaitMs + 250))
                << names[i];
            EXPECT_LE(hit[i].RssGrowthKb, kMaxGrowthKb) << names[i];
        }
    }

    // Plays a game of kFrames between a host and one joiner in folders named with Prefix, runs
    // Attack (if any) once both have run kFloodAfter frames, checks that they agreed and
    // returns what each showed from there on.
    std::array<Figures, 2> Game(const std::string& prefix, const std::function<void()>& attack) {
        Peer host, joiner;
        host.Dir = MakeProgDir(Tmp.path(), prefix + "host", "Kleinmond");
        joiner.Dir = MakeProgDir(Tmp.path(), prefix + "joiner", "Kleinmond");
        std::array<Figures, 2> figures{};
        host.Pid = Spawn({VX_PEER_EXE, host.Dir.string(), "host", "1", std::to_string(kFrames)});
        EXPECT_GT(host.Pid, 0);
        if (host.Pid <= 0) return figures;
        AwaitHostListening();
        joiner.Pid =
            Spawn({VX_PEER_EXE, joiner.Dir.string(), "join", "127.0.0.1", std::to_string(kFrames)});
        EXPECT_GT(joiner.Pid, 0);
        if (joiner.Pid <= 0) return figures;
        Watch watch({&host, &joiner});
        const bool running = watch.AwaitFrames(kFloodAfter, vxtest::Slowdown * 60);
        const double baseline = watch.NowMs();
        if (running && attack) attack();
        EXPECT_TRUE(running);
        EXPECT_TRUE(WaitAll({&joiner, &host}, std::chrono::seconds(vxtest::Slowdown * 30)).empty());
        watch.Finish();

        for (Peer* p : {&host, &joiner}) {
            EXPECT_TRUE(WIFEXITED(p->Status) && WEXITSTATUS(p->Status) == 0) << p->Dir;
            EXPECT_EQ(p->Result["frames"], std::to_string(kFrames)) << p->Dir;
            EXPECT_EQ(p->Result.count("error"), 0u) << p->Result["error"];
        }
        EXPECT_EQ(joiner.Result["checksum"], host.Result["checksum"]);
        EXPECT_TRUE(ReadAll(ReplayOf(joiner)) == ReadAll(ReplayOf(host)));
        const char* names[] = {"host", "joiner"};
        for (std::size_t i = 0; i < 2; ++i) {
            figures[i] = Measure(watch.Series[i], kFloodAfter, kFrames, baseline);
            std::printf(
                "%s%s: at least %d frames in every second, longest wait %.0f ms, "
                "memory grew by %ld kB\n",
                attack ? "" : "unattacked ", names[i], figures[i].WorstSecond,
                figures[i].LongestWaitMs, figures[i].RssGrowthKb);
        }
        return figures;
    }

    vxtest::TempDir Tmp;
};

TEST_F(Flood, MillionEmptyPacketsDropTheSenderOnly) {
    Play([] { FloodUntilDropped({}, 1000000); });
}

TEST_F(Flood, UnknownKindPacketsDropTheSenderOnly) {
    Play([] { FloodUntilDropped({7}, 300000); });
}

TEST_F(Flood, RelayBurstThatReadsItsEchoDropsTheSenderOnly) {
    Play([] {
        Raw bad;
        ASSERT_GE(bad.Fd, 0);
        // 8 MB in 64 KB packets of a kind that is relayed, as fast as the host takes them.
        const auto t0 = Clock::now();
        const std::size_t sent = bad.Flood(Repeat(Bytes(65533, 0), 128), true, 1);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        EXPECT_TRUE(bad.AwaitEnd(vxtest::LimitMs(5000)));
        std::printf("flooder: %zu bytes written in %.0f ms before the host dropped it\n", sent, ms);
    });
}

TEST_F(Flood, HundredNonReadersAndARelayerDropTheRelayerOnly) {
    Play([] {
        Raw relayer;
        ASSERT_GE(relayer.Fd, 0);
        std::vector<std::unique_ptr<Raw>> idle;
        for (int i = 0; i < 100; ++i) idle.push_back(std::make_unique<Raw>(4096));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int refused = 0;
        for (const auto& r : idle) refused += r->StillOpen() ? 0 : 1;
        const std::size_t sent = relayer.Flood(Repeat(Bytes(65533, 0), 90), false, 10);
        EXPECT_TRUE(relayer.AwaitEnd(vxtest::LimitMs(5000)));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int open = 0;
        for (const auto& r : idle) open += r->StillOpen() ? 1 : 0;
        // The connections the host took stay: only the relayer caused a cost.
        EXPECT_EQ(open, 100 - refused);
        // The host holds 20 connections at most, the joiner's and the relayer's among them.
        EXPECT_GE(refused, 82);
        std::printf("non-readers: %d closed at once, %d held; relayer: %zu bytes written\n",
                    refused, open, sent);
    });
}

}  // namespace
