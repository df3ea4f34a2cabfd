#pragma once
// Real peers of a game (lockstep_peer processes) run by the network tests: each in a program
// folder of its own with the shipped data, its result.txt and replay read once it has ended.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/slowdown.h"
#include "tests/support/stall.h"

extern char** environ;

namespace vxpeer {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

struct Peer {
    fs::path Dir;
    pid_t Pid = -1;
    int Status = -1;
    std::map<std::string, std::string> Result;
};

// A program folder with the shipped data and one map only, so the lobby offers just that.
inline fs::path MakeProgDir(const fs::path& root, const std::string& name, const std::string& map) {
    const fs::path dir = root / name;
    fs::create_directories(dir);
    fs::copy(VX_DATA_DIR, dir / "Data", fs::copy_options::recursive);
    for (const auto& e : fs::directory_iterator(dir / "Data" / "Maps"))
        if (e.path().stem() != map) fs::remove(e.path());
    return dir;
}

// The process id, or -1 if it could not be started.
inline pid_t Spawn(const std::vector<std::string>& args, char** env = environ) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env) != 0) return -1;
    return pid;
}

// Waits for the peer to end (killing it once the limit has passed) and reads its result file.
// False if it had to be killed.
inline bool Wait(Peer& p, Clock::time_point end) {
    // No process: waitpid and kill would take -1 as "any child" and "every process".
    if (p.Pid <= 0) return false;
    bool ended = true;
    while (waitpid(p.Pid, &p.Status, WNOHANG) != p.Pid) {
        if (Clock::now() > end) {
            kill(p.Pid, SIGKILL);
            waitpid(p.Pid, &p.Status, 0);
            ended = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(p.Dir / "result.txt");
    std::string line;
    while (std::getline(in, line)) {
        const auto sp = line.find(' ');
        p.Result[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
    }
    return ended;
}
inline bool Wait(Peer& p, int seconds) {
    return Wait(p, Clock::now() + std::chrono::seconds(seconds));
}

// Kills the peers of a test that are still running, after a failed check left them behind.
inline void KillLeftOver(const std::vector<pid_t>& pids) {
    int status;
    for (pid_t pid : pids)
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
}

inline Bytes ReadAll(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline fs::path ReplayOf(const Peer& p) {
    return p.Dir / "UserFiles" / "Replays" / "Latest.vxr";
}

// The bytes of those files together; a missing one counts as empty.
inline std::int64_t TotalSize(const std::vector<fs::path>& files) {
    std::int64_t n = 0;
    for (const fs::path& f : files) {
        std::error_code ec;
        const auto size = fs::file_size(f, ec);
        n += ec ? 0 : static_cast<std::int64_t>(size);
    }
    return n;
}

// True once the peer has ended; it stays to be reaped by Wait.
inline bool Ended(const Peer& p) {
    siginfo_t info{};
    return p.Pid > 0 &&
           waitid(P_PID, static_cast<id_t>(p.Pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == p.Pid;
}

// Waits for every peer to end while they get on: the limit counts from the last time a replay
// grew or a peer ended. Those still running after it are killed; they are returned.
inline std::vector<const Peer*> WaitAll(const std::vector<Peer*>& peers,
                                        std::chrono::seconds limit) {
    std::vector<fs::path> replays;
    for (const Peer* p : peers) replays.push_back(ReplayOf(*p));
    vxtest::Stall stall(limit);
    std::vector<Peer*> left = peers;
    std::vector<const Peer*> killed;
    while (!left.empty()) {
        // A peer that ends leaves the list, which counts as progress too.
        const bool within =
            stall.Within(TotalSize(replays) - static_cast<std::int64_t>(left.size()));
        for (auto it = left.begin(); it != left.end();) {
            if (!within || Ended(**it)) {
                if (!Wait(**it, Clock::now())) killed.push_back(*it);  // reaps, or kills
                it = left.erase(it);
            } else {
                ++it;
            }
        }
        if (!left.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return killed;
}

// The peer's lobby as it last wrote it (lobby.txt): whether it was visible, and the lines of its
// Messages at that same moment. Before the lobby exists: hidden, no lines.
struct Lobby {
    bool Visible = false;
    std::vector<std::string> Lines;
};
inline Lobby LobbyOf(const Peer& p) {
    std::ifstream in(p.Dir / "lobby.txt");
    Lobby lobby;
    std::string line;
    if (!std::getline(in, line)) return lobby;
    lobby.Visible = line == "visible";
    while (std::getline(in, line)) lobby.Lines.push_back(line);
    return lobby;
}
inline std::vector<std::string> LobbyLines(const Peer& p) {
    return LobbyOf(p).Lines;
}
// Until the peer's lobby shows a line equal to Text, or the limit passes.
inline bool AwaitLobbyLine(const Peer& p, const std::string& text, Clock::time_point end) {
    for (;;) {
        for (const std::string& line : LobbyLines(p))
            if (line == text) return true;
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The resident memory in KiB of the process whose /proc folder procDir is: 0 once that process
// has ended, even after its number has gone to another process.
inline long ResidentKiBAt(int procDir) {
    const int fd = procDir < 0 ? -1 : ::openat(procDir, "status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    const std::size_t at = text.find("VmRSS:");
    return at == std::string::npos ? 0 : std::atol(text.c_str() + at + 6);
}
// The same of a running child, by its number.
inline long ResidentKiB(pid_t pid) {
    const int dir =
        ::open(("/proc/" + std::to_string(pid)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const long kib = ResidentKiBAt(dir);
    if (dir >= 0) ::close(dir);
    return kib;
}

// True once this namespace has a socket listening on the game port (read from the kernel's
// table, since a probe connection would join the game).
inline bool GamePortListening() {
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string slot, local, remote, state;
            f >> slot >> local >> remote >> state;
            if (state == "0A" && local.size() > 5 && local.ends_with(":17E0")) return true;
        }
    }
    return false;
}
inline void AwaitHostListening() {
    const auto end = Clock::now() + vxtest::LimitSeconds(20);
    while (!GamePortListening() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A raw connection of the test's own to the game port on loopback, retried while the host
// comes up; -1 if none came about.
inline int ConnectToHost(int rcvbuf = 0) {
    int connected = -1;
    const auto end = Clock::now() + vxtest::LimitSeconds(20);
    while (connected < 0 && Clock::now() < end) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (rcvbuf > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(6112);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            connected = fd;
            break;
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int one = 1;
    ::setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return connected;
}

}  // namespace vxpeer
