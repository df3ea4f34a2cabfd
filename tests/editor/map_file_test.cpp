// Writing map files so that a failure leaves the old file whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <functional>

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

TEST(WriteFileReplacing, AWritableFileInAnUnwritableFolderIsWrittenInPlace) {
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
    EXPECT_EQ(attempt(file), 0);
    EXPECT_EQ(vxtest::readFile(file), "new map");
    // A file that does not exist yet cannot be made there.
    EXPECT_EQ(attempt(dir.path() / "new.cdm"), 1);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.cdm"});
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
