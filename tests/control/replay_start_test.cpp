// The start values beside a replay: playback refuses, with a clear message, a replay that
// cannot play back here, before any game is built.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "control/engine_gamecontrol.h"
#include "control/replay_start.h"
#include "engine/game/engine_game.h"
#include "platform/core/errors.h"
#include "replay_fixture.h"

using namespace vxcontrol;
namespace fs = std::filesystem;

namespace {

class StartFileTest : public ::testing::Test {
protected:
    TDataSandbox Sandbox{VX_SOURCE_DATA};
    fs::path Replay, Side;
    Bytes Good;

    void SetUp() override {
        RecordScriptedGame("Kleinmond", 2, 10, 77);
        FreeController();
        Replay = Sandbox.ReplayPath();
        Side = StartFileOf(Replay.string());
        Good = ReadAll(Side);
    }

    // The message of the refusal, or "" when playback started.
    std::string Refusal() {
        FreeController();
        try {
            StartReplayPlayback(Replay.string());
        } catch (const Exception& e) {
            EXPECT_EQ(::Game, nullptr) << "no game is built for a refused replay";
            return e.Message();
        }
        return "";
    }
};

TEST_F(StartFileTest, TheNameFollowsTheReplays) {
    EXPECT_EQ(StartFileOf("/a/Replays/Latest.vxr"), "/a/Replays/Latest.vxs");
    EXPECT_EQ(StartFileOf("/a/Replays/game.VXR"), "/a/Replays/game.vxs");
    EXPECT_EQ(StartFileOf("/a/Replays/game"), "/a/Replays/game.vxs");
    EXPECT_EQ(Good.size(), 81u + 9u);
    EXPECT_EQ(Refusal(), "");
}

TEST_F(StartFileTest, DamagedOrForeignStartFilesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        const char* says;
    };
    auto set32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "damaged: not a start file"},
        {"header only", [](Bytes& b) { b.resize(6); }, "damaged: wrong size"},
        {"cut", [](Bytes& b) { b.pop_back(); }, "damaged: wrong map name length"},
        {"trailing byte", [](Bytes& b) { b.push_back('x'); }, "damaged: wrong map name length"},
        {"too long", [](Bytes& b) { b.resize(4096, 'x'); }, "damaged: wrong size"},
        {"magic", [](Bytes& b) { b[0] = 'W'; }, "damaged: not a start file"},
        {"format", [](Bytes& b) { b[4] = 2; }, "start-file format 2"},
        {"build", [&](Bytes& b) { set32(b, 6, ReplaySimulationRevision + 1); },
         "another version of the game"},
        {"no players", [](Bytes& b) { b[14] = 0; }, "invalid player count"},
        {"local player outside", [](Bytes& b) { b[15] = 3; }, "invalid local player"},
        {"local player 0", [](Bytes& b) { b[15] = 0; }, "invalid local player"},
        {"map name length 0", [](Bytes& b) { b[80] = 0; }, "wrong map name length"},
        {"an empty map name",
         [](Bytes& b) {
             b.resize(81);
             b[80] = 0;
         },
         "needs the map \"\""},
        {"map name with a folder",
         [](Bytes& b) {
             b.resize(81);
             const std::string n = "..\\Units\\Units";
             b[80] = static_cast<std::uint8_t>(n.size());
             b.insert(b.end(), n.begin(), n.end());
         },
         "invalid map name"},
        {"a map not here",
         [](Bytes& b) {
             b.resize(81);
             b[80] = 3;
             b.insert(b.end(), {'F', 'o', 'o'});
         },
         "needs the map \"Foo\""},
        {"map hash", [](Bytes& b) { b[60] ^= 1; }, "another version of the map \"Kleinmond\""},
        {"unit-type hash", [](Bytes& b) { b[20] ^= 1; }, "other unit types"},
    };
    for (const Case& c : cases) {
        Bytes b = Good;
        c.change(b);
        WriteAll(Side, b);
        const std::string message = Refusal();
        EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
    }
}

TEST_F(StartFileTest, ChangedDataFilesAndAMissingStartFileAreRefused) {
    const fs::path map = Sandbox.Folder() / "Data/Maps/Kleinmond.vxm";
    const Bytes original = ReadAll(map);
    Bytes changed = original;
    changed.push_back('\n');  // same map for the loader, another file
    WriteAll(map, changed);
    EXPECT_NE(Refusal().find("another version of the map"), std::string::npos);
    WriteAll(map, original);

    const fs::path units = Sandbox.Folder() / "Data/Units/Units.vxu";
    const Bytes types = ReadAll(units);
    fs::remove(units);
    EXPECT_NE(Refusal().find("unit types cannot be read"), std::string::npos);
    WriteAll(units, types);
    EXPECT_EQ(Refusal(), "");

    // A pipe in its place is refused, not waited on.
    fs::remove(Side);
    ASSERT_EQ(mkfifo(Side.c_str(), 0600), 0);
    EXPECT_NE(Refusal().find("its start file"), std::string::npos);

    fs::remove(Side);
    const std::string message = Refusal();
    EXPECT_NE(message.find("cannot be played back: its start file"), std::string::npos) << message;
    EXPECT_NE(message.find(Side.string()), std::string::npos);
}

TEST_F(StartFileTest, AGameStartedWithoutStartValuesLeavesNoStaleStartFile) {
    // A recording that nobody gave start values to must not pair with the older game's.
    auto* c = new TScriptedController();
    Controller = c;
    ::Game = new TGame("Kleinmond", 1, 1);
    c->StartGame();
    EXPECT_FALSE(fs::exists(Side));
    FreeController();
    EXPECT_NE(Refusal().find("its start file"), std::string::npos);
}

TEST_F(StartFileTest, HostileOrRandomBytesNeverDecode) {
    // Every cut of a valid file fails cleanly, and a valid file decodes to what was written.
    for (std::size_t n = 0; n < Good.size(); ++n)
        EXPECT_THROW(DecodeStartValues(Good.data(), n), Exception) << n;
    const TReplayStartValues v = DecodeStartValues(Good.data(), Good.size());
    EXPECT_EQ(EncodeStartValues(v), Good);
}

}  // namespace
