#pragma once
// What the controllers need of the shell's windows; installed whole before any controller runs.
// Control never includes shell headers: the shell fills this table at start-up, tests may fill
// their own.
#include <string>

struct TShellHooks {
    void (*CreateGameWindow)() = nullptr;  // creates TForm1 (Form1 set before FormCreate) and
                                           // shows it; raises on failure
    bool (*GameWindowOpen)() = nullptr;
    void (*CloseGameWindow)() = nullptr;  // ends a running game window now (a new start arrived)
    void (*SetFrameInterval)(int ms) = nullptr;  // Form1.Timer1's interval
    void (*CreateLobby)() = nullptr;             // lobbyform, the application's main window
    void (*SetLobbyStartEnabled)(bool) = nullptr;
    void (*HideLobby)() = nullptr;
    void (*ShowLobby)() = nullptr;  // a joiner's game could not start: back to the lobby
    void (*AddLobbyMessage)(const std::string& utf8) = nullptr;  // a line in the lobby's Messages
    std::string (*LobbyMapName)() = nullptr;                     // the text of the lobby's Map list
};

// A null entry called is an error that raises, not a silent no-op: call the entries through
// the Shell* functions below.
extern TShellHooks ShellHooks;

// Raised when a hook is called that nobody installed.
[[noreturn]] void RaiseMissingShellHook(const char* Name);

template <typename F, typename... A>
auto CallShellHook(F* Hook, const char* Name, A&&... Args) {
    if (!Hook) RaiseMissingShellHook(Name);
    return Hook(static_cast<A&&>(Args)...);
}
#define VX_SHELL_HOOK(name, ...) CallShellHook(ShellHooks.name, #name __VA_OPT__(, ) __VA_ARGS__)
