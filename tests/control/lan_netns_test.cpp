// The server list between two machines: two network namespaces on one link, each with its own
// dbus and avahi daemons. All traffic stays inside the namespaces.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/slowdown.h"

using ::testing::Contains;
using ::testing::ElementsAre;

namespace {

// The process id keeps the name and directory passed to the namespace script apart from those of
// another run of this test at the same time.
const std::string Id = "t" + std::to_string(getpid());
const std::string Dir = "/tmp/vx-lan-" + Id;

// Wraps the string in single quotes so that a path with spaces stays one shell word.
std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

std::string Script(const std::string& args) {
    return Quote(LAN_NETNS_SCRIPT) + " " + args;
}

// Builds the script's exec call for one machine. For example, OnMachine('a', "list") gives the
// quoted script, then "exec t<pid> /tmp/vx-lan-t<pid> a", then the quoted probe and "list".
std::string OnMachine(char m, const std::string& args) {
    return Script("exec " + Id + " " + Dir + " " + m + " " + Quote(LAN_PROBE) + " " + args);
}

struct TRun {
    int Status;
    std::vector<std::string> Lines;
};

// Stderr is dropped and each line loses its newline. Status stays -1 when popen fails, otherwise
// it is pclose's wait status. A line longer than 511 characters arrives in several entries.
TRun RunShell(const std::string& command) {
    TRun r{-1, {}};
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return r;
    char buf[512];
    std::string line;
    while (std::fgets(buf, sizeof buf, p)) {
        line = buf;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        r.Lines.push_back(line);
    }
    r.Status = pclose(p);
    return r;
}

bool Has(const std::vector<std::string>& lines, const std::string& name) {
    return std::find(lines.begin(), lines.end(), name) != lines.end();
}

// The other host shows a second or two after its daemon starts, later on a busy machine: ask
// until it does.
std::vector<std::string> ListUntilSeen(char m, const std::string& args, const std::string& name) {
    // The do-while asks at least once even if the limit has already passed. The last list is
    // returned whether or not the name appeared, so the caller's matcher shows what was listed.
    const auto end = std::chrono::steady_clock::now() + vxtest::LimitSeconds(30);
    std::vector<std::string> lines;
    do {
        lines = RunShell(OnMachine(m, "list " + args)).Lines;
    } while (!Has(lines, name) && std::chrono::steady_clock::now() < end);
    return lines;
}

class LanNetns : public ::testing::Test {
protected:
    // Missing root or tools only record a reason, which turns each test into a skip. A failed
    // bring-up sets up to false, which fails each test in SetUp.
    static void SetUpTestSuite() {
        if (geteuid() != 0) {
            skip = "needs root for network namespaces";
            return;
        }
        if (std::system("command -v avahi-daemon >/dev/null && command -v dbus-daemon >/dev/null "
                        "&& command -v ip >/dev/null") != 0) {
            skip = "needs avahi-daemon, dbus-daemon and ip";
            return;
        }
        up = std::system(Script("up " + Id + " " + Dir + " >/dev/null 2>&1").c_str()) == 0;
    }
    // Runs down even when up failed, so that a half-made setup is removed, and only then deletes
    // the log directory.
    static void TearDownTestSuite() {
        if (skip.empty()) {
            std::system(Script("down " + Id + " " + Dir + " >/dev/null 2>&1").c_str());
            std::system(("rm -rf " + Quote(Dir)).c_str());
        }
    }
    void SetUp() override {
        if (!skip.empty()) GTEST_SKIP() << skip;
        ASSERT_TRUE(up) << "the test machines did not come up; logs under " << Dir;
    }
    static inline std::string skip;
    static inline bool up = false;
};

TEST_F(LanNetns, EachMachineListsTheOther) {
    EXPECT_THAT(ListUntilSeen('a', "", "pc-b.local"), Contains("pc-b.local"));
    EXPECT_THAT(ListUntilSeen('b', "", "pc-a.local"), Contains("pc-a.local"));
}

TEST_F(LanNetns, WithoutClearAppendsAfterTheEntriesThere) {
    // With entries given, the probe does not clear, so the two entries must stay at the front.
    const auto lines = ListUntilSeen('a', "first second", "pc-b.local");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "second");
    EXPECT_TRUE(Has(lines, "pc-b.local"));
    // Each host is listed once per domain, however many services it announces.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "pc-b.local"), 1);
}

TEST_F(LanNetns, AListedNameJoins) {
    const auto lines = ListUntilSeen('a', "", "pc-b.local");
    ASSERT_TRUE(Has(lines, "pc-b.local"));

    // The listener runs on b and stays open. Its first line proves the port is bound before a
    // connects.
    FILE* listener = popen((OnMachine('b', "listen 6112") + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(listener, nullptr);
    char buf[64] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, listener), nullptr);
    EXPECT_STREQ(buf, "listening\n");

    EXPECT_THAT(RunShell(OnMachine('a', "connect pc-b.local 6112")).Lines,
                ElementsAre("connected"));
    // The second line is printed only after accept. A failed read gives an empty string, so the
    // check reports it instead of reading a stale buffer.
    std::string accepted = std::fgets(buf, sizeof buf, listener) ? buf : "";
    EXPECT_EQ(accepted, "accepted\n");
    // Waits for the listener probe to exit.
    pclose(listener);
}

}  // namespace
