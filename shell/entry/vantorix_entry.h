#pragma once
// The game program's main block: the foundation's start-up, the mode choice, the server dialog
// loop of a network run or the playback of a replay, the message loop while the main window
// exists (the lobby, or the game window of a playback), then the controller freed and the
// foundation shut down. main() only creates the application object and calls VantorixMain.
#include <string>

class QApplication;

// Runs the program with its command line; the application object exists. A failure that no
// step handles shows the standard error box and ends the program with exit code 1.
int VantorixMain(int argc, char** argv);

// The main block proper, after the foundation's start-up; raises what it does not handle.
void RunVantorix(const std::string& FirstArgument);

// The error box of the server dialog loop: error icon, caption "Fehler", one "OK" button.
void ShowErrorDialog(const std::string& Message);
