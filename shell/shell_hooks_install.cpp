/*
 * Fills a TShellHooks with functions that reach the game window and the lobby through the Form1
 * and lobbyform globals, then stores it in ShellHooks in one assignment. The hooks read the
 * globals on each call, so they follow windows created or freed later. The lobby hooks and
 * SetFrameInterval throw when their window is absent, while CloseGameWindow then does nothing.
 */
#include "shell/shell_hooks_install.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "control/shell_hooks.h"
#include "platform/core/errors.h"
#include "shell/game_window.h"
#include "shell/interface_lobby.h"

namespace {

// Throws instead of returning null, so every lobby hook fails the same way while there is no
// lobby.
Tlobbyform& Lobby() {
    if (!lobbyform) throw Exception("No lobby");
    return *lobbyform;
}

}  // namespace

void InstallShellHooks() {
    TShellHooks hooks;
    hooks.CreateGameWindow = &CreateGameWindow;
    hooks.GameWindowOpen = [] { return Form1 != nullptr; };
    hooks.CloseGameWindow = [] {
        if (Form1) Form1->EndNow();
    };
    hooks.SetFrameInterval = [](int ms) {
        if (!Form1) throw Exception("No game window");
        Form1->Timer1.setInterval(ms);
    };
    hooks.CreateLobby = &CreateLobby;
    hooks.SetLobbyStartEnabled = [](bool enabled) { Lobby().Start->setEnabled(enabled); };
    hooks.HideLobby = [] { Lobby().hide(); };
    hooks.ShowLobby = [] { Lobby().show(); };
    hooks.AddLobbyMessage = [](const std::string& utf8) {
        Lobby().Messages->appendPlainText(QString::fromStdString(utf8));
    };
    hooks.LobbyMapName = []() -> std::string { return Lobby().MapName(); };
    // The whole set is assigned at once, so no hook is left from an earlier value.
    ShellHooks = hooks;
}
