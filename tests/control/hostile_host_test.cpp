// A real joiner (its own process, with the real controller, lobby and game window on the test
// display) against a host of the test's own that floods it with frames, in this test's network
// namespace. The joiner must hold its memory and give the connection up as interrupted.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "hostile_host.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace hostiletest;

fs::path MakeProgDir(const fs::path& root, const std::string& name) {
    const fs::path dir = root / name;
    fs::create_directories(dir);
    fs::copy(VX_DATA_DIR, dir / "Data", fs::copy_options::recursive);
    for (const auto& e : fs::directory_iterator(dir / "Data" / "Maps"))
        if (e.path().stem() != "Kleinmond") fs::remove(e.path());
    return dir;
}

// The joiner stays after its error until the host lets go, so that it can be watched then. In a
// sanitizer build freed blocks stay resident in the allocator's quarantine (256 MB by default),
// which would hide the joiner's own memory behind the sanitizer's: it is kept small there.
pid_t SpawnJoiner(const fs::path& dir) {
    std::vector<std::string> args{VX_PEER_EXE, dir.string(), "join", "127.0.0.1", "1000000"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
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
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()), 0);
    return pid;
}

std::map<std::string, std::string> ResultOf(const fs::path& dir) {
    std::map<std::string, std::string> r;
    std::ifstream in(dir / "result.txt");
    std::string line;
    while (std::getline(in, line)) {
        const auto sp = line.find(' ');
        r[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
    }
    return r;
}

int WaitFor(pid_t pid, int seconds) {
    int status = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the joiner did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

TEST(HostileHost, FloodOfFramesEndsTheGameAsInterruptedWithinBoundedMemory) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
    vxtest::TempDir tmp;
    HostileHost host;
    ASSERT_GE(host.Listener, 0);
    const fs::path dir = MakeProgDir(tmp.path(), "joiner");
    const pid_t joiner = SpawnJoiner(dir);
    ASSERT_TRUE(host.Accept(20000));
    ASSERT_TRUE(host.Write([] {
        Bytes b;
        AppendFramed(b, StartRecord("Kleinmond", 2, 2, 4242));
        return b;
    }()));
    ASSERT_TRUE(host.AwaitPayload({3}, 30000)) << "no ready";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long before = ResidentKiB(joiner);
    ASSERT_GT(before, 0);

    // More empty frames than an honest host is ever ahead, in one write, then 64 MiB of frames
    // of 255 commands each.
    const std::size_t total = 64u << 20;
    Bytes burst;
    for (int i = 0; i < 1500; ++i) AppendFramed(burst, FrameData(i, 0, 0));
    Bytes chunk;
    std::int32_t seq = 1500;
    while (chunk.size() < (1u << 20)) AppendFramed(chunk, FrameData(seq++, 0, 255));
    const auto t0 = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    long peak = before;
    bool alive = host.Write(burst);
    sent += burst.size();
    while (alive && sent < total) {
        alive = host.Write(chunk);
        sent += chunk.size();
        peak = std::max(peak, ResidentKiB(joiner));
    }
    EXPECT_TRUE(alive) << "the joiner's side closed after " << sent << " bytes";
    for (int i = 0; i < 1000 && host.Unsent() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long after = ResidentKiB(joiner);
    peak = std::max(peak, after);
    std::printf(
        "flood of %zu bytes taken in %.2f s; joiner RSS %ld KiB before, %ld at most, %ld "
        "after\n",
        sent, seconds, before, peak, after);
    EXPECT_GT(after, 0) << "the joiner is gone";
    EXPECT_LE(peak - before, 64 * 1024);

    host.Close();
    const int status = WaitFor(joiner, 20);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "status " << status;
    const auto result = ResultOf(dir);
    EXPECT_EQ(result.count("error"), 1u);
    const std::string error = result.count("error") ? result.at("error") : "";
    EXPECT_EQ(error.rfind("Die Verbindung zum Host wurde unterbrochen. (step ExecuteCommands)", 0),
              0u)
        << error;
}

}  // namespace
