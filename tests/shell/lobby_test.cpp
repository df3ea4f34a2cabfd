// The lobby window and the shell's hooks, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>

#include "control/engine_gamecontrol.h"
#include "control/shell_hooks.h"
#include "foundation/data_folders.h"
#include "platform/core/errors.h"
#include "shell/interface_lobby.h"
#include "shell/shell_hooks_install.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Records the lobby's visibility when the game is started; fails the start when asked to.
class StartRecorder : public TController {
public:
    // Starts counts the StartGame calls, LobbyVisibleAtStart holds the lobby's visibility at the
    // last call, and Fail makes StartGame throw.
    int Starts = 0;
    bool LobbyVisibleAtStart = true;
    bool Fail = false;
    void StartGame() override {
        ++Starts;
        // Read while StartGame runs, so the test can tell whether the lobby was hidden before the
        // start.
        LobbyVisibleAtStart = lobbyform->isVisible();
        if (Fail) throw Exception("Datei Latest.vxr kann nicht erstellt werden");
    }
    void IssueCommand(const TCommand&) override {}
};

// The combo box's texts in row order.
QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
}

class LobbyTest : public ::testing::Test {
protected:
    vxtest::TempDir tmp;
    // The program folder as a string ending in "/", the form InitDataFolders is given here.
    std::string prog = (tmp.path() / "prog").string() + "/";

    void SetUp() override {
        fs::create_directories(tmp.path() / "prog" / "Data");
        // Links the real language files into the program folder; the maps come from the temporary
        // folders only.
        fs::create_directory_symlink(fs::path(VX_DATA_DIR) / "Language",
                                     tmp.path() / "prog" / "Data" / "Language");
        tmp.write("prog/Data/Maps/Beta.vxm", "");
        tmp.write("prog/Data/Maps/alpha.vxm", "");
        InitDataFolders(prog);
        tmp.write("prog/UserFiles/Maps/Beta.vxm", "");
        // Routes the VX_SHELL_HOOK calls to the lobby.
        InstallShellHooks();
    }
    void TearDown() override {
        // Frees the lobby and any controller a test installed, so the next test starts from none.
        FreeLobby();
        delete Controller;
        Controller = nullptr;
        DoneDataFolders();
    }
};

TEST_F(LobbyTest, WindowControlsAndTheFirstShowing) {
    VX_SHELL_HOOK(CreateLobby);
    ASSERT_NE(lobbyform, nullptr);
    EXPECT_TRUE(lobbyform->isVisible());
    EXPECT_EQ(lobbyform->windowTitle(), "lobbyform");
    EXPECT_EQ(lobbyform->frameGeometry().topLeft(), QPoint(192, 164));
    EXPECT_EQ(lobbyform->frameGeometry().size(), QSize(870, 600));
    EXPECT_FALSE(lobbyform->Map->isEditable());
    EXPECT_EQ(lobbyform->Map->geometry().topLeft(), QPoint(8, 8));
    EXPECT_EQ(lobbyform->Map->width(), 145);
    EXPECT_EQ(lobbyform->Start->geometry(), QRect(8, 208, 75, 25));
    EXPECT_EQ(lobbyform->Start->text(), "Start");
    EXPECT_EQ(lobbyform->Messages->geometry(), QRect(8, 240, 185, 89));
    EXPECT_EQ(lobbyform->Messages->toPlainText(), "Messages");
    // The data folder's alpha and Beta come first, then the user folder's Beta.
    EXPECT_EQ(Items(*lobbyform->Map), (QStringList{"alpha", "Beta", "Beta"}));
    EXPECT_EQ(lobbyform->Map->currentIndex(), 0);
}

TEST_F(LobbyTest, EveryShowingRefillsAndSelectsTheFirstEntry) {
    CreateLobby();
    // Picks the third entry so the test can check that showing the lobby again resets the choice.
    lobbyform->Map->setCurrentIndex(2);
    lobbyform->hide();
    tmp.write("prog/UserFiles/Maps/Aaa.vxm", "");
    lobbyform->show();
    // Showing the lobby again reads the folders anew, so the map written while it was hidden is
    // listed, and the first entry is chosen again.
    EXPECT_EQ(Items(*lobbyform->Map), (QStringList{"alpha", "Beta", "Aaa", "Beta"}));
    EXPECT_EQ(lobbyform->Map->currentIndex(), 0);
    EXPECT_EQ(VX_SHELL_HOOK(LobbyMapName), "alpha");

    for (const char* name : {"prog/Data/Maps", "prog/UserFiles/Maps"})
        fs::remove_all(tmp.path() / name);
    lobbyform->hide();
    lobbyform->show();
    // With both Maps folders gone, the list is empty, nothing is chosen and the map name is empty.
    EXPECT_EQ(lobbyform->Map->count(), 0);
    EXPECT_EQ(lobbyform->Map->currentIndex(), -1);
    EXPECT_EQ(VX_SHELL_HOOK(LobbyMapName), "");
}

TEST_F(LobbyTest, AMapNameThatIsNotUtf8NamesItsOwnFile) {
    // A Latin-1 byte that is not valid UTF-8.
    const std::string latin1 = "\xe4rger";
    tmp.write("prog/UserFiles/Maps/" + latin1 + ".vxm", "");
    CreateLobby();
    ASSERT_EQ(lobbyform->Map->count(), 4);
    lobbyform->Map->setCurrentIndex(3);
    // The hook gives back the file's own bytes, so the name still finds its file through a
    // backslash path with a lowercase folder.
    EXPECT_EQ(VX_SHELL_HOOK(LobbyMapName), latin1);
    EXPECT_TRUE(fs::is_regular_file(ResolveDataFile("maps\\" + latin1 + ".vxm")));
}

TEST_F(LobbyTest, StartHidesTheLobbyBeforeTheGameStarts) {
    auto* c = new StartRecorder();
    Controller = c;
    CreateLobby();
    lobbyform->Start->click();
    EXPECT_EQ(c->Starts, 1);
    // Clicking Start hides the lobby before StartGame runs.
    EXPECT_FALSE(c->LobbyVisibleAtStart);
    EXPECT_FALSE(lobbyform->isVisible());

    // A start that fails before any game window exists brings the lobby back.
    lobbyform->show();
    c->Fail = true;
    // The start's exception leaves StartClick, and the lobby is hidden for the start and then
    // shown again.
    EXPECT_THROW(lobbyform->StartClick(), Exception);
    EXPECT_FALSE(c->LobbyVisibleAtStart);
    EXPECT_TRUE(lobbyform->isVisible());
}

TEST_F(LobbyTest, HooksReachTheLobby) {
    const TShellHooks& h = ShellHooks;
    for (const void* entry :
         {(const void*)h.CreateGameWindow, (const void*)h.GameWindowOpen,
          (const void*)h.CloseGameWindow, (const void*)h.SetFrameInterval,
          (const void*)h.CreateLobby, (const void*)h.SetLobbyStartEnabled, (const void*)h.HideLobby,
          (const void*)h.ShowLobby, (const void*)h.AddLobbyMessage, (const void*)h.LobbyMapName})
        EXPECT_NE(entry, nullptr);
    // Adding a message before any lobby exists throws.
    EXPECT_THROW(VX_SHELL_HOOK(AddLobbyMessage, std::string("x")), Exception);  // no lobby yet
    EXPECT_FALSE(VX_SHELL_HOOK(GameWindowOpen));

    VX_SHELL_HOOK(CreateLobby);
    VX_SHELL_HOOK(SetLobbyStartEnabled, false);
    EXPECT_FALSE(lobbyform->Start->isEnabled());
    VX_SHELL_HOOK(AddLobbyMessage, std::string("Spieler 2 ist beigetreten"));
    VX_SHELL_HOOK(AddLobbyMessage, std::string("Packet-Error"));
    // Each message becomes a new line after the box's starting text.
    EXPECT_EQ(lobbyform->Messages->toPlainText(),
              "Messages\nSpieler 2 ist beigetreten\nPacket-Error");
    // Peers add the lines: the box keeps the latest 200.
    for (int i = 0; i < 500; ++i) VX_SHELL_HOOK(AddLobbyMessage, "line " + std::to_string(i));
    EXPECT_EQ(lobbyform->Messages->blockCount(), 200);
    EXPECT_TRUE(lobbyform->Messages->toPlainText().endsWith("line 499"));
    EXPECT_TRUE(lobbyform->Messages->toPlainText().startsWith("line 300\n"));
    VX_SHELL_HOOK(HideLobby);
    EXPECT_FALSE(lobbyform->isVisible());
    VX_SHELL_HOOK(ShowLobby);
    EXPECT_TRUE(lobbyform->isVisible());
}

}  // namespace
