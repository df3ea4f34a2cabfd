// Writing map files so that a failure leaves the old file whole.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "editor/map_file.h"
#include "platform/core/errors.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/temp_dir.h"

namespace edtest {
namespace {

std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(WriteFileReplacing, ReplacesTheFileWhole) {
    vxtest::TempDir dir;
    const auto file = dir.write("map.cdm", "old");
    cindrel::WriteFileReplacing(file.string(), "new contents");
    EXPECT_EQ(vxtest::readFile(file), "new contents");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.cdm"});
}

TEST(WriteFileReplacing, AWriteFailingPartWayLeavesTheOldFile) {
    vxtest::TempDir dir;
    const auto file = dir.write("map.cdm", "old map");
    // The file size limit makes the write fail after its first bytes, even for root; the map
    // is smaller than a stream buffer, so the failure only shows when the bytes go out.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        cindrel::WriteFileReplacing(file.string(), std::string(1000, 'x'));
    } catch (const EFCreateError& e) {
        message = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(message, "Datei " + file.string() + " kann nicht erstellt werden");
    EXPECT_EQ(vxtest::readFile(file), "old map");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.cdm"});
}

// Runs `write` as a user who may write the file but not its folder; returns its exit code.
int AsUserWithoutFolderRights(const std::filesystem::path& folder,
                              const std::function<bool()>& write) {
    if (geteuid() != 0) {  // an ordinary user: the folder's own rights stop us
        std::filesystem::permissions(
            folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        const bool ok = write();
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        return ok ? 0 : 1;
    }
    // Root may write everywhere: the write runs in a child as "nobody", in a folder of root's.
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                    std::filesystem::perms::others_exec);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        _exit(write() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

TEST(WriteFileReplacing, AFolderThatRefusesTheTemporaryFileRefusesTheSave) {
    vxtest::TempDir dir;
    const auto file = dir.write("map.cdm", "old map");
    std::filesystem::permissions(file, std::filesystem::perms::all);
    const auto attempt = [&](const std::filesystem::path& target) {
        return AsUserWithoutFolderRights(dir.path(), [&] {
            try {
                cindrel::WriteFileReplacing(target.string(), "new map");
                return true;
            } catch (const EFCreateError&) {
                return false;
            }
        });
    };
    // The file may be written, but only in place, which a full disk or a kill would leave cut.
    EXPECT_EQ(attempt(file), 1);
    EXPECT_EQ(vxtest::readFile(file), "old map");
    EXPECT_EQ(attempt(dir.path() / "new.cdm"), 1);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.cdm"});
}

// The editor's own "Speichern unter" (tests/editor/save_run_main.cpp), run as a user who may
// write the map but not its folder: "nobody" when the test runs as root, for whom the folder's
// rights mean nothing, and otherwise the user himself.
class UnwritableFolderSave : public ::testing::Test {
protected:
    static constexpr uid_t kNobody = 65534;

    void SetUp() override {
        source = dir.write("source/large.cdm", LargeMap());
        if (!asRoot_) return;
        std::filesystem::permissions(dir.path(), kOpenFolder);
        // Qt wants a runtime folder of the user's own.
        const auto runtime = dir.mkdir("runtime");
        ASSERT_EQ(chown(runtime.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0) environment_.push_back(*entry);
        environment_.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    }
    void TearDown() override {
        std::error_code ec;  // a folder on a disk that is gone with its mount needs nothing
        for (const auto& folder : closed_) std::filesystem::permissions(folder, kOpenFolder, ec);
    }

    // A map of 5 MB, far more than the full disk below holds; its save takes many pages.
    static std::string LargeMap() {
        std::string map =
            "<Map><Informations><Width>30000</Width><Height>30000</Height>"
            "</Informations><Objects>";
        for (int i = 0; i < 80000; ++i)
            map += "<Nebula X=\"" + std::to_string(i % 30000) + "\" Y=\"" + std::to_string(i / 3) +
                   "\" Radius=\"12\" Type=\"destructive\"/>";
        return map + "</Objects></Map>";
    }

    // Puts the old map into a folder of its own, gives it to the user who saves and closes the
    // folder to him.
    std::filesystem::path PlaceMap(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        const auto map = folder / "m.cdm";
        std::ofstream(map, std::ios::binary) << oldMap;
        if (asRoot_) {
            EXPECT_EQ(chown(map.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
        }
        std::filesystem::permissions(
            folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                        std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                        std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
        closed_.push_back(folder);
        return map;
    }

    // Empty when the map holds the old bytes, else what it holds instead.
    std::string Change(const std::filesystem::path& map) const {
        std::error_code ec;
        if (!std::filesystem::exists(map, ec)) return "the map is gone";
        const std::string now = vxtest::readFile(map);
        if (now == oldMap) return {};
        return "the map holds " + std::to_string(now.size()) + " other bytes, not its " +
               std::to_string(oldMap.size());
    }

    // The save process, writing what it prints into a pipe.
    struct Save {
        pid_t pid = -1;
        int out = -1;
        std::string output;
        int status = 0;
    };

    Save Start(const std::filesystem::path& target) const {
        const std::string exe = VX_EDITOR_SAVE_RUN, from = source.string(), to = target.string();
        char* const argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(from.c_str()),
                              const_cast<char*>(to.c_str()), nullptr};
        std::vector<char*> envp;
        for (const std::string& entry : environment_)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
        Save save;
        save.pid = fork();
        if (save.pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            if (asRoot_ &&
                (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
                _exit(126);
            execve(argv[0], argv, asRoot_ ? envp.data() : environ);
            _exit(127);
        }
        close(fds[1]);
        save.out = fds[0];
        return save;
    }

    // Reads what the save prints until `line` has come, or to its end when `line` is empty, and
    // kills the save the moment `watch` (an inotify descriptor, or -1) reports a write to the
    // map. False when the output ended before the line.
    static bool Read(Save& save, const std::string& line, int watch = -1) {
        for (;;) {
            if (!line.empty() && save.output.find(line + "\n") != std::string::npos) return true;
            pollfd fds[2] = {{save.out, POLLIN, 0}, {watch, POLLIN, 0}};
            if (poll(fds, watch < 0 ? 1 : 2, -1) < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (watch >= 0 && (fds[1].revents & POLLIN)) {
                kill(save.pid, SIGKILL);
                save.output += "(killed as it wrote to the map)\n";
                return false;
            }
            char buffer[4096];
            const ssize_t n = read(save.out, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            save.output.append(buffer, static_cast<size_t>(n));
        }
    }

    // Reads the rest and reaps the process.
    static void Finish(Save& save, int watch = -1) {
        Read(save, "", watch);
        close(save.out);
        while (waitpid(save.pid, &save.status, 0) < 0 && errno == EINTR) {
        }
    }

    static int ExitCode(const Save& save) {
        return WIFEXITED(save.status) ? WEXITSTATUS(save.status) : -1;
    }

    std::string Refusal(const std::filesystem::path& map) const {
        return "saving\nbox: Datei " + map.string() + " kann nicht erstellt werden.\n";
    }

    static constexpr auto kOpenFolder =
        std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
        std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
        std::filesystem::perms::others_exec;
    const bool asRoot_ = geteuid() == 0;
    vxtest::TempDir dir;
    std::filesystem::path source;
    const std::string oldMap = ReadFixture("game_map_saved.cdm");
    std::vector<std::filesystem::path> closed_;
    std::vector<std::string> environment_;  // of the save run as "nobody"
};

TEST_F(UnwritableFolderSave, OnAFullDiskIsRefusedWithTheMapKept) {
    if (!asRoot_) GTEST_SKIP() << "needs root, to mount a small filesystem and fill it";
    if (unshare(CLONE_NEWNS) != 0)
        GTEST_SKIP() << "no mount namespace of its own: unshare: " << std::strerror(errno);
    // The namespace's mounts stay its own, so the disk below is never seen by the machine.
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0)
        << std::strerror(errno);
    const auto disk = dir.mkdir("disk");
    ASSERT_EQ(mount("vantorix-full-disk", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=1m,mode=0755"),
              0)
        << std::strerror(errno);
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};

    const auto map = PlaceMap(disk / "maps");
    // Filled to its last block: the chunk halves at each refusal, down to a single byte.
    {
        const int fd = open((disk / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::string chunk(65536, 'f');
        for (size_t size = chunk.size(); size > 0; size /= 2)
            while (write(fd, chunk.data(), size) > 0) {
            }
        close(fd);
    }
    struct statvfs fs {};
    ASSERT_EQ(statvfs(disk.c_str(), &fs), 0);
    ASSERT_EQ(fs.f_bavail, 0u);

    Save save = Start(map);
    Finish(save);
    EXPECT_EQ(ExitCode(save), 1);
    EXPECT_EQ(save.output, Refusal(map));
    EXPECT_EQ(Change(map), "");
    EXPECT_EQ(Entries(disk / "maps"), std::vector<std::string>{"m.cdm"});
}

TEST_F(UnwritableFolderSave, KilledAtAnyMomentKeepsTheMap) {
    const auto map = PlaceMap(dir.path() / "maps");
    // The first save runs to its end, unless it writes to the map: it is then killed at once,
    // which is the worst moment for a save in place.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0) << std::strerror(errno);
    ASSERT_GE(inotify_add_watch(watch, map.c_str(), IN_MODIFY), 0) << std::strerror(errno);
    Save first = Start(map);
    ASSERT_TRUE(Read(first, "saving", watch)) << first.output;
    const auto begun = std::chrono::steady_clock::now();
    Finish(first, watch);
    const auto length = std::chrono::steady_clock::now() - begun;
    close(watch);
    EXPECT_EQ(ExitCode(first), 1);
    EXPECT_EQ(first.output, Refusal(map));
    EXPECT_EQ(Change(map), "");

    // Then kills at random moments of a save as long as that one.
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(length).count());
    constexpr int kKills = 30;
    int during = 0;
    std::vector<std::string> broken;
    for (int i = 0; i < kKills; ++i) {
        Save save = Start(map);
        ASSERT_TRUE(Read(save, "saving")) << save.output;
        const auto at = std::chrono::microseconds(moment(random));
        std::this_thread::sleep_for(at);
        kill(save.pid, SIGKILL);
        Finish(save);
        if (WIFSIGNALED(save.status) && WTERMSIG(save.status) == SIGKILL) ++during;
        if (const std::string change = Change(map); !change.empty()) {
            broken.push_back("killed " + std::to_string(at.count()) + " us in: " + change);
            std::ofstream(map, std::ios::binary | std::ios::trunc) << oldMap;
        }
    }
    EXPECT_EQ(Entries(dir.path() / "maps"), std::vector<std::string>{"m.cdm"});
    EXPECT_EQ(broken, std::vector<std::string>{});
    std::printf(
        "%d kills at random moments of a save of %lld us, %d before it ended: %zu broke "
        "the map\n",
        kKills,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(length).count()),
        during, broken.size());
}

using SizeTest = EditorTest;

TEST_F(SizeTest, ANewMapIsGivenASizeThatHoldsItsObjects) {
    StartShipped();
    OpenMap(R"(<Map><Objects><Nebula X="350" Y="20" Radius="5"/><Ore X="7" Y="301,5"/>
               <Ore X="-5" Y="1e9"/><Ore X="abc" Y=""/></Objects></Map>)");
    form->DecimalSeparator = ",";
    SaveAs("sized.cdm");
    TXMLItem& info = form->XML.Root().ItemNamed("Informations");
    EXPECT_EQ(info.ItemNamed("Width").Text(), "351");
    EXPECT_EQ(info.ItemNamed("Height").Text(), "302");
}

}  // namespace
}  // namespace edtest
