/*
 * Tests the event log against a temporary user folder. Each Log call adds a tab-separated,
 * CRLF-ended line to LogLines and writes log.txt whole from that list. So a line that failed to
 * write, a deleted file or a replaced file all end up holding the complete list, and DoneEventLog
 * writes it once more.
 */
#include "foundation/eventlog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/data_folders.h"
#include "platform/core/errors.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class EventLogTest : public ::testing::Test {
protected:
    vxtest::TempDir tmp;
    void SetUp() override {
        // The trailing slash is needed because File() appends the file name directly to this path.
        UserFilesPath = tmp.path().string() + "/";
        CurrentStep.clear();
        InitEventLog();
    }
    void TearDown() override {
        // Shutdown writes the file again, so the folder must exist even after a test has pointed
        // UserFilesPath at a missing one.
        fs::create_directories(UserFilesPath);
        DoneEventLog();
        UserFilesPath.clear();
        CurrentStep.clear();
    }
    std::string File() const { return vxtest::readFile(UserFilesPath + "log.txt"); }
};

TEST_F(EventLogTest, LineFormatToTheByte) {
    // Fields are category, code, CurrentStep and text; an empty step or an empty text still keeps
    // its tab.
    Log("Status", 4, "Beginning Frame 0");
    CurrentStep = "Init";
    Log("Resource", 10, "x");
    Log("Except", 255, "");
    EXPECT_EQ(File(),
              "Status\t4\t\tBeginning Frame 0\r\nResource\t10\tInit\tx\r\nExcept\t255\tInit\t\r\n");
    EXPECT_EQ(LogLines().size(), 3u);
}

TEST_F(EventLogTest, PreviousRunsFileStaysUntilTheFirstWrite) {
    tmp.write("log.txt", "old run\r\n");
    EXPECT_EQ(File(), "old run\r\n");
    Log("Test", 5, "new");
    EXPECT_EQ(File(), "Test\t5\t\tnew\r\n");
}

TEST_F(EventLogTest, RunThatLoggedNothingLeavesAnEmptyFileAtShutDown) {
    tmp.write("log.txt", "old run\r\n");
    DoneEventLog();
    EXPECT_EQ(File(), "");
    // Re-initialised so that TearDown's DoneEventLog closes an open log, as it does in every other
    // test.
    InitEventLog();
}

TEST_F(EventLogTest, FailedLineIsWrittenWithTheNextSuccessfulCall) {
    UserFilesPath = (tmp.path() / "missing").string() + "/";
    EXPECT_THROW(Log("Network", 4, "first"), EFCreateError);
    // The line that failed to write stays in memory, which is why the next successful call writes
    // it ahead of its own.
    EXPECT_EQ(LogLines().size(), 1u);
    fs::create_directories(UserFilesPath);
    Log("Network", 4, "second");
    EXPECT_EQ(File(), "Network\t4\t\tfirst\r\nNetwork\t4\t\tsecond\r\n");
}

TEST_F(EventLogTest, FileRemovedOrReplacedBehindItsBackIsRewrittenWhole) {
    Log("A", 1, "one");
    fs::remove(UserFilesPath + "log.txt");
    Log("A", 1, "two");
    EXPECT_EQ(File(), "A\t1\t\tone\r\nA\t1\t\ttwo\r\n");
    tmp.write("log.txt", "someone else's\r\n");
    Log("A", 1, "three");
    EXPECT_EQ(File(), "A\t1\t\tone\r\nA\t1\t\ttwo\r\nA\t1\t\tthree\r\n");
}

TEST_F(EventLogTest, ShutDownWritesEverythingAgain) {
    Log("A", 1, "one");
    DoneEventLog();
    EXPECT_EQ(File(), "A\t1\t\tone\r\n");
    InitEventLog();
}

}  // namespace
