// A real joiner (its own process, with the real controller, lobby and game window on the test
// display) whose game cannot start because it lacks the host's map, against a host of the test's
// own in this test's network namespace. The joiner must come back to its lobby, say why, and
// stay connected, so that a later start works once the map is there.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostile_host.h"
#include "peer_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace hostiletest;
using namespace vxpeer;

// Bounds for hangs only: each wait ends as soon as its condition holds. A peer's start-up with
// its display and fonts is the longest step, several times longer under a sanitizer.
constexpr auto kLimit = vxtest::LimitSeconds(60);

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Until the peer's lobby, as it wrote it at one moment, satisfies Ready: that lobby, or none once
// the limit has passed.
std::optional<Lobby> AwaitLobby(const Peer& p, const std::function<bool(const Lobby&)>& ready) {
    const auto end = Clock::now() + kLimit;
    for (;;) {
        Lobby l = LobbyOf(p);
        if (ready(l)) return l;
        if (Clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
bool Visible(const Lobby& l) {
    return l.Visible;
}
bool Hidden(const Lobby& l) {
    return !l.Visible;
}
std::function<bool(const Lobby&)> Showing(const std::string& line) {
    return [line](const Lobby& l) {
        return std::find(l.Lines.begin(), l.Lines.end(), line) != l.Lines.end();
    };
}

// Until the peer's log holds the text.
bool AwaitLogged(const Peer& p, const std::string& text) {
    const auto end = Clock::now() + kLimit;
    while (ReadText(p.Dir / "UserFiles" / "log.txt").find(text) == std::string::npos) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string OpenFailure(const Peer& p, const std::string& map) {
    return "Datei " + (p.Dir / "UserFiles" / "Maps" / (map + ".vxm")).string() +
           " kann nicht geöffnet werden";
}

// The ready packets among everything the host has read so far.
int Readies(const HostileHost& host) {
    int n = 0;
    for (std::size_t at = 0; at + 2 <= host.In.size();) {
        const std::size_t l = host.In[at] | (std::size_t{host.In[at + 1]} << 8);
        if (at + 2 + l > host.In.size()) break;
        if (l == 1 && host.In[at + 2] == 3) ++n;
        at += 2 + l;
    }
    return n;
}

// True while the joiner's side of the connection is open: nothing readable, or data rather than
// the end of the stream.
bool StillConnected(const HostileHost& host) {
    pollfd p{host.Fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) == 0) return true;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return false;
    std::uint8_t b;
    return ::recv(host.Fd, &b, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

std::string Shown(const Peer& p) {
    return ReadText(p.Dir / "lobby.txt");
}

Bytes Framed(const Bytes& payload) {
    Bytes b;
    b.reserve(payload.size() + 2);
    AppendFramed(b, payload);
    return b;
}

TEST(StartFailure, AJoinerWithoutTheMapShowsItsLobbyAgainSaysWhyAndStartsLater) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
    vxtest::TempDir tmp;
    HostileHost host;
    ASSERT_GE(host.Listener, 0);
    Peer joiner;
    joiner.Dir = MakeProgDir(tmp.path(), "joiner", "Kleinmond");
    joiner.Pid = Spawn({VX_PEER_EXE, joiner.Dir.string(), "join", "127.0.0.1", "1000000"});
    ASSERT_GT(joiner.Pid, 0);
    struct Reap {
        Peer& p;
        ~Reap() {
            kill(p.Pid, SIGKILL);
            Wait(p, 10);
        }
    } reap{joiner};
    ASSERT_TRUE(host.Accept(vxtest::LimitMs(60000)));
    ASSERT_TRUE(AwaitLobby(joiner, Visible));

    // A map that only the host has: the game cannot start, and the joiner is told why. The lobby
    // is read as it was when the reason appeared: shown again by then.
    ASSERT_TRUE(host.Write(Framed(StartRecord("Zwillinge", 2, 2, 4242))));
    const auto noMap = AwaitLobby(joiner, Showing(OpenFailure(joiner, "Zwillinge")));
    ASSERT_TRUE(noMap) << Shown(joiner);
    EXPECT_EQ(noMap->Lines, (std::vector<std::string>{"Messages", "Packet-Error",
                                                      OpenFailure(joiner, "Zwillinge")}));
    EXPECT_TRUE(noMap->Visible);
    EXPECT_TRUE(StillConnected(host));

    // With the map in place the next start works on the same connection.
    fs::copy_file(VX_DATA_DIR "/Maps/Zwillinge.vxm",
                  joiner.Dir / "Data" / "Maps" / "Zwillinge.vxm");
    ASSERT_TRUE(host.Write(Framed(StartRecord("Zwillinge", 2, 2, 4243))));
    ASSERT_TRUE(host.AwaitPayload({3}, vxtest::LimitMs(60000))) << "no ready";
    EXPECT_TRUE(AwaitLobby(joiner, Hidden));

    // A record too short to read, while the game's tick waits for its frame: it ends no game, so
    // the game goes on and the lobby stays hidden.
    ASSERT_TRUE(AwaitLogged(joiner, "Beginning Frame 0"));
    ASSERT_TRUE(host.Write(Framed({2, 0, 0})));
    const auto unreadable = AwaitLobby(joiner, Showing("Stream-Read-Fehler"));
    ASSERT_TRUE(unreadable) << Shown(joiner);
    EXPECT_FALSE(unreadable->Visible);

    // A start that fails while that tick waits: the game ends, and the lobby is back the same
    // way.
    ASSERT_TRUE(host.Write(Framed(StartRecord("Orionarm", 2, 2, 4244))));
    const auto ended = AwaitLobby(joiner, Showing(OpenFailure(joiner, "Orionarm")));
    ASSERT_TRUE(ended) << Shown(joiner);
    EXPECT_TRUE(ended->Visible);
    EXPECT_TRUE(StillConnected(host));

    // And once more a start that works; no failed start sent a ready before it.
    ASSERT_TRUE(host.Write(Framed(StartRecord("Kleinmond", 2, 2, 4245))));
    ASSERT_TRUE(host.AwaitPayload({3}, vxtest::LimitMs(60000))) << "no ready";
    EXPECT_EQ(Readies(host), 2);
    EXPECT_TRUE(AwaitLobby(joiner, Hidden));
    // Looked at without reaping it, so that the guard's kill still reaches this child and not a
    // process that took its number.
    EXPECT_FALSE(Ended(joiner)) << "the joiner has ended";
}

}  // namespace
