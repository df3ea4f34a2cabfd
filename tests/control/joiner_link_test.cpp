// What a real joiner (a lockstep_peer process) makes of its link to a real host when the link
// is not the usual one: it was paused for long while the host started, the host refused it, or
// the host went away while it waited in the lobby. Nothing here measures pace.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "flood_support.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vxflood;

const std::string kJoined = "A player joined the game";
const std::string kInterrupted = "Die Verbindung zum Host wurde unterbrochen.";

int CountLines(const Peer& p, const std::string& text) {
    int n = 0;
    for (const std::string& line : LobbyLines(p)) n += line == text ? 1 : 0;
    return n;
}

class JoinerLink : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
    }
    void TearDown() override { KillLeftOver(Spawned); }

    // A host that starts once Joiners are in (and, given StartFile, once it exists).
    Peer Host(int joiners, int frames, const std::string& startFile = "") {
        Peer p;
        p.Dir = MakeProgDir(Tmp.path(), "host", "Kleinmond");
        if (!startFile.empty()) setenv("VX_PEER_START_FILE", startFile.c_str(), 1);
        p.Pid = Spawn(
            {VX_PEER_EXE, p.Dir.string(), "host", std::to_string(joiners), std::to_string(frames)});
        unsetenv("VX_PEER_START_FILE");
        EXPECT_GT(p.Pid, 0);
        Spawned.push_back(p.Pid);
        AwaitHostListening();
        return p;
    }
    Peer Joiner(const std::string& name, int frames) {
        Peer p;
        p.Dir = MakeProgDir(Tmp.path(), name, "Kleinmond");
        p.Pid = Spawn({VX_PEER_EXE, p.Dir.string(), "join", "127.0.0.1", std::to_string(frames)});
        EXPECT_GT(p.Pid, 0);
        Spawned.push_back(p.Pid);
        return p;
    }
    static Clock::time_point In(int seconds) {
        return Clock::now() + vxtest::LimitSeconds(seconds);
    }

    vxtest::TempDir Tmp;
    std::vector<pid_t> Spawned;
};

TEST_F(JoinerLink, JoinerPausedInTheLobbyWhileTheHostStartsCatchesUpAndAgrees) {
    constexpr int kPaused = 1600;  // 80 s of the host's pace, all queued for the paused joiner
    const int frames = kPaused + 100;
    const std::string go = (Tmp.path() / "go").string();
    Peer host = Host(1, frames, go);
    Peer joiner = Joiner("joiner", frames);
    ASSERT_TRUE(AwaitLobbyLine(host, kJoined, In(30)));
    // As a suspended laptop or a debugger would stop it, before its start record has come.
    ASSERT_EQ(kill(joiner.Pid, SIGSTOP), 0);
    std::ofstream(go).put('\n');
    // The host's start with its window, then its frames: the limit counts from its last one.
    vxtest::Stall stall{vxtest::LimitSeconds(60)};
    int ran = 0;
    while ((ran = FramesIn(ReadAll(ReplayOf(host)))) < kPaused && stall.Within(ran))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(kill(joiner.Pid, SIGCONT), 0);
    EXPECT_GE(ran, kPaused);
    const auto t0 = Clock::now();
    // The joiner catches up frame by frame, its replay growing with each.
    EXPECT_TRUE(WaitAll({&joiner}, vxtest::LimitSeconds(60)).empty());
    EXPECT_TRUE(Wait(host, vxtest::Slowdown * 30));
    std::printf("the joiner ended %.1f s after the pause\n",
                std::chrono::duration<double>(Clock::now() - t0).count());

    EXPECT_TRUE(WIFEXITED(joiner.Status) && WEXITSTATUS(joiner.Status) == 0);
    EXPECT_EQ(joiner.Result.count("error"), 0u) << joiner.Result["error"];
    EXPECT_EQ(joiner.Result["frames"], std::to_string(frames));
    EXPECT_EQ(host.Result["frames"], std::to_string(frames));
    EXPECT_EQ(joiner.Result["checksum"], host.Result["checksum"]);
    EXPECT_TRUE(ReadAll(ReplayOf(joiner)) == ReadAll(ReplayOf(host)));
}

TEST_F(JoinerLink, JoinerRefusedPastTheConnectionCapHearsItInTheLobby) {
    Peer host = Host(99, 100);  // never starts
    RawPeers held(20, false);   // reading what comes, so the host keeps them
    ASSERT_TRUE(held.AllConnected());
    const auto end = In(30);
    while (CountLines(host, kJoined) < 20 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(CountLines(host, kJoined), 20);
    Peer late = Joiner("late", 100);
    // Once in its lobby the joiner reads the line there. Refused before its connect wait saw the
    // connection at all, its join fails instead, with the join failure's box (exit code 1).
    const auto end2 = In(30);
    bool heard = false, ended = false;
    while (!heard && !ended && Clock::now() < end2) {
        heard = AwaitLobbyLine(late, kInterrupted, Clock::now());
        ended = !heard && waitpid(late.Pid, &late.Status, WNOHANG) == late.Pid;
        if (!heard && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(heard || (ended && WIFEXITED(late.Status) && WEXITSTATUS(late.Status) == 1))
        << (ended ? "ended without the line" : "no line in its lobby");
    std::printf("the refused joiner %s\n", heard ? "read the line in its lobby" : "failed to join");
    EXPECT_EQ(CountLines(host, kJoined), 20);  // it never held a place
    EXPECT_EQ(held.EndedCount(), 0);
}

TEST_F(JoinerLink, HostThatQuitsWhileItsJoinerWaitsInTheLobbyIsHeardOf) {
    Peer host = Host(99, 100);
    Peer joiner = Joiner("joiner", 100);
    ASSERT_TRUE(AwaitLobbyLine(host, kJoined, In(30)));
    ASSERT_EQ(kill(host.Pid, SIGTERM), 0);  // its sockets close as the process ends
    EXPECT_TRUE(AwaitLobbyLine(joiner, kInterrupted, In(30)));
}

}  // namespace
