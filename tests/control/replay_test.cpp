// Recording of executed frames and their playback, against the real game model and files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include "control/engine_gamecontrol.h"
#include "control/replay_start.h"
#include "control/shell_hooks.h"
#include "engine/game/engine_game.h"
#include "foundation/random.h"
#include "platform/core/errors.h"
#include "replay_fixture.h"

using namespace vxcontrol;
namespace fs = std::filesystem;

namespace {

// Reads a signed 32-bit value stored lowest byte first. at() throws std::out_of_range past the
// end, and bytes FF FF FF FF give -1.
std::int32_t Le32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{b.at(at + i)} << (8 * i);
    return static_cast<std::int32_t>(v);
}

void PutLe32(Bytes& b, std::int32_t v) {
    // Appends v lowest byte first, the inverse of Le32.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(std::uint32_t(v) >> (8 * i)));
}

// One frame as found on disk: where it starts, its sequence number, its checksum and its command
// count.
struct Frame {
    std::size_t Offset;
    std::int32_t Seq, Checksum;
    std::uint8_t Count;
};

// Walks a replay file as the format lays it out; fails the test on a cut frame.
std::vector<Frame> Frames(const Bytes& b) {
    std::vector<Frame> out;
    std::size_t at = 0;
    while (at < b.size()) {
        // A frame needs its 9-byte header: 4 bytes of sequence number, 4 of checksum and 1 of
        // count.
        EXPECT_LE(at + 9, b.size()) << "cut header at " << at;
        if (at + 9 > b.size()) break;
        out.push_back({at, Le32(b, at), Le32(b, at + 4), b[at + 8]});
        // Each command takes 23 bytes, so a frame with count 2 spans 9 + 46 = 55 bytes.
        at += 9 + 23 * std::size_t{b[at + 8]};
    }
    // This also fails a last frame whose commands run past the file's end, since at then
    // overshoots the size.
    EXPECT_EQ(at, b.size());
    return out;
}

// A frame header in the layout Frames reads, for files built by hand.
Bytes Header(std::int32_t seq, std::int32_t sum, std::uint8_t count) {
    Bytes b;
    PutLe32(b, seq);
    PutLe32(b, sum);
    b.push_back(count);
    return b;
}

// Returns the what() of any std::exception f throws, or "" when f returns normally.
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class ReplayTest : public ::testing::Test {
protected:
    TDataSandbox Sandbox{VX_SOURCE_DATA};

    // The replay controller on a game started as playback would, reading Bytes as the replay.
    TReplayController& PlayBytes(const Bytes& replay) {
        const fs::path path = Sandbox.Folder() / "hand.vxr";
        WriteAll(path, replay);
        FreeController();
        auto* r = new TReplayController();
        Controller = r;
        // A fixed seed is set before the game is built, so every call starts from the same world.
        // ShortAndCutFiles takes its checksum from one call and plays it in others.
        RandSeed = 7;
        ::Game = new TGame("Kleinmond", 1, 1);
        r->StartGame();
        r->OpenReplay(path.string());
        return *r;
    }

    // Plays the recorded replay through the playback call; returns the tick that failed and
    // its message, or -1 when every frame to the end met its checksum.
    std::pair<int, std::string> PlayBack(const fs::path& path, int ticks) {
        // Releases any earlier controller and game, since playback builds its own from the replay
        // and its start file.
        FreeController();
        StartReplayPlayback(path.string());
        for (int t = 0; t < ticks; ++t) {
            try {
                // A tick whose frame misses its checksum or cannot be read throws, and the tick's
                // index is what the tests compare.
                Tick();
            } catch (const Exception& e) {
                return {t, e.Message()};
            }
        }
        return {-1, ""};
    }
};

TEST_F(ReplayTest, RecordingWritesOneFramePerTickHeaderThenCommandsAndTheStartValues) {
    constexpr int ticks = 40;
    // Two players, 40 ticks and seed 4242. sums[t] is the checksum the recording gave tick t.
    const std::vector<std::int32_t> sums = RecordScriptedGame("Kleinmond", 2, ticks, 4242);
    const Bytes file = ReadAll(Sandbox.ReplayPath());
    const std::vector<Frame> frames = Frames(file);
    ASSERT_EQ(frames.size(), std::size_t{ticks});
    std::size_t commands = 0, empty = 0;
    for (int t = 0; t < ticks; ++t) {
        const Frame& f = frames[t];
        EXPECT_EQ(f.Seq, t);
        EXPECT_EQ(f.Checksum, sums[t]);
        // The scripted commands for tick t, in the order they must appear in its frame.
        const std::vector<TCommand> issued = ScriptedCommands(t, 2);
        ASSERT_EQ(f.Count, issued.size()) << "tick " << t;
        for (std::size_t i = 0; i < issued.size(); ++i) {
            const TCommand::Bytes expected = issued[i].ToBytes();
            // Command i of a frame starts 9 + 23 * i bytes into it.
            EXPECT_EQ(0, std::memcmp(&file[f.Offset + 9 + 23 * i], expected.data(), 23));
        }
        commands += f.Count;
        empty += f.Count == 0;
    }
    // Both frames with commands and frames without must occur, so both layouts are covered.
    EXPECT_GT(commands, 0u);
    EXPECT_GT(empty, 0u);
    // The file holds nothing but headers and commands: 9 bytes per tick plus 23 per command.
    EXPECT_EQ(file.size(), 9 * std::size_t{ticks} + 23 * commands);
    EXPECT_EQ(WindowsCreated(), 1);

    const Bytes side = ReadAll(StartFileOf(Sandbox.ReplayPath().string()));
    const TReplayStartValues v = DecodeStartValues(side.data(), side.size());
    EXPECT_EQ(v.MapName, "Kleinmond");
    EXPECT_EQ(v.PlayerCount, 2);
    EXPECT_EQ(v.LocalPlayer, 1);
    EXPECT_EQ(v.Seed, 4242u);
    // Writing the start file consumes the values that were pending for it.
    EXPECT_FALSE(PendingStartValues().has_value());
}

TEST_F(ReplayTest, PlaybackMeetsEveryChecksumAndEndsWhereTheRecordingEnded) {
    constexpr int ticks = 60;
    const std::vector<std::int32_t> sums = RecordScriptedGame("Kleinmond", 2, ticks, 99);
    // The checksum of the last recorded frame.
    const std::int32_t moves = sums.back();
    // A result of -1 means all 60 ticks met their checksums.
    EXPECT_EQ(PlayBack(Sandbox.ReplayPath(), ticks), std::make_pair(-1, std::string()));
    auto& r = dynamic_cast<TReplayController&>(*Controller);
    // The flag is still false right after the last frame; the end is found only on the ticks that
    // read past it.
    EXPECT_FALSE(r.EndOfReplay);
    EXPECT_EQ(::Game->Checksum(), moves);
    // One window for the recording and one for the playback.
    EXPECT_EQ(WindowsCreated(), 2);
    // Afterwards the game runs on without commands.
    Tick();
    Tick();
    EXPECT_TRUE(r.EndOfReplay);
    EXPECT_FALSE(fs::exists(Sandbox.ReplayPath().string() + ".tmp"));
}

TEST_F(ReplayTest, AChangedByteIsFoundAtTheFrameItAffects) {
    constexpr int ticks = 40;
    RecordScriptedGame("Kleinmond", 2, ticks, 5);
    const Bytes good = ReadAll(Sandbox.ReplayPath());
    const std::vector<Frame> frames = Frames(good);
    FreeController();
    // The first move order after a selection: its target changes where units go.
    std::size_t moveAt = 0;
    int moveTick = -1;
    for (int t = 0; t < ticks && moveTick < 0; ++t)
        for (int i = 0; i < frames[t].Count; ++i) {
            const std::size_t at = frames[t].Offset + 9 + 23 * i;
            // Ticks up to 5 are skipped so the move follows a selection. Byte 0 of a command is
            // compared with its kind.
            if (t > 5 && good[at] == cmdMoveTo) {
                moveAt = at;
                moveTick = t;
                break;
            }
        }
    ASSERT_GE(moveTick, 0);

    struct Case {
        const char* what;
        std::size_t byte;
        int failsAt;  // -1: plays to the end
    };
    // Each case flips bit 0x40 of one byte. In a sequence number playback goes on, in a checksum
    // that frame fails, and in a move target the world drifts so that the next frame's checksum
    // fails.
    const Case cases[] = {
        {"a sequence number is not compared", frames[3].Offset + 1, -1},
        {"a frame's checksum", frames[10].Offset + 5, 10},
        {"a command-less frame's checksum", frames[1].Offset + 4, 1},
        {"a move order's target", moveAt + 14, moveTick + 1},
    };
    // Frame 1 must really have no commands for its case to test what its name says.
    ASSERT_EQ(frames[1].Count, 0);
    for (const Case& c : cases) {
        Bytes changed = good;
        changed[c.byte] ^= 0x40;
        WriteAll(Sandbox.ReplayPath(), changed);
        const auto [tick, message] = PlayBack(Sandbox.ReplayPath(), ticks);
        if (c.failsAt < 0) {
            EXPECT_EQ(tick, -1) << c.what << ": " << message;
        } else {
            EXPECT_EQ(message, "Replay-Fehler") << c.what;
            EXPECT_EQ(tick, c.failsAt) << c.what;
        }
    }
}

TEST_F(ReplayTest, ShortAndCutFiles) {
    // The start world of a one-player game, before any tick: what every frame below meets.
    PlayBytes({});
    const std::int32_t start = ::Game->Checksum();
    // One select-all command for player 1, as its 23 raw bytes.
    const Bytes move = [] {
        TCommand c;
        c.Kind = cmdSelectAll;
        c.Player = 1;
        const TCommand::Bytes b = c.ToBytes();
        return Bytes(b.begin(), b.end());
    }();
    auto concat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Two frames, an empty one and then one with that command, both carrying the start checksum.
    const Bytes two = concat({Header(0, start, 0), Header(1, start, 1), move});

    struct Case {
        const char* what;
        Bytes file;
        int framesPlayed;     // frames executed before the end or the failure
        const char* failure;  // nullptr: reaches the end quietly
    };
    // Eight bytes are one short of a header, so they read as the end. The short-count case
    // declares two commands but holds 23 + 22 bytes, one short of 46, so it fails on reading
    // before any frame counts as played. The count-0 frame carries start + 1 and fails on its
    // checksum.
    const Case cases[] = {
        {"empty file", {}, 0, nullptr},
        {"eight bytes", Bytes(8, 0x11), 0, nullptr},
        {"two whole frames", two, 2, nullptr},
        {"one to eight bytes after the last frame are ignored", concat({two, Bytes(8, 0)}), 2,
         nullptr},
        {"a count promising more commands than the file holds",
         concat({Header(0, start, 2), move, Bytes(22, 0)}), 0, "Stream-Read-Fehler"},
        {"a count-0 frame still has its checksum verified", Header(0, start + 1, 0), 0,
         "Replay-Fehler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TReplayController& r = PlayBytes(c.file);
        int played = 0;
        std::string failure;
        // Five calls go past every file's end, and a frame counts as played only while the end has
        // not been reached.
        for (int t = 0; t < 5; ++t) {
            try {
                r.ExecuteCommands();
            } catch (const Exception& e) {
                failure = e.Message();
                break;
            }
            if (!r.EndOfReplay) ++played;
        }
        EXPECT_EQ(played, c.framesPlayed);
        EXPECT_EQ(failure, c.failure ? c.failure : "");
        // The end is reached exactly when no failure came first.
        EXPECT_EQ(r.EndOfReplay, c.failure == nullptr);
        EXPECT_FALSE(fs::exists(Sandbox.ReplayPath())) << "a replay controller records nothing";
    }
}

TEST_F(ReplayTest, ReplayControllerIgnoresLocalInputAndCreatesNoFile) {
    // One empty frame with checksum 0 is enough, since this test never ticks.
    TReplayController& r = PlayBytes(Header(0, 0, 0));
    EXPECT_EQ(WindowsCreated(), 1);
    const std::int32_t before = ::Game->Checksum();
    TCommand c;
    c.Kind = cmdSelectAll;
    c.Player = 1;
    // Local input is dropped: no selection appears, the world is unchanged, the replay stream does
    // not advance and no file is written.
    r.IssueCommand(c);
    EXPECT_TRUE(::Game->PlayerAt(1).Selection.empty());
    EXPECT_EQ(::Game->Checksum(), before);
    EXPECT_EQ(r.ReplayStream->Position(), 0);
    EXPECT_FALSE(fs::exists(Sandbox.ReplayPath()));
    EXPECT_FALSE(fs::exists(StartFileOf(Sandbox.ReplayPath().string())));
}

TEST_F(ReplayTest, ASecondStartGameLeavesOnlyTheLatestGame) {
    RecordScriptedGame("Kleinmond", 2, 30, 1);
    // The window was closed; the lobby's Start runs a new game on the same controller.
    auto& c = dynamic_cast<TScriptedController&>(*Controller);
    c.NextSeq = 0;
    StartGameWith("Zwillinge", 2, 1, 2);
    // The checksum of the new game's start world, which its frame 0 must carry.
    const std::int32_t first = ::Game->Checksum();
    for (int t = 0; t < 3; ++t) Tick();
    const Bytes file = ReadAll(Sandbox.ReplayPath());
    const std::vector<Frame> frames = Frames(file);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].Checksum, first);
    // Three empty headers of 9 bytes each: the first game's 30 frames are gone from the file.
    EXPECT_EQ(file.size(), 27u);
    const Bytes side = ReadAll(StartFileOf(Sandbox.ReplayPath().string()));
    EXPECT_EQ(DecodeStartValues(side.data(), side.size()).MapName, "Zwillinge");
    // One window for each game started.
    EXPECT_EQ(WindowsCreated(), 2);
}

TEST_F(ReplayTest, ACommandThatRaisesIsNotRecorded) {
    RecordScriptedGame("Kleinmond", 2, 3, 1);
    const auto size = fs::file_size(Sandbox.ReplayPath());
    TCommand bad;
    bad.Kind = cmdSelectAll;
    bad.Player = 9;  // no such player
    // A two-player game has no player 9, so the command raises ERangeError, and the file must not
    // grow by it.
    EXPECT_THROW(Controller->ExecuteCommand(bad), ERangeError);
    EXPECT_EQ(fs::file_size(Sandbox.ReplayPath()), size);
}

TEST_F(ReplayTest, EveryExecutedFrameIsInTheFileWhenTheProgramDies) {
    // The child records and dies without unwinding; what it executed must be on disk.
    EXPECT_EXIT(
        {
            RecordScriptedGame("Kleinmond", 1, 12, 3);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    const std::vector<Frame> frames = Frames(ReadAll(Sandbox.ReplayPath()));
    ASSERT_EQ(frames.size(), 12u);
    // Sequence numbers run from 0 to 11, the last tick the child executed.
    EXPECT_EQ(frames.back().Seq, 11);
}

TEST_F(ReplayTest, StreamFailuresCarryTheirTexts) {
    // The replay file's place is taken by a folder: no file, no window.
    fs::create_directories(Sandbox.ReplayPath());
    FreeController();
    Controller = new TScriptedController();
    const std::string path = Sandbox.ReplayPath().string();
    EXPECT_EQ(MessageOf([] { StartGameWith("Kleinmond", 1, 1, 1); }),
              "Datei " + path + " kann nicht erstellt werden");
    EXPECT_EQ(WindowsCreated(), 0);
    // With no file created, executing commands fails on writing.
    EXPECT_EQ(MessageOf([] { Controller->ExecuteCommands(); }), "Stream-Write-Fehler");
    fs::remove(Sandbox.ReplayPath());

    auto* r = new TReplayController();
    FreeController();
    Controller = r;
    const std::string missing = (Sandbox.Folder() / "none.vxr").string();
    EXPECT_EQ(MessageOf([&] { r->OpenReplay(missing); }),
              "Datei " + missing + " kann nicht geöffnet werden");

    // Every write to /dev/full fails for lack of space, so the stream's own write error shows.
    TFileStream full("/dev/full", TFileStream::TMode::Create);
    EXPECT_EQ(MessageOf([&] { full.WriteBuffer("x", 1); }), "Stream-Write-Fehler");
}

TEST_F(ReplayTest, TheRecordedFileIsHeldAloneWhileRecording) {
    RecordScriptedGame("Kleinmond", 1, 2, 1);
    const std::string path = Sandbox.ReplayPath().string();
    // While recording, the file is held alone: neither a second writer nor a reader can open it.
    EXPECT_THROW(TFileStream(path, TFileStream::TMode::Create), EFCreateError);
    EXPECT_THROW(TFileStream(path, TFileStream::TMode::OpenRead), EFOpenError);
    EXPECT_EQ(Frames(ReadAll(path)).size(), 2u);
    FreeController();
    // Readers share the file once the recording is over.
    TFileStream a(path, TFileStream::TMode::OpenRead);
    TFileStream b(path, TFileStream::TMode::OpenRead);
    // Two frames of a one-player game without commands make 2 * 9 bytes.
    EXPECT_EQ(a.Size(), 18);
}

}  // namespace

namespace {

TEST_F(ReplayTest, AReplayPlaysBackInANewProcess) {
    // Records 25 ticks with seed 31337. The playback program gets the sandbox folder with a
    // trailing slash and the replay path, both quoted, with stderr merged into its output.
    const std::vector<std::int32_t> sums = RecordScriptedGame("Kleinmond", 2, 25, 31337);
    FreeController();
    const std::string command = std::string(VX_PLAYBACK_EXE) + " '" + Sandbox.Folder().string() +
                                "/' '" + Sandbox.ReplayPath().string() + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[512] = {};
    // Only the first line is read, up to 511 characters.
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    // The program must exit with status 0; the line read so far is printed on failure.
    EXPECT_EQ(pclose(p), 0) << line;
    ASSERT_TRUE(got);
    // The first line gives the number of ticks played and the final checksum, which must match the
    // last recorded one.
    EXPECT_EQ(std::string(line), "25 " + std::to_string(sums.back()) + "\n");
}

}  // namespace
