// A real joiner (its own process, with the real controller, lobby and game window on the test
// display) against a host of the test's own that floods it with frames, in this test's network
// namespace. The joiner must hold its memory and give the connection up as interrupted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "control/engine_network.h"
#include "engine/game/engine_game.h"
#include "engine/game/start_world.h"
#include "foundation/data_folders.h"
#include "foundation/eventlog.h"
#include "foundation/random.h"
#include "hostile_host.h"
#include "peer_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace hostiletest;
using namespace vxpeer;

// What the sanitizer's quarantine may keep of the joiner's freed memory (see SpawnJoiner).
#if defined(__SANITIZE_ADDRESS__)
#define VX_HOSTILE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_HOSTILE_SANITIZED 1
#endif
#endif
#ifdef VX_HOSTILE_SANITIZED
constexpr long kQuarantineKiB = 8 * 1024;
#else
constexpr long kQuarantineKiB = 0;
#endif

// The joiner stays after its error until the host lets go, so that it can be watched then. In a
// sanitizer build freed blocks stay resident in the allocator's quarantine (256 MB by default),
// which would hide the joiner's own memory behind the sanitizer's: it is kept small there.
pid_t SpawnJoiner(const fs::path& dir) {
    std::vector<std::string> vars{"VX_PEER_STAY_AFTER_ERROR=1"};
    std::string asan = "ASAN_OPTIONS=quarantine_size_mb=8";
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        if (var.rfind("ASAN_OPTIONS=", 0) == 0)
            asan = var + ":quarantine_size_mb=8";
        else
            vars.push_back(var);
    }
    vars.push_back(asan);
    std::vector<char*> env;
    for (std::string& v : vars) env.push_back(v.data());
    env.push_back(nullptr);
    const pid_t pid =
        Spawn({VX_PEER_EXE, dir.string(), "join", "127.0.0.1", "1000000"}, env.data());
    EXPECT_GT(pid, 0);
    return pid;
}

// The checksums of the joiner's first frames when no command changes anything: the game it
// plays, run here from the same start record, so that the host's frames are believed.
std::vector<std::int32_t> ChecksumsOfEmptyFrames(const fs::path& progDir, std::uint32_t seed,
                                                 int frames) {
    InitDataFolders(progDir.string() + "/");
    InitEventLog();
    std::vector<std::int32_t> sums;
    {
        RandSeed = seed;
        TGame game("Kleinmond", 2, 2);
        BuildStartWorld(game);
        for (int i = 0; i < frames; ++i) {
            sums.push_back(game.Checksum());
            game.Move();
            game.Dead();
            ++game.FrameCount;
        }
    }
    DoneEventLog();
    DoneDataFolders();
    return sums;
}

TEST(HostileHost, FloodOfFramesEndsTheGameAsInterruptedWithinBoundedMemory) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
    vxtest::TempDir tmp;
    HostileHost host;
    ASSERT_GE(host.Listener, 0);
    Peer joiner;
    joiner.Dir = MakeProgDir(tmp.path(), "joiner", "Kleinmond");
    // Worked out before the game starts: once it has, the joiner waits at most its frame-wait
    // limit for each frame, however slow the machine.
    const std::vector<std::int32_t> sums = ChecksumsOfEmptyFrames(joiner.Dir, 4242, 4000);
    joiner.Pid = SpawnJoiner(joiner.Dir);
    ASSERT_TRUE(host.Accept(vxtest::LimitMs(20000)));
    ASSERT_TRUE(host.Write([] {
        Bytes b;
        AppendFramed(b, StartRecord("Kleinmond", 2, 2, 4242));
        return b;
    }()));
    ASSERT_TRUE(host.AwaitPayload({3}, vxtest::LimitMs(30000))) << "no ready";
    const auto sum = [&](std::int32_t seq) {
        return seq < static_cast<std::int32_t>(sums.size()) ? sums[std::size_t(seq)] : 0;
    };
    // A few frames as an honest host sends them, so that what the joiner's first frames and
    // their drawing take is not counted against the flood.
    constexpr std::int32_t kHonest = 20;
    for (std::int32_t i = 0; i < kHonest; ++i) {
        Bytes b;
        AppendFramed(b, FrameData(i, sum(i), 0));
        ASSERT_TRUE(host.Write(b));
        Bytes heartbeat(24, 0);
        heartbeat[3] = 2;
        std::memcpy(&heartbeat[4], &i, 4);
        ASSERT_TRUE(host.AwaitPayload(heartbeat, vxtest::LimitMs(30000)))
            << "frame " << i << " did not run";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long before = ResidentKiB(joiner.Pid);
    ASSERT_GT(before, 0);

    // Empty frames in one write, then frames of 255 commands each: four times what the joiner
    // may hold, far faster than it runs them. Their checksums are right, so the joiner runs
    // them until its queue is full.
    const std::size_t total = 4 * TTcpController::MaxQueuedFrameBytes;
    Bytes burst;
    for (int i = kHonest; i < 1500; ++i) AppendFramed(burst, FrameData(i, sum(i), 0));
    std::int32_t seq = 1500;
    const auto t0 = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    long peak = before;
    bool alive = host.Write(burst);
    sent += burst.size();
    while (alive && sent < total) {
        Bytes chunk;
        while (chunk.size() < (1u << 20)) {
            AppendFramed(chunk, FrameData(seq, sum(seq), 255));
            ++seq;
        }
        alive = host.Write(chunk);
        sent += chunk.size();
        peak = std::max(peak, ResidentKiB(joiner.Pid));
    }
    EXPECT_TRUE(alive) << "the joiner's side closed after " << sent << " bytes";
    for (int i = 0; i < 1000 && host.Unsent() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long after = ResidentKiB(joiner.Pid);
    peak = std::max(peak, after);
    std::printf(
        "flood of %zu bytes taken in %.2f s; joiner RSS %ld KiB before, %ld at most, %ld "
        "after\n",
        sent, seconds, before, peak, after);
    EXPECT_GT(after, 0) << "the joiner is gone";
    // What the queue may hold, and as much again for the reading and the allocator (and the
    // sanitizer's quarantine).
    EXPECT_LE(peak - before, long{2 * TTcpController::MaxQueuedFrameBytes / 1024} + kQuarantineKiB);

    host.Close();
    if (!Wait(joiner, vxtest::Slowdown * 20)) ADD_FAILURE() << "the joiner did not end";
    const int status = joiner.Status;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "status " << status;
    const auto& result = joiner.Result;
    EXPECT_EQ(result.count("error"), 1u);
    const std::string error = result.count("error") ? result.at("error") : "";
    std::printf("the joiner ended with: %s\n", error.c_str());
    EXPECT_EQ(error.rfind("Die Verbindung zum Host wurde unterbrochen. (step ExecuteCommands)", 0),
              0u)
        << error;
}

}  // namespace
