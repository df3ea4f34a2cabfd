// The one way both programs open a file by name for reading.
#include "platform/core/read_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "tests/support/odd_files.h"
#include "tests/support/temp_dir.h"

namespace {

using vxtest::TFileKind;

// The byte limit given to every reader in these tests.
constexpr std::uint64_t kBound = 64;
// Eight bytes, so the read of four at offset 6 gets only the last two.
const std::string kContent = "eight by";

// Each test gets its own temporary folder with the path "f" inside it; Opened gives the open-error
// text expected for that path.
class ReadFileTest : public ::testing::Test {
protected:
    vxtest::TempDir dir;
    std::string file = (dir.path() / "f").string();
    std::string Opened() const { return "Datei " + file + " kann nicht geöffnet werden"; }
};

// For each kind of file entry that the test support can make, both readers run under WatchedRead,
// which records whether they raised and with what message. Only a regular file is read. An
// over-bound file makes both readers report the open error, and another kind counts as none for
// OpenIfFile but raises for the required reads.
TEST_F(ReadFileTest, OnlyARegularFileWithinTheBoundIsRead) {
    for (const TFileKind kind : vxtest::AllFileKinds) {
        vxtest::PutFileKind(file, kind, kBound, kContent);
        std::string read;
        const auto whole =
            vxtest::WatchedRead("ReadWholeFile", kind, [&] { read = ReadWholeFile(file, kBound); });
        const auto optional = vxtest::WatchedRead("OpenIfFile", kind, [&] {
            const auto f = TReadFile::OpenIfFile(file, kBound);
            read = f ? f->ReadAll() : "(none)";
        });
        vxtest::PrintRow("ReadWholeFile", kind, whole);
        switch (kind) {
            case TFileKind::Regular:
                EXPECT_FALSE(whole.Raised) << whole.Message;
                EXPECT_FALSE(optional.Raised) << optional.Message;
                EXPECT_EQ(read, kContent);
                break;
            case TFileKind::OverBound:
                EXPECT_EQ(whole.Message, Opened());
                EXPECT_EQ(optional.Message, Opened());
                EXPECT_THROW(TReadFile(file, kBound), EFileTooLarge);
                // The same file opens under a bound one byte larger, so the over-bound file is
                // exactly kBound + 1 bytes.
                EXPECT_EQ(TReadFile(file, kBound + 1).Size(), kBound + 1);
                break;
            default:
                EXPECT_EQ(whole.Message, Opened()) << vxtest::KindName(kind);
                EXPECT_THROW(TReadFile(file, kBound), EFOpenError);
                // An optional file that is not a file counts as none.
                EXPECT_FALSE(optional.Raised) << optional.Message;
                EXPECT_EQ(read, "(none)") << vxtest::KindName(kind);
                break;
        }
    }
    std::filesystem::remove_all(file);
    EXPECT_THROW(ReadWholeFile(file, kBound), EFOpenError);
    // A missing file, and any path beneath it, counts as none for the optional open.
    EXPECT_FALSE(TReadFile::OpenIfFile(file, kBound));
    EXPECT_FALSE(TReadFile::OpenIfFile(file + "/below", kBound));
}

TEST_F(ReadFileTest, TheSizeIsTheOneCheckedAtTheOpen) {
    vxtest::PutFileKind(file, TFileKind::Regular, kBound, kContent);
    const TReadFile f(file, kBound);
    EXPECT_EQ(f.Size(), kContent.size());
    // The descriptor is opened close-on-exec.
    EXPECT_TRUE(::fcntl(f.Fd(), F_GETFD) & FD_CLOEXEC);
    char part[4];
    EXPECT_EQ(f.ReadAt(part, sizeof part, 6), 2u);  // fewer where the file ends
    EXPECT_EQ(std::string(part, 2), "by");

    // Grown past the bound after the open: still only what was checked is read.
    vxtest::PutFileKind(file + ".big", TFileKind::Regular, kBound, "small");
    const TReadFile grown(file + ".big", kBound);
    std::filesystem::resize_file(file + ".big", 4 * kBound);
    // ReadAll reads the size recorded at the open, not the file's current size.
    EXPECT_EQ(grown.ReadAll(), "small");
    // Cut short after the open: the read fails instead of giving part of it.
    std::filesystem::resize_file(file + ".big", 2);
    // A file shorter than the recorded size raises EReadError.
    EXPECT_THROW(grown.ReadAll(), EReadError);
}

TEST_F(ReadFileTest, DenyWriteRefusesAFileHeldForWritingAtOnce) {
    vxtest::PutFileKind(file, TFileKind::Regular, kBound, kContent);
    const int writer = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // An exclusive flock on a write handle stands for a file held for writing.
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    const auto held = vxtest::WatchedRead("DenyWrite", TFileKind::Regular, [&] {
        ReadWholeFile(file, kBound, TReadFile::TShare::DenyWrite);
    });
    EXPECT_EQ(held.Message, Opened());
    EXPECT_EQ(ReadWholeFile(file, kBound), kContent);  // a plain reader does not ask
    ::close(writer);

    // With no writer, one DenyWrite reader does not keep a second DenyWrite reader out.
    const TReadFile first(file, kBound, TReadFile::TShare::DenyWrite);
    EXPECT_EQ(ReadWholeFile(file, kBound, TReadFile::TShare::DenyWrite), kContent);
}

}  // namespace
