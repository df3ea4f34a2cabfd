/*
 * Tests how the lobby builds its map list: how a map file name becomes an entry, which files in a
 * Maps folder count as maps, and how the data folder's entries and the user folder's entries are
 * joined.
 */
#include "shell/lobby_model.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace {

using Entries = std::vector<std::string>;

TEST(LobbyModelTest, EntryNameIsTheFileNameWithoutItsExtension) {
    // The game loads "<entry>.vxm" again, so only the extension may go.
    EXPECT_EQ(lobby::MapEntryName("Orionarm.vxm"), "Orionarm");
    // Only the last extension is cut, so inner dots stay; the extension matches in any case, and a
    // leading dot is kept.
    EXPECT_EQ(lobby::MapEntryName("Eins.Teil.vxm"), "Eins.Teil");
    EXPECT_EQ(lobby::MapEntryName("A.VXM"), "A");
    EXPECT_EQ(lobby::MapEntryName(".hidden.vxm"), ".hidden");
}

// Directories, dangling links, other extensions, a bare "vxm" and names with two dots in a row are
// left out, while a link to a real map counts. Sorting compares whole file names ignoring case, so
// "a.b.vxm" comes before "A.VXM" because 'b' sorts before 'v'.
TEST(LobbyModelTest, PlainVxmFilesOfAnyCaseSortedIgnoringCase) {
    vxtest::TempDir tmp;
    for (const char* f : {"b.vxm", "A.VXM", "c.Vxm", ".secret.vxm", "a.b.vxm", "a..b.vxm", "c..vxm",
                          "notes.txt", "long.vxml", "vxm"})
        tmp.write(std::string("Maps/") + f, "<map/>");
    tmp.mkdir("Maps/folder.vxm");
    std::filesystem::create_symlink("missing.vxm", tmp.path() / "Maps" / "dangling.vxm");
    std::filesystem::create_symlink("b.vxm", tmp.path() / "Maps" / "linked.vxm");
    EXPECT_EQ(lobby::FolderMapEntries(tmp.path()),
              (Entries{".secret", "a.b", "A", "b", "c", "linked"}));
}

// A lowercase "maps" folder is found too; a folder without one, or a missing folder, gives no
// entries.
TEST(LobbyModelTest, MapsFolderIsFoundRegardlessOfCase) {
    vxtest::TempDir tmp;
    tmp.write("maps/one.vxm", "");
    EXPECT_EQ(lobby::FolderMapEntries(tmp.path()), Entries{"one"});
    vxtest::TempDir none;
    EXPECT_TRUE(lobby::FolderMapEntries(none.path()).empty());
    EXPECT_TRUE(lobby::FolderMapEntries(none.path() / "absent").empty());
}

// Each folder's list is sorted on its own, and a map present in both folders appears twice.
TEST(LobbyModelTest, DataFolderFirstThenUserFolderEvenForTheSameMap) {
    vxtest::TempDir data, user;
    data.write("Maps/Zwei.vxm", "");
    data.write("Maps/eins.vxm", "");
    user.write("Maps/Zwei.vxm", "");
    user.write("Maps/Alpha.vxm", "");
    EXPECT_EQ(lobby::LobbyMapEntries(data.path().string() + "/", user.path().string() + "/"),
              (Entries{"eins", "Zwei", "Alpha", "Zwei"}));
}

}  // namespace
