#pragma once
// A running game window on the test display: a program folder whose Data folder is the
// build's, the foundation services, the shell's hooks, a controller of the tests' own and a
// game of one player on a map of the test's size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "control/engine_gamecontrol.h"
#include "engine/game/engine_command.h"
#include "tests/support/temp_dir.h"

namespace shelltest {

// Records what the input issues; runs frames without commands unless ExecuteIssued, which
// executes what was issued in the next frame as a host of one does. OnExecute runs inside each
// frame's controller step (to raise, or to re-enter the frame loop).
class TTestController : public TController {
public:
    std::vector<TCommand> Issued;
    std::function<void()> OnExecute;
    bool ExecuteIssued = false;
    int Frames = 0;

    void IssueCommand(const TCommand& Cmd) override { Issued.push_back(Cmd); }
    void ExecuteCommands() override;
};

// What an error box showed, answered with OK.
struct ShownBox {
    QString Title, Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int Buttons = 0;
};

class WindowFixture : public ::testing::Test {
protected:
    vxtest::TempDir tmp;
    std::string prog = (tmp.path() / "prog").string() + "/";
    TTestController* controller = nullptr;

    void SetUp() override;
    void TearDown() override;

    // Writes maps\<name>.vxm of that size into the user folder.
    void WriteMap(const std::string& name, int width, int height);
    // Creates ::Game on that map and starts it through the controller; the frame timer is then
    // stopped again, so that each test runs its frames itself.
    void StartGame(const std::string& map = "Quadrat", bool stopTimer = true);
    // Runs the window's frame directly.
    void Frame();
    // Processes events for about ms milliseconds.
    static void Pump(int ms);
    // Processes events until done, or until a limit of a plain build's ms; false at the limit.
    static bool PumpUntil(const std::function<bool()>& done, int ms = 10000);
    // Resizes the client area and waits until the window system has applied it.
    static void ResizeClient(int width, int height);
    // Answers every modal error box shown while `action` runs (and for up to waitMs after it,
    // while events are processed), recording what it showed.
    static std::vector<ShownBox> AnswerBoxes(const std::function<void()>& action, int waitMs = 0);
    // The log lines of the category.
    static std::vector<std::string> LogOf(const std::string& category);
};

}  // namespace shelltest
