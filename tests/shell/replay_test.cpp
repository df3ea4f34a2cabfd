// A replay recorded by one game process plays back in a new process through the playback call.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>

#include "tests/support/slowdown.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct ProcessRun {
    int Exit = -1;
    std::string Out;
};

class ReplayRunTest : public ::testing::Test {
protected:
    vxtest::TempDir tmp;
    fs::path prog = tmp.path() / "prog";
    fs::path replay = prog / "UserFiles" / "Replays" / "Latest.vxr";

    void SetUp() override {
        fs::create_directories(prog);
        fs::create_directory_symlink(VX_DATA_DIR, prog / "Data");
    }
    ProcessRun Start(const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(VX_REPLAY_RUN, QStringList{QString::fromStdString(prog.string() + "/")} + args);
        EXPECT_TRUE(p.waitForFinished(vxtest::LimitMs(90000)));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                p.readAllStandardOutput().toStdString()};
    }
    ProcessRun Play(int ticks) {
        return Start({"play", QString::fromStdString(replay.string()), QString::number(ticks)});
    }
    static std::string Field(const std::string& out, const char* name) {
        const auto m =
            QRegularExpression(QString("^%1 (.*)$").arg(name), QRegularExpression::MultilineOption)
                .match(QString::fromStdString(out));
        return m.hasMatch() ? m.captured(1).toStdString() : std::string("<none>");
    }
};

TEST_F(ReplayRunTest, ARecordedGamePlaysBackInANewProcess) {
    constexpr int kTicks = 30;
    const ProcessRun rec = Start({"record", QString::number(kTicks)});
    ASSERT_EQ(rec.Exit, 0) << rec.Out;
    const std::string checksum = Field(rec.Out, "checksum");
    const int commands = std::stoi(Field(rec.Out, "commands"));
    EXPECT_EQ(commands, 4);
    // One header per executed tick (the closing tick may have run one more), then the commands.
    const auto size = fs::file_size(replay);
    EXPECT_TRUE(size == kTicks * 9u + commands * 23u || size == (kTicks + 1) * 9u + commands * 23u)
        << size;

    const ProcessRun play = Play(kTicks);
    EXPECT_EQ(play.Exit, 0) << play.Out;
    EXPECT_EQ(Field(play.Out, "checksum"), checksum);

    // A changed byte in a command's point: the following frame's checksum is not met.
    {
        std::fstream f(replay, std::ios::in | std::ios::out | std::ios::binary);
        std::vector<char> bytes(size);
        f.read(bytes.data(), static_cast<std::streamsize>(size));
        std::size_t pos = 0;
        int frames = 0;
        while (pos + 9 <= bytes.size()) {
            const auto count = static_cast<std::uint8_t>(bytes[pos + 8]);
            pos += 9;
            if (count > 0 && frames > 5) {
                bytes[pos + 16] ^= 0x40;  // a byte of the point's y
                break;
            }
            pos += count * 23u;
            ++frames;
        }
        f.seekp(0);
        f.write(bytes.data(), static_cast<std::streamsize>(size));
    }
    const ProcessRun bad = Play(kTicks);
    EXPECT_EQ(bad.Exit, 1) << bad.Out;
    EXPECT_NE(bad.Out.find("box Replay-Fehler."), std::string::npos) << bad.Out;

    // Without its side file the playback is refused with a message, before any window.
    fs::remove(prog / "UserFiles" / "Replays" / "Latest.vxs");
    const ProcessRun refused = Play(kTicks);
    EXPECT_EQ(refused.Exit, 2) << refused.Out;
    EXPECT_NE(Field(refused.Out, "refused"), "<none>");
}

}  // namespace
