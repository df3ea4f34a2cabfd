/*
 * Tests loading a game from the map file and the unit-type file, which are found through the data
 * folders. MapLoading writes files into a temporary tree and points InitDataFolders at it. Each
 * TGame is then built from a map name, which reads the unit types, the map size and the map's
 * objects. Failures are caught as Exception and compared by message, and each failure must leave
 * the global fog bitmap unset. ShippedMaps loads the maps from the program folder. It checks their
 * size, nebulae and starts, and checks that the start world built on each map stays inside it for
 * every player count that loads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/game/engine_game.h"
#include "engine/game/engine_unittypes.h"
#include "engine/game/start_world.h"
#include "foundation/data_folders.h"
#include "foundation/random.h"
#include "platform/core/program_folder.h"
#include "platform/xml/xml_document.h"
#include "tests/support/odd_files.h"
#include "tests/support/temp_dir.h"

namespace {

// A unit-type file with one type whose weapon fires a targeting shot. Every load reads this file
// along with the map, so SetUp writes it for each test.
const char* const Units = R"(<Units><Unit Name="A" Radius="0.5" SightRange="4">
  <Engine Speed="0.5" Acc="0.1" DeAcc="0.1" RotSpeed="90"/>
  <Weapon Range="3" CoolDown="5" Freedom="10"><Shot class="targeting"/></Weapon>
</Unit></Units>)";

// Builds a map document from an Informations part and the contents of Objects. CR LF follows the
// declaration.
std::string MapText(const std::string& informations, const std::string& objects) {
    return "<?xml version=\"1.0\"?>\r\n<Map>" + informations + "<Objects>" + objects +
           "</Objects></Map>";
}

// The width is surrounded by CR LF and spaces, so the loader must trim the text before it reads
// 64.
const std::string Size64 =
    "<Informations><Width>\r\n 64 \r\n</Width><Height>48</Height></Informations>";

class MapLoading : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.write("Data/Language/DE.lang", "k=v\r\n");
        tmp.write("Data/Units/Units.vxu", Units);
        // The data folder is the temporary tree's path with a trailing slash, and map and unit
        // names resolve below it.
        InitDataFolders(tmp.path().string() + "/");
    }
    void TearDown() override { DoneDataFolders(); }
    void Map(const std::string& text) const { tmp.write("Data/Maps/t.vxm", text); }
    // Tries to load map t and returns the exception's message, or "no failure" if the load
    // succeeds. A failed load must leave FogBitmap unset, so the partly built game leaves no
    // global behind.
    std::string Failure(std::uint8_t players, std::uint8_t local = 1) const {
        try {
            TGame g("t", players, local);
        } catch (const Exception& e) {
            EXPECT_EQ(FogBitmap, nullptr);
            return e.what();
        }
        return "no failure";
    }
    vxtest::TempDir tmp;
};

TEST_F(MapLoading, ReadsSizeNebulaeAndStartsInAnyLetterCase) {
    Map(MapText(Size64,
                R"(<NEBULA type="1" radius="12.5" x="10" y="20"/>
                   <asteroid X="1"/>
                   <Start Player="2" X="30.5" Y="40"/>
                   <nebula Radius="3" X="50" Y="-4e0"/>
                   <start player="2" x="31" y="41"/>)"));
    // Six RandomReal draws are mapped into 0.15 to 0.85. The checks below show three draws per
    // nebula: draws 0 to 2 are the first nebula's BaseColor and 3 to 5 the second's.
    RandSeed = 77;
    double draws[6];
    for (double& d : draws) d = RandomReal() * 0.7 + 0.15;
    const std::uint32_t after = RandSeed;
    RandSeed = 77;
    TGame g("t", 2, 1);
    // Loading leaves the seed where the six draws left it, so it draws exactly those six.
    EXPECT_EQ(RandSeed, after);
    EXPECT_EQ(g.Width, 64);
    EXPECT_EQ(g.Height, 48);
    EXPECT_EQ(g.SectorsX, 7);
    EXPECT_EQ(FogBitmap->Width(), 64);
    ASSERT_EQ(g.UnitTypes.size(), 1u);
    // Start elements set views rather than creating objects, so only the two nebulae are in the
    // engine.
    ASSERT_EQ(g.Engine->GetCount(), 2);
    auto* a = dynamic_cast<TNebula*>(g.Engine->GetItem(0));
    auto* b = dynamic_cast<TNebula*>(g.Engine->GetItem(1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Radius, 12.5f);
    EXPECT_EQ(a->Y, 20.0f);
    EXPECT_EQ(b->Y, -4.0f);
    EXPECT_EQ(a->Player, 0);
    EXPECT_EQ(a->BaseColor[2], static_cast<float>(draws[2]));
    EXPECT_EQ(b->BaseColor[0], static_cast<float>(draws[3]));
    EXPECT_EQ(b->ColorVariation, 0.3f);
    // Both start elements name player 2, and the second one read, at 31,41, is the one that
    // remains.
    EXPECT_EQ(g.Players[2]->ViewX, 31);  // the later start element wins
    EXPECT_EQ(g.Players[2]->ViewY, 41);
    // Player 1 has no start element, so its view stays at 0.
    EXPECT_EQ(g.Players[1]->ViewX, 0);
}

TEST_F(MapLoading, MapWithoutObjectsHasNoNebulae) {
    Map("<Map><Informations><Width>20</Width><Height>20</Height></Informations></Map>");
    TGame g("t", 1, 1);
    EXPECT_EQ(g.Engine->GetCount(), 0);
    EXPECT_EQ(g.LocalPlayerState->ViewX, 0);
}

TEST_F(MapLoading, FailuresCarryTheirMessages) {
    // Four starts for players 1 to 4. The two-player case below fails on the one for player 3, and
    // the message lists its attributes, each followed by CR LF.
    const std::string starts = R"(<Start Player="1" X="1" Y="1"/><Start Player="2" X="1" Y="1"/>
        <Start Player="3" X="5" Y="6"/><Start Player="4" X="1" Y="1"/>)";
    struct Case {
        std::string map;
        int players, local;
        std::string message;
    };
    // In order: a start beyond the player count, a start for player 0, more than 15 players, a
    // missing size, a width that is not an integer, a radius that is not a number, a missing Y, an
    // overflowing radius, a local player beyond the count, a width beyond the range, a zero size
    // and a negative size, and a total area too large. Width 40000 fails the range check, while
    // 30000 x 30000 passes it but fails as too large.
    const Case cases[] = {
        {MapText(Size64, starts), 2, 1,
         "Invalid player for <start> Player=\"3\"\r\nX=\"5\"\r\nY=\"6\"\r\n"},
        // Built nebulae are freed with the partial game.
        {MapText(Size64, R"(<Nebula Radius="2" X="1" Y="1"/><start Player="0" X="1" Y="1"/>)"), 2,
         1, "Invalid player for <start> Player=\"0\"\r\nX=\"1\"\r\nY=\"1\"\r\n"},
        {MapText(Size64, starts), 16, 1, "Mehr als 15 Spieler"},
        {MapText("", ""), 1, 1, "'' ist kein gültiger Integerwert"},
        {MapText("<Informations><Width>6.5</Width></Informations>", ""), 1, 1,
         "'6.5' ist kein gültiger Integerwert"},
        {MapText(Size64, R"(<Nebula Radius="big" X="1" Y="1"/>)"), 1, 1,
         "'big' ist kein gültiger Gleitkommawert"},
        {MapText(Size64, R"(<Nebula Radius="2" X="1"/>)"), 1, 1,
         "'' ist kein gültiger Gleitkommawert"},
        {MapText(Size64, R"(<Nebula Radius="1e999" X="1" Y="1"/>)"), 1, 1,
         "'1e999' ist kein gültiger Gleitkommawert"},
        {MapText(Size64, ""), 2, 3, "Fehler bei Bereichsprüfung"},
        {MapText("<Informations><Width>40000</Width><Height>5</Height></Informations>", ""), 1, 1,
         "Fehler bei Bereichsprüfung"},
        {MapText("<Informations><Width>0</Width><Height>5</Height></Informations>", ""), 1, 1,
         "Invalid map size 0 x 5"},
        {MapText("<Informations><Width>-8</Width><Height>5</Height></Informations>", ""), 1, 1,
         "Invalid map size -8 x 5"},
        {MapText("<Informations><Width>30000</Width><Height>30000</Height></Informations>", ""), 4,
         1, "Map too large: 30000 x 30000"},
    };
    // Each case rewrites the same map file before it loads, and the map's text is printed on a
    // mismatch.
    for (const Case& c : cases) {
        Map(c.map);
        EXPECT_EQ(Failure(static_cast<std::uint8_t>(c.players), static_cast<std::uint8_t>(c.local)),
                  c.message)
            << c.map;
    }
}

TEST_F(MapLoading, FilesAreReadBeforeThePlayerCountIsChecked) {
    // No map exists yet, so 16 players fail on the file that cannot be opened rather than on the
    // count. After that, a bad shot class fails in the unit types, which shows that both files are
    // read before the count is checked.
    EXPECT_EQ(Failure(16),
              "Datei " + ResolveDataFile("maps\\t.vxm") + " kann nicht geöffnet werden");
    tmp.write("Data/Units/Units.vxu", R"(<Units><Unit Radius="1" SightRange="1">
        <Engine Speed="1" Acc="1" DeAcc="1" RotSpeed="1"/>
        <Weapon Range="1" CoolDown="1" Freedom="1"><Shot class="beam"/></Weapon></Unit></Units>)");
    Map(MapText(Size64, ""));
    EXPECT_EQ(Failure(16), "Unknown Shotclass: beam");
}

// The shipped maps, from the program folder's Data.
// The map and the unit types in the user folder, where their names resolve when the data folder
// has none, as every kind of thing that may stand there.
TEST_F(MapLoading, OnlyRegularFilesWithinTheBoundAreRead) {
    using vxtest::TFileKind;
    // A map with one start, plus the unit types read back from the data folder. These are the two
    // contents placed as every kind of file in turn.
    const std::string map = MapText(Size64, R"(<Start Player="1" X="1" Y="1"/>)");
    const std::string units = vxtest::readFile(tmp.path() / "Data/Units/Units.vxu");
    struct Reader {
        const char* name;
        const char* file;  // below the user folder
        const std::string& content;
    };
    const Reader readers[] = {{"map", "Maps/t.vxm", map}, {"unit types", "Units/Units.vxu", units}};
    Map(map);  // the other file of each reader is this one in the data folder
    for (const Reader& r : readers) {
        // With the data folder's copy removed, the load must read own, the file in the user
        // folder.
        std::filesystem::remove(tmp.path() / "Data" / r.file);
        const std::filesystem::path own = tmp.path() / "UserFiles" / r.file;
        const std::string path = own.string();
        for (const TFileKind kind : vxtest::AllFileKinds) {
            vxtest::PutFileKind(own, kind, TECXMLParser::MaxFileSize, r.content);
            // Loads a one-player game while the read is watched. result records whether an
            // exception was raised and its message.
            const auto result = vxtest::WatchedRead(r.name, kind, [&] { TGame g("t", 1, 1); });
            vxtest::PrintRow(r.name, kind, result);
            SCOPED_TRACE(std::string(r.name) + ", " + vxtest::KindName(kind));
            // Only a regular file within the bound loads. A file over the bound gets the parser's
            // size message, and every other kind is reported as a file that cannot be opened.
            if (kind == TFileKind::Regular)
                EXPECT_FALSE(result.Raised) << result.Message;
            else if (kind == TFileKind::OverBound)
                EXPECT_EQ(result.Message, "XML-Fehler in " + path + ": größer als 8 MiB");
            else
                EXPECT_EQ(result.Message, "Datei " + path + " kann nicht geöffnet werden");
        }
        // Puts the file back in the data folder so that the next reader finds it where SetUp
        // placed it.
        std::filesystem::remove_all(own);
        tmp.write("Data/" + std::string(r.file), r.content);
    }
}

class ShippedMaps : public ::testing::Test {
protected:
    void SetUp() override { InitDataFolders(ProgramFolder()); }
    void TearDown() override { DoneDataFolders(); }
};

TEST_F(ShippedMaps, FourPlayerMapHoldsTheStartWorld) {
    // The map must load for 4 and for 15 players. Each of players 1 to 4 has a start that sets a
    // positive view.
    for (std::uint8_t players : {4, 15}) {
        RandSeed = 1;
        TGame g("Orionarm", players, 1);
        EXPECT_GE(g.Width, 269);
        EXPECT_GE(g.Height, 269);
        const int nebulae = g.Engine->GetCount();
        EXPECT_GE(nebulae, 4);
        for (int i = 0; i < nebulae; ++i) {
            auto* n = dynamic_cast<TNebula*>(g.Engine->GetItem(i));
            ASSERT_NE(n, nullptr);
            EXPECT_GE(n->Radius, 3);
            EXPECT_LE(n->Radius, 60);
        }
        for (int p = 1; p <= 4; ++p) EXPECT_GT(g.Players[p]->ViewX, 0);
        BuildStartWorld(g);
        // The start world adds 200 units per player and two moons after the nebulae. For 4 players
        // that is 802 new objects.
        EXPECT_EQ(g.Engine->GetCount(), nebulae + players * 200 + 2);
        g.Move();
        g.Dead();
        // After one tick, every object of the start world still lies below the map's width and
        // height.
        for (int i = nebulae; i < g.Engine->GetCount(); ++i) {
            auto* s = g.Engine->GetItem(i);
            EXPECT_LT(s->X, g.Width);
            EXPECT_LT(s->Y, g.Height);
        }
    }
    // With only two players the map does not load.
    EXPECT_THROW(TGame("Orionarm", 2, 1), Exception);
}

TEST_F(ShippedMaps, SmallMapForOnePlayer) {
    TGame g("Kleinmond", 1, 1);
    EXPECT_GT(g.Engine->GetCount(), 0);
    EXPECT_EQ(g.Players[1]->ViewX, 60);
}

TEST_F(ShippedMaps, TwoPlayerMapLoadsFromTwoPlayers) {
    // One player fails and two players load. Player 2 starts with view X 210.
    EXPECT_THROW(TGame("Zwillinge", 1, 1), Exception);
    TGame g("Zwillinge", 2, 1);
    EXPECT_EQ(g.Players[2]->ViewX, 210);
}

// Every shipped map, for every player count it loads for: the whole start world lies inside the
// map, off its last row and column, where the game would pile up units that stray beyond.
TEST_F(ShippedMaps, EveryMapHoldsTheStartWorldForEveryPlayerCountItLoadsFor) {
    for (const char* map : {"Kleinmond", "Zwillinge", "Orionarm"}) {
        int loads = 0;
        for (int players = 1; players <= 15; ++players) {
            SCOPED_TRACE(std::string(map) + " for " + std::to_string(players));
            // The seed depends on the player count, so each count places its units with its own
            // draws.
            RandSeed = 11u * static_cast<std::uint32_t>(players);
            std::unique_ptr<TGame> g;
            try {
                g = std::make_unique<TGame>(map, static_cast<std::uint8_t>(players), 1);
            } catch (const Exception& e) {
                // The only accepted failure is a start for a player beyond the count. rfind at
                // position 0 tests that the message starts with that text.
                EXPECT_EQ(std::string(e.what()).rfind("Invalid player for <start>", 0), 0u)
                    << e.what();
                continue;
            }
            ++loads;
            const int nebulae = g->Engine->GetCount();
            BuildStartWorld(*g);
            // Checked as placed and after the first tick, which would push strays onto the edge.
            for (int tick = 0; tick < 2; ++tick) {
                int outside = 0;
                for (int i = nebulae; i < g->Engine->GetCount(); ++i) {
                    const auto* s = g->Engine->GetItem(i);
                    // The bound is one less than the width and height, so the last row and column
                    // count as outside.
                    if (!(s->X >= 0 && s->X < g->Width - 1 && s->Y >= 0 && s->Y < g->Height - 1))
                        ++outside;
                }
                EXPECT_EQ(outside, 0)
                    << "of " << g->Engine->GetCount() - nebulae << ", tick " << tick;
                g->Move();
                g->Dead();
            }
        }
        // Each map must load for at least one player count, or the checks above would prove
        // nothing for it.
        EXPECT_GT(loads, 0) << map;
    }
}

// The map editor selects by every element's Radius: a start element without one would make
// every click in the editor fail. The game's loader takes the attribute and ignores it.
TEST_F(ShippedMaps, StartElementsCarryARadius) {
    for (const char* map : {"Kleinmond", "Zwillinge", "Orionarm"}) {
        TECXMLParser document;
        // Parses the raw map file without the game's loader, so that attributes the loader ignores
        // can be read.
        document.LoadFromFile(ResolveDataFile(std::string("maps\\") + map + ".vxm"));
        TXMLItem& objects = document.Root().ItemNamed("Objects");
        int starts = 0;
        for (int i = 0; i < objects.Count(); ++i) {
            // Names are compared in lower case, since the loader accepts any letter case.
            if (LowerCase(objects.Items(i).Name()) != "start") continue;
            ++starts;
            EXPECT_GT(StrictDecimal(objects.Items(i).Params().Values("Radius")), 0) << map;
        }
        EXPECT_GT(starts, 0) << map;
    }
}

}  // namespace
