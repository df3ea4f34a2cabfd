/*
 * Tests where the program's data lives and how resource names resolve to files. InitDataFolders
 * takes Data and UserFiles beside the program when Data exists there, else both from a Game folder
 * one level up, creates Replays and Maps under UserFiles, and reads Language/DE.lang from Data.
 * ResolveDataFile turns a backslash name into a path. It rejects "..", searches the user folder
 * before the data folder matching each part in any case, and tries .bmp, .tga, .png and .jpg for
 * .img names. A name found nowhere maps into the user folder.
 */
#include "foundation/data_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/translation.h"
#include "platform/core/errors.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A program folder "prog/" with the given data folder below the temp folder.
class DataFoldersTest : public ::testing::Test {
protected:
    vxtest::TempDir tmp;
    std::string prog = (tmp.path() / "prog").string() + "/";

    // Only the program folder exists at first; each test adds what it needs.
    void SetUp() override { tmp.mkdir("prog"); }
    void TearDown() override { DoneDataFolders(); }

    void MakeData(const std::string& dataFolder) {
        // The language file must be there, or start-up ends with the open error.
        tmp.write(dataFolder + "/Language/DE.lang", "joinfailed=x\r\n");
    }
    void Start() {
        MakeData("prog/Data");
        InitDataFolders(prog);
    }
    std::string User(const std::string& rel) const { return prog + "UserFiles/" + rel; }
    std::string Data(const std::string& rel) const { return prog + "Data/" + rel; }
    void Put(const std::string& rel) const { tmp.write("prog/" + rel, "x"); }
};

TEST_F(DataFoldersTest, FoldersBesideTheProgramWinOverTheFallback) {
    MakeData("prog/Data");
    MakeData("Game/Data");
    InitDataFolders(prog);
    EXPECT_EQ(DataPath, prog + "Data/");
    EXPECT_EQ(UserFilesPath, prog + "UserFiles/");
    EXPECT_TRUE(fs::is_directory(User("Replays")));
    EXPECT_TRUE(fs::is_directory(User("Maps")));
    // The translation comes from the chosen Data folder's DE.lang.
    EXPECT_EQ(Translate("joinfailed"), "x");
}

TEST_F(DataFoldersTest, FallbackMovesBothFoldersEvenWithUserFilesBesideTheProgram) {
    MakeData("Game/Data");
    tmp.mkdir("prog/UserFiles");
    InitDataFolders(prog);
    // With no Data beside the program, both folders move to the fallback, even though
    // prog/UserFiles exists.
    EXPECT_EQ(DataPath, prog + "../Game/Data/");
    EXPECT_EQ(UserFilesPath, prog + "../Game/UserFiles/");
    EXPECT_TRUE(fs::is_directory(tmp.path() / "Game/UserFiles/Maps"));
    // The subfolders are made only in the chosen user folder.
    EXPECT_FALSE(fs::exists(tmp.path() / "prog/UserFiles/Maps"));
}

TEST_F(DataFoldersTest, NoDataFolderFailsStartUp) {
    try {
        InitDataFolders(prog);
        FAIL() << "expected Data not found";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Data not found");
    }
}

TEST_F(DataFoldersTest, DataNamedFileIsNoDataFolder) {
    tmp.write("prog/Data", "not a folder");
    // A file named Data does not count as the data folder.
    EXPECT_THROW(InitDataFolders(prog), Exception);
}

TEST_F(DataFoldersTest, MissingTranslationFileEndsStartUpWithTheOpenError) {
    tmp.mkdir("prog/Data");
    try {
        InitDataFolders(prog);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("kann nicht geöffnet werden"), std::string::npos);
    }
}

TEST_F(DataFoldersTest, ExistingSubfoldersAreLeftUntouched) {
    tmp.write("prog/UserFiles/Maps/mine.vxm", "keep");
    Start();
    EXPECT_EQ(vxtest::readFile(User("Maps/mine.vxm")), "keep");
}

TEST_F(DataFoldersTest, SubfoldersExistingInAnotherCaseAreUsedAsTheyAre) {
    tmp.mkdir("prog/UserFiles/maps");
    tmp.mkdir("prog/UserFiles/REPLAYS");
    Start();
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(User(""))) entries.push_back(e.path().filename());
    std::sort(entries.begin(), entries.end());
    // Subfolders present in another case are used as they are; no new Maps or Replays is made
    // beside them.
    EXPECT_EQ(entries, (std::vector<std::string>{"REPLAYS", "maps"}));
    // A name that resolves nowhere still takes the existing folder's spelling.
    EXPECT_EQ(ResolveDataFile("Replays\\Latest.vxr"), User("REPLAYS/Latest.vxr"));
}

TEST_F(DataFoldersTest, AFileIsFoundInEveryCaseVariantOfItsFolders) {
    Start();
    tmp.mkdir("prog/UserFiles/maps");
    Put("UserFiles/Maps/Mine.vxm");
    // Both Maps and maps exist; the file is found in the one that holds it.
    EXPECT_EQ(ResolveDataFile("maps\\Mine.vxm"), User("Maps/Mine.vxm"));
    // Two levels: only the last variant of each holds the file.
    tmp.mkdir("prog/Data/GRAPHICS/sub");
    tmp.mkdir("prog/Data/graphics/SUB");
    Put("Data/graphics/sub/sky.tga");
    // Every case variant is searched at each level, and the .img substitution applies within them.
    EXPECT_EQ(ResolveDataFile("Graphics\\Sub\\Sky.tga"), Data("graphics/sub/sky.tga"));
    EXPECT_EQ(ResolveDataFile("Graphics\\Sub\\Sky.img"), Data("graphics/sub/sky.tga"));
    // The exact spelling still wins where the file is there.
    Put("UserFiles/maps/Mine.vxm");
    // When the exact spelling holds the file, it is taken first.
    EXPECT_EQ(ResolveDataFile("maps\\Mine.vxm"), User("maps/Mine.vxm"));
}

TEST_F(DataFoldersTest, UserFolderBeforeDataFolderAndCaseInsensitiveParts) {
    Start();
    Put("Data/Maps/Duel.vxm");
    // Each part matches regardless of case, extension included.
    EXPECT_EQ(ResolveDataFile("maps\\duel.VXM"), Data("Maps/Duel.vxm"));
    Put("UserFiles/Maps/DUEL.vxm");
    EXPECT_EQ(ResolveDataFile("maps\\duel.vxm"), User("Maps/DUEL.vxm"));
}

TEST_F(DataFoldersTest, DoubleDotIsRefusedBeforeAnyLookup) {
    Start();
    // Any "..", even inside one name part, is refused before any lookup.
    for (const char* name : {"..\\x.txt", "maps\\..\\x", "a..b.vxm", "..", "Graphics\\x..img"}) {
        try {
            ResolveDataFile(name);
            FAIL() << name;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Invalid Filename") << name;
        }
    }
}

TEST_F(DataFoldersTest, ImageSubstitutesUserFolderFirstThenDataFolder) {
    Start();
    Put("UserFiles/Graphics/Nebula.tga");
    Put("Data/Graphics/Nebula.bmp");
    EXPECT_EQ(ResolveDataFile("Graphics\\Nebula.img"), User("Graphics/Nebula.tga"));
    // Upper-case IMG is an image name; the substitutes are still lower case.
    EXPECT_EQ(ResolveDataFile("Graphics\\Nebula.IMG"), User("Graphics/Nebula.tga"));
    // An exact .img in the data folder wins over every substitute in the user folder.
    Put("Data/Graphics/Nebula.img");
    // Exact names are looked for in both folders before any substitute, so a data-folder .img
    // beats a user-folder .tga.
    EXPECT_EQ(ResolveDataFile("Graphics\\Nebula.img"), Data("Graphics/Nebula.img"));
}

TEST_F(DataFoldersTest, SubstituteOrderIsBmpTgaPngJpg) {
    Start();
    Put("Data/g/a.jpg");
    // Each file added earlier in the order bmp, tga, png, jpg takes over.
    EXPECT_EQ(ResolveDataFile("g\\a.img"), Data("g/a.jpg"));
    Put("Data/g/a.png");
    EXPECT_EQ(ResolveDataFile("g\\a.img"), Data("g/a.png"));
    Put("Data/g/a.bmp");
    EXPECT_EQ(ResolveDataFile("g\\a.img"), Data("g/a.bmp"));
}

TEST_F(DataFoldersTest, ShortNamesAndTheBareImgName) {
    Start();
    Put("Data/img");
    // A name shorter than four characters is never an image name.
    EXPECT_EQ(ResolveDataFile("img"), Data("img"));  // shorter than four: no image name
    Put("Data/.bmp");
    // ".img" has an empty base and still gets the substitutes.
    EXPECT_EQ(ResolveDataFile(".img"), Data(".bmp"));  // empty base
}

TEST_F(DataFoldersTest, NotFoundMapsIntoTheUserFolderKeepingExistingFolderSpelling) {
    Start();
    EXPECT_EQ(ResolveDataFile("replays\\Latest.vxr"), User("Replays/Latest.vxr"));
    // With no folder part, the name maps straight under UserFiles.
    EXPECT_EQ(ResolveDataFile("GraphicCardInfo.txt"), User("GraphicCardInfo.txt"));
    EXPECT_EQ(ResolveDataFile("New\\x.txt"), User("New/x.txt"));
}

TEST_F(DataFoldersTest, FolderNamedLikeTheFileDoesNotCount) {
    Start();
    tmp.mkdir("prog/UserFiles/Units/Units.vxu");
    Put("Data/Units/Units.vxu");
    // A folder with the file's name is skipped and the search goes on, here to the data folder or
    // to a substitute.
    EXPECT_EQ(ResolveDataFile("Units\\Units.vxu"), Data("Units/Units.vxu"));
    tmp.mkdir("prog/Data/Graphics/Sky.img");
    Put("Data/Graphics/Sky.tga");
    EXPECT_EQ(ResolveDataFile("Graphics\\Sky.img"), Data("Graphics/Sky.tga"));
}

TEST_F(DataFoldersTest, EntriesDifferingOnlyInCaseResolveToTheExactOneElseTheFirstInByteOrder) {
    Start();
    Put("Data/Maps/map.vxm");
    Put("Data/Maps/Map.vxm");
    Put("Data/Maps/MAP.vxm");
    EXPECT_EQ(ResolveDataFile("Maps\\map.vxm"), Data("Maps/map.vxm"));
    // With no exact entry, the first in byte order wins; upper case sorts first, so MAP comes
    // before Map and map.
    EXPECT_EQ(ResolveDataFile("Maps\\mAp.vxm"), Data("Maps/MAP.vxm"));
    // A file spelled exactly like a folder step does not hide the folder in other case.
    Put("Data/graphics");
    Put("Data/Graphics/Sky.tga");
    // The file "graphics" is not a folder, so the search goes on to "Graphics".
    EXPECT_EQ(ResolveDataFile("graphics\\sky.tga"), Data("Graphics/Sky.tga"));
}

}  // namespace
