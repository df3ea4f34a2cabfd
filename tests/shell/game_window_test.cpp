// The game window's creation, frame loop, failures and closing, on the test display.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRegularExpression>
#include <filesystem>
#include <utility>

#include "control/replay_start.h"
#include "control/shell_hooks.h"
#include "engine/game/engine_game.h"
#include "engine/game/view_state.h"
#include "engine/render/render_context.h"
#include "foundation/data_folders.h"
#include "foundation/eventlog.h"
#include "platform/app/application.h"
#include "shell/game_window.h"
#include "shell/interface_lobby.h"
#include "tests/shell/window_fixture.h"

namespace {

using shelltest::WindowFixture;

class GameWindowTest : public WindowFixture {};

// Zeroing both camera values first means the checks for 30 and 12 below prove that StartGame set
// them, rather than that an earlier test left them.
TEST_F(GameWindowTest, CreationBuildsTheStartAndStartsTheTimer) {
    CameraPitch = 0;
    CameraDistance = 0;
    RecordStartValues("Quadrat", 1, 1, 1);
    ::Game = new TGame("Quadrat", 1, 1);
    // StartGame does all its work before returning: the window, its timer and the render device
    // exist at once, yet no frame has run, so FrameCount is still 0.
    Controller->StartGame();
    ASSERT_NE(Form1, nullptr);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(Form1->title(), "Vantorix");
    EXPECT_EQ(Form1->framePosition(), QPoint(309, 256));
    EXPECT_EQ(Form1->frameGeometry().size(), QSize(696, 480));
    EXPECT_TRUE(Form1->Timer1.isActive());
    EXPECT_EQ(Form1->Timer1.interval(), 50);
    EXPECT_EQ(Form1->Timer1.timerType(), Qt::PreciseTimer);
    // The window itself serves as the render device.
    EXPECT_EQ(RenderDC, Form1);
    EXPECT_EQ(CameraPitch, 30);
    EXPECT_EQ(CameraDistance, 12);
    EXPECT_TRUE(std::filesystem::exists(UserFilesPath + "GraphicCardInfo.txt"));
    // 200 units of player 1 and the two crystal moons, Ids from 1.
    EXPECT_EQ(::Game->Objects.size(), 1u + 200 + 2);
    EXPECT_EQ(::Game->FrameCount, 0);
}

TEST_F(GameWindowTest, FramesLogTheirNumberAndShowTheirTimesInTheCaption) {
    StartGame();
    // Counting the Status lines first keeps any lines written during the start out of the check,
    // so only the two frames' lines are compared.
    const std::size_t before = LogOf("Status").size();
    Frame();
    Frame();
    const auto status = LogOf("Status");
    ASSERT_EQ(status.size(), before + 2);
    // A frame logs its number before the counter advances, so the frames log 0 and 1 while
    // FrameCount ends at 2.
    EXPECT_EQ(status[before], "Status\t4\tTimer\tBeginning Frame 0");
    EXPECT_EQ(status[before + 1], "Status\t4\tTimer\tBeginning Frame 1");
    EXPECT_EQ(::Game->FrameCount, 2);
    EXPECT_EQ(controller->Frames, 2);
    // After a frame the step marker reads finished, the in-frame flag is clear, and the caption
    // has replaced the window title with the frame's times and GL error text.
    EXPECT_EQ(CurrentStep, "Timer finished");
    EXPECT_FALSE(InFrame);
    EXPECT_TRUE(
        QRegularExpression("^Move:\\d+ms Render:\\d+ms no error$").match(Form1->title()).hasMatch())
        << Form1->title().toStdString();
}

TEST_F(GameWindowTest, ATickInsideAFrameDoesNothing) {
    StartGame();
    std::size_t nestedLog = 0;
    int nestedFrames = -1;
    // The hook runs inside a frame, while the controller executes commands, so the DoTimer call is
    // a tick arriving in the middle of a frame.
    controller->OnExecute = [&] {
        const std::size_t lines = LogLines().size();
        Form1->DoTimer();
        nestedLog = LogLines().size() - lines;
        nestedFrames = ::Game->FrameCount;
        // Clearing the hook from inside itself makes it run only once, so later frames are not
        // affected.
        controller->OnExecute = nullptr;
    };
    Frame();
    EXPECT_EQ(nestedLog, 0u);
    // FrameCount is still 0 during command execution, so the counter only advances after the
    // commands have run.
    EXPECT_EQ(nestedFrames, 0);
    EXPECT_EQ(::Game->FrameCount, 1);
    EXPECT_EQ(controller->Frames, 1);
}

TEST_F(GameWindowTest, AFailureInAFrameStopsTheGameForGood) {
    // The lobby is created and hidden so that the end of the test can show that closing the window
    // brings it back.
    CreateLobby();
    lobbyform->hide();
    // In place before the window's timer can run its first frame.
    controller->OnExecute = [] { throw Exception("Replay-Fehler"); };
    // AnswerBoxes runs the callback and returns every message box shown while it runs.
    const auto boxes = AnswerBoxes([this] {
        StartGame("Quadrat", false);
        // The wait ends only once the timer has stopped and no frame is running; the failure must
        // cause both.
        ASSERT_TRUE(PumpUntil([] { return !Form1->Timer1.isActive() && !InFrame; }));
        Pump(200);  // a timer that ran on would show a second box meanwhile
    });
    ASSERT_EQ(boxes.size(), 1u);
    // The message gains a full stop, the box is titled with the application name, and it has a
    // critical icon and one button.
    EXPECT_EQ(boxes[0].Text, "Replay-Fehler.");
    EXPECT_EQ(boxes[0].Title, QApplication::applicationName());
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].Buttons, 1);
    EXPECT_FALSE(Form1->Timer1.isActive());
    EXPECT_FALSE(InFrame);
    EXPECT_EQ(::Game->FrameCount, 0);
    const auto except = LogOf("Except");
    ASSERT_EQ(except.size(), 1u);
    // The failure is logged once, under the step that raised it.
    EXPECT_EQ(except[0], "Except\t5\tExecuteCommands\tReplay-Fehler");
    // Frozen, but open; a message ending in a full stop gets no second one.
    EXPECT_TRUE(Form1->isVisible());
    // After the freeze, a later failure still gets its own box, and no frame runs because of it.
    const auto again = AnswerBoxes([] { vxapp::HandleException(Exception("Lesefehler.")); });
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].Text, "Lesefehler.");
    EXPECT_EQ(::Game->FrameCount, 0);
    Form1->close();
    EXPECT_TRUE(lobbyform->isVisible());
}

TEST_F(GameWindowTest, ClosingFreesTheWindowAndShowsTheLobby) {
    // The program's own event before the window, as the entry installs it.
    struct Restore {
        // SetExceptionHandler returns the previous handler; the destructor puts it back, so the
        // fixture's handler returns even if an assertion ends the test early.
        vxapp::ExceptionHandler before = vxapp::SetExceptionHandler(
            [](const std::exception& e) { ShowStandardErrorBox(e.what()); });
        ~Restore() { vxapp::SetExceptionHandler(std::move(before)); }
    } restore;
    CreateLobby();
    lobbyform->hide();
    StartGame();
    Frame();
    Form1->close();
    EXPECT_TRUE(lobbyform->isVisible());
    // The lobby appears as soon as the window closes, but Form1 and RenderDC are cleared only once
    // the event pump has run.
    Pump(0);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(RenderDC, nullptr);
    // The controller and the game stay; failures now get the standard error box alone, the
    // event from before the window.
    ASSERT_NE(::Game, nullptr);
    EXPECT_EQ(::Game->FrameCount, 1);
    const std::size_t exceptLines = LogOf("Except").size();
    const auto boxes = AnswerBoxes([] { vxapp::HandleException(Exception("danach")); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "danach.");
    // The box appears but no Except line is written, so with the window gone only the handler
    // installed at the top of this test is active.
    EXPECT_EQ(LogOf("Except").size(), exceptLines);

    // The lobby's Start runs a new game window, and its frames run.
    lobbyform->Start->click();
    ASSERT_NE(Form1, nullptr);
    // Stopping the timer leaves the explicit Frame call as the only frame, so FrameCount goes from
    // exactly 1 to 2.
    Form1->Timer1.stop();
    Frame();
    EXPECT_EQ(::Game->FrameCount, 2);
}

TEST_F(GameWindowTest, AUnitTypeTableWithoutEntriesFailsTheCreation) {
    RecordStartValues("Quadrat", 1, 1, 1);
    ::Game = new TGame("Quadrat", 1, 1);
    ::Game->UnitTypes.clear();
    // With no unit types, StartGame throws ERangeError and leaves no window or render device
    // behind.
    EXPECT_THROW(Controller->StartGame(), ERangeError);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(RenderDC, nullptr);
    const auto boxes = AnswerBoxes([] { vxapp::HandleException(Exception("x")); });
    EXPECT_EQ(boxes.size(), 1u);
    // With no window, a failure shows the box but writes no Except line.
    EXPECT_TRUE(LogOf("Except").empty());
}

TEST_F(GameWindowTest, ANewGameReplacesARunningWindowAtOnce) {
    StartGame();
    TForm1* first = Form1;
    Frame();
    // The hook closes the window and clears both pointers at once, with no event pump, unlike a
    // plain close.
    VX_SHELL_HOOK(CloseGameWindow);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(RenderDC, nullptr);
    EXPECT_FALSE(first->isVisible());
    delete Controller;  // frees the game too
    // The new test controller goes into both the fixture's pointer and the global, so the second
    // game counts its frames from zero.
    controller = new shelltest::TTestController();
    Controller = controller;
    StartGame("Breit");
    Frame();
    EXPECT_EQ(::Game->FrameCount, 1);
    EXPECT_EQ(RenderDC, Form1);
    // The hook changes the interval of the timer that is already running.
    VX_SHELL_HOOK(SetFrameInterval, 1);
    EXPECT_EQ(Form1->Timer1.interval(), 1);
}

}  // namespace
