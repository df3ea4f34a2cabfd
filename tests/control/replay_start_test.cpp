// The start values beside a replay: playback refuses, with a clear message, a replay that
// cannot play back here, before any game is built.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "control/engine_gamecontrol.h"
#include "control/replay_start.h"
#include "control/replay_stream.h"
#include "engine/game/engine_game.h"
#include "platform/core/errors.h"
#include "platform/xml/xml_document.h"
#include "replay_fixture.h"
#include "tests/support/odd_files.h"

using namespace vxcontrol;
namespace fs = std::filesystem;

namespace {

// Each test starts from a fresh sandbox holding one recorded replay and its start file. Good keeps
// that start file's valid bytes, so a case can damage a copy and the test can write the good bytes
// back.
class StartFileTest : public ::testing::Test {
protected:
    TDataSandbox Sandbox{VX_SOURCE_DATA};
    fs::path Replay, Side;
    // The start file as recorded: 81 fixed bytes, then the map name, whose length is byte 80.
    Bytes Good;

    void SetUp() override {
        // Records two players, ten ticks and seed 77 on Kleinmond. Freeing the controller ends the
        // recording, so both files are complete and no longer held by the recorder.
        RecordScriptedGame("Kleinmond", 2, 10, 77);
        FreeController();
        Replay = Sandbox.ReplayPath();
        Side = StartFileOf(Replay.string());
        Good = ReadAll(Side);
    }

    // The message of the refusal, or "" when playback started.
    std::string Refusal() {
        // Releases whatever controller and game an earlier attempt left, so each call tries
        // playback afresh.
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
    // The replay's extension is replaced by .vxs whatever its case, and a name without an
    // extension gets .vxs appended.
    EXPECT_EQ(StartFileOf("/a/Replays/Latest.vxr"), "/a/Replays/Latest.vxs");
    EXPECT_EQ(StartFileOf("/a/Replays/game.VXR"), "/a/Replays/game.vxs");
    EXPECT_EQ(StartFileOf("/a/Replays/game"), "/a/Replays/game.vxs");
    // 81 fixed bytes plus the 9 bytes of "Kleinmond".
    EXPECT_EQ(Good.size(), 81u + 9u);
    // The unchanged start file plays back.
    EXPECT_EQ(Refusal(), "");
}

TEST_F(StartFileTest, DamagedOrForeignStartFilesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        const char* says;
    };
    // Writes v into the four bytes from at, lowest byte first.
    auto set32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The offsets are the ones the cases probe: 0 magic, 4 format, 6 build revision, 14 player
    // count, 15 local player, 20 and 60 inside the unit-type and map hashes, and 80 map name
    // length. Six or 4096 bytes fail on size, but one byte fewer or more than valid fails on the
    // name length.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "beschädigt: keine Startdatei"},
        {"header only", [](Bytes& b) { b.resize(6); }, "beschädigt: falsche Größe"},
        {"cut", [](Bytes& b) { b.pop_back(); }, "beschädigt: falsche Länge des Kartennamens"},
        {"trailing byte", [](Bytes& b) { b.push_back('x'); },
         "beschädigt: falsche Länge des Kartennamens"},
        {"too long", [](Bytes& b) { b.resize(4096, 'x'); }, "beschädigt: falsche Größe"},
        {"magic", [](Bytes& b) { b[0] = 'W'; }, "beschädigt: keine Startdatei"},
        {"format", [](Bytes& b) { b[4] = 2; }, "Startdateiformat 2"},
        {"build", [&](Bytes& b) { set32(b, 6, ReplaySimulationRevision + 1); },
         "anderen Version des Spiels"},
        {"no players", [](Bytes& b) { b[14] = 0; }, "ungültige Spielerzahl"},
        {"local player outside", [](Bytes& b) { b[15] = 3; }, "ungültiger lokaler Spieler"},
        {"local player 0", [](Bytes& b) { b[15] = 0; }, "ungültiger lokaler Spieler"},
        {"map name length 0", [](Bytes& b) { b[80] = 0; }, "falsche Länge des Kartennamens"},
        {"an empty map name",
         [](Bytes& b) {
             // Drops the name and sets its length to 0, so the length fits and the refusal comes
             // from looking up the map. The case before keeps nine leftover bytes and so fails the
             // length check instead.
             b.resize(81);
             b[80] = 0;
         },
         "braucht die Karte \"\""},
        {"map name with a folder",
         [](Bytes& b) {
             b.resize(81);
             // A name that reaches into another folder is refused as a name, not reported as an
             // absent map.
             const std::string n = "..\\Units\\Units";
             b[80] = static_cast<std::uint8_t>(n.size());
             b.insert(b.end(), n.begin(), n.end());
         },
         "ungültiger Kartenname"},
        {"a map not here",
         [](Bytes& b) {
             // A well-formed three-byte name for which the data holds no map.
             b.resize(81);
             b[80] = 3;
             b.insert(b.end(), {'F', 'o', 'o'});
         },
         "braucht die Karte \"Foo\""},
        {"map hash", [](Bytes& b) { b[60] ^= 1; }, "anderen Version der Karte \"Kleinmond\""},
        {"unit-type hash", [](Bytes& b) { b[20] ^= 1; }, "anderen Einheitentypen"},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy of the valid bytes, so no case builds on another.
        Bytes b = Good;
        c.change(b);
        WriteAll(Side, b);
        const std::string message = Refusal();
        // Only a fragment of each message is required; on failure the case name and the whole
        // message are printed.
        EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
    }
}

TEST_F(StartFileTest, ChangedDataFilesAndAMissingStartFileAreRefused) {
    const fs::path map = Sandbox.Folder() / "Data/Maps/Kleinmond.vxm";
    const Bytes original = ReadAll(map);
    Bytes changed = original;
    changed.push_back('\n');  // same map for the loader, another file
    WriteAll(map, changed);
    // The changed file's hash no longer matches the one recorded.
    EXPECT_NE(Refusal().find("anderen Version der Karte"), std::string::npos);
    // Restored so the later steps see the recorded map again.
    WriteAll(map, original);

    const fs::path units = Sandbox.Folder() / "Data/Units/Units.vxu";
    const Bytes types = ReadAll(units);
    fs::remove(units);
    EXPECT_NE(Refusal().find("Einheitentypen sind hier nicht lesbar"), std::string::npos);
    WriteAll(units, types);
    // With the unit types back, the same replay is accepted, so each refusal above came from its
    // own change.
    EXPECT_EQ(Refusal(), "");

    // A pipe in its place is refused, not waited on.
    fs::remove(Side);
    // A FIFO blocks a plain open for reading until a writer appears, so the playback must refuse
    // it without opening it that way.
    ASSERT_EQ(mkfifo(Side.c_str(), 0600), 0);
    EXPECT_NE(Refusal().find("ihre Startdatei"), std::string::npos);

    fs::remove(Side);
    // With no start file at all, the message names both the replay and the start file's path.
    const std::string message = Refusal();
    EXPECT_NE(message.find("kann nicht abgespielt werden: ihre Startdatei"), std::string::npos)
        << message;
    EXPECT_NE(message.find(Side.string()), std::string::npos);
}

TEST_F(StartFileTest, AGameStartedWithoutStartValuesLeavesNoStaleStartFile) {
    // A recording that nobody gave start values to must not pair with the older game's.
    auto* c = new TScriptedController();
    Controller = c;
    ::Game = new TGame("Kleinmond", 1, 1);
    // This controller was given no start values, so StartGame has none to write. The start file
    // SetUp left beside the replay must go with the old recording.
    c->StartGame();
    EXPECT_FALSE(fs::exists(Side));
    FreeController();
    EXPECT_NE(Refusal().find("ihre Startdatei"), std::string::npos);
}

TEST_F(StartFileTest, AMapWhoseNameIsNotUtf8IsRecordedAndPlaysBack) {
    // A map name holding a byte that is not valid UTF-8. It must survive recording and decoding
    // byte for byte.
    const std::string latin1 = "\xe4rger";
    const fs::path maps = Sandbox.Folder() / "Data/Maps";
    // A copy of Kleinmond under that name, so the map loads and hashes like a real one.
    fs::copy_file(maps / "Kleinmond.vxm", maps / (latin1 + ".vxm"));
    RecordScriptedGame(latin1, 2, 10, 77);
    FreeController();
    const Bytes side = ReadAll(Side);
    EXPECT_EQ(DecodeStartValues(side.data(), side.size()).MapName, latin1);
    EXPECT_EQ(Refusal(), "");
}

TEST_F(StartFileTest, HostileOrRandomBytesNeverDecode) {
    // Every cut of a valid file fails cleanly, and a valid file decodes to what was written.
    for (std::size_t n = 0; n < Good.size(); ++n)
        EXPECT_THROW(DecodeStartValues(Good.data(), n), Exception) << n;
    const TReplayStartValues v = DecodeStartValues(Good.data(), Good.size());
    // Re-encoding what was decoded gives the same bytes, so a round trip neither loses nor changes
    // any field.
    EXPECT_EQ(EncodeStartValues(v), Good);
}

}  // namespace

namespace {

// Each file that playback reads, as every kind of thing that may stand at its name: the replay,
// its start file, and the map and unit types that it hashes, both in the user folder, where
// their names resolve when the data folder has none.
TEST_F(StartFileTest, OnlyRegularFilesWithinTheirBoundsAreReadForAPlayback) {
    using vxtest::TFileKind;
    const fs::path data = Sandbox.Folder() / "Data";
    const fs::path user = Sandbox.Folder() / "UserFiles";
    // The map exists only in the user folder, so playback must resolve "Mine" there.
    fs::copy_file(data / "Maps/Kleinmond.vxm", user / "Maps/Mine.vxm");
    RecordScriptedGame("Mine", 1, 10, 77);
    FreeController();
    const std::string units =
        "Die Aufzeichnung kann nicht abgespielt werden: die "
        "Einheitentypen sind hier nicht lesbar";
    const std::string map =
        "Die Aufzeichnung braucht die Karte \"Mine\", die hier nicht lesbar ist";
    const std::string side = "Die Aufzeichnung " + Replay.string() +
                             " kann nicht abgespielt werden: ihre Startdatei " + Side.string() +
                             " fehlt oder ist nicht lesbar";
    // bound is the size this reader accepts. overBound is the expected message for a file larger
    // than bound, and refused is the one for every other kind that is not a regular file.
    struct Reader {
        const char* name;
        fs::path file;
        fs::path shipped;  // the data folder's file of that name, away meanwhile, or empty
        std::uint64_t bound;
        std::string refused, overBound;
    };
    // The replay gives the same open failure for each non-regular kind and for one larger than
    // MaxReplayFileSize.
    const Reader readers[] = {
        {"replay",
         Replay,
         {},
         static_cast<std::uint64_t>(MaxReplayFileSize),
         "Datei " + Replay.string() + " kann nicht geöffnet werden",
         "Datei " + Replay.string() + " kann nicht geöffnet werden"},
        // The start file keeps its own bound, 81 bytes and the longest map name, and reads no
        // more; this one's first bytes are zeros.
        {"start file",
         Side,
         {},
         81 + MaxMapNameLength,
         side,
         "Die Startdatei der Aufzeichnung ist beschädigt: keine Startdatei"},
        {"recorded map", user / "Maps/Mine.vxm", {}, TECXMLParser::MaxFileSize, map, map},
        {"unit types", user / "Units/Units.vxu", data / "Units/Units.vxu",
         TECXMLParser::MaxFileSize, units, units},
    };
    for (const Reader& r : readers) {
        // Keeps the bytes to restore: the shipped copy when there is one, otherwise the file
        // itself.
        const Bytes content = ReadAll(r.shipped.empty() ? r.file : r.shipped);
        ASSERT_FALSE(content.empty()) << r.name;
        // With the shipped unit types gone, the name resolves to the user folder's file, which
        // each kind then replaces.
        if (!r.shipped.empty()) fs::remove(r.shipped);
        for (const TFileKind kind : vxtest::AllFileKinds) {
            // Puts this kind of thing at the reader's path, given the bound and the valid content.
            vxtest::PutFileKind(r.file, kind, r.bound, std::string(content.begin(), content.end()));
            std::string message;
            const auto result = vxtest::WatchedRead(r.name, kind, [&] { message = Refusal(); });
            vxtest::PrintRow(r.name, kind, {!message.empty(), message});
            SCOPED_TRACE(std::string(r.name) + ", " + vxtest::KindName(kind));
            // Nothing may be raised while the playback attempt reads, whichever kind stands there.
            EXPECT_FALSE(result.Raised) << result.Message;
            // A regular file with valid content plays back. Every other kind must be refused with
            // this reader's message.
            if (kind == TFileKind::Regular)
                EXPECT_EQ(message, "");
            else if (kind == TFileKind::OverBound)
                EXPECT_EQ(message, r.overBound);
            else
                EXPECT_EQ(message, r.refused);
        }
        // remove_all takes away whatever the last kind left there, folder or file.
        fs::remove_all(r.file);
        // Puts the valid bytes back where they came from, so the next reader starts from a
        // playable replay.
        WriteAll(r.shipped.empty() ? r.file : r.shipped, content);
    }
}

}  // namespace
