// The game window's input under synthetic Qt events: commands issued, camera moved.
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <QWheelEvent>

#include "engine/game/engine_game.h"
#include "engine/game/view_state.h"
#include "engine/render/display_mode.h"
#include "engine/render/selection_drag.h"
#include "engine/render/views.h"
#include "shell/game_window.h"
#include "tests/shell/window_fixture.h"

namespace {

using shelltest::WindowFixture;

// A command with every byte zero but those given.
TCommand Command(std::uint8_t kind, std::uint8_t flags = 0, float p1 = 0, float p2 = 0,
                 float p3 = 0, float p4 = 0) {
    // Starting from value initialisation leaves every field not set here at zero, which matters
    // because ExpectCommands compares whole byte images.
    TCommand c{};
    c.Kind = kind;
    c.Flags = flags;
    c.Param1 = p1;
    c.Param2 = p2;
    c.Param3 = p3;
    c.Param4 = p4;
    return c;
}

// Comparing the ToBytes images makes every field count, flags and unused parameters included; a
// size mismatch stops the test before any indexing.
void ExpectCommands(const std::vector<TCommand>& issued, const std::vector<TCommand>& expected) {
    ASSERT_EQ(issued.size(), expected.size());
    for (std::size_t i = 0; i < issued.size(); ++i)
        EXPECT_EQ(issued[i].ToBytes(), expected[i].ToBytes()) << "command " << i;
}

// The ground point under a client pixel, by the view of the last frame.
std::pair<double, double> Ground(int x, int y) {
    double wx = 0, wy = 0;
    // Unproject uses the views of the last frame, so its result is only meaningful after a Frame;
    // it is what the input handlers compute for the same pixel.
    Unproject(x, y, wx, wy);
    return {wx, wy};
}

void Wheel(int delta) {
    const QPointF at(300, 100);
    // The event is sent at a fixed point in the scene with only a vertical angle delta, so only
    // the delta matters.
    QWheelEvent e(at, Form1->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Form1, &e);
}

class InputTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // These globals outlive a test, so each test starts without a drag in progress and with
        // the cursor at zero.
        Selecting = false;
        CursorX = CursorY = 0;
    }
    // A started game whose client area is 1024 x 768, so that HudSpace is pixels with y up,
    // after one frame has set up the views.
    void StartFramed(const std::string& map = "Quadrat") {
        StartGame(map);
        // Resizing before the frame makes the views of that frame fit the 1024 x 768 client.
        ResizeClient(1024, 768);
        Frame();
    }
};

TEST_F(InputTest, DragSelectIssuesTheRectangleFromPressToRelease) {
    StartFramed();
    const auto [sx, sy] = Ground(300, 100);
    const auto [ex, ey] = Ground(450, 220);
    QTest::mousePress(Form1, Qt::LeftButton, Qt::ShiftModifier, QPoint(300, 100));
    EXPECT_TRUE(Selecting);
    // The press stores its ground point as the start of the drag, and each move stores the ground
    // point under the mouse as the cursor.
    EXPECT_EQ(SelectStartX, sx);
    EXPECT_EQ(SelectStartY, sy);
    QTest::mouseMove(Form1, QPoint(450, 220));
    EXPECT_EQ(CursorX, ex);
    EXPECT_EQ(CursorY, ey);
    // No Shift at the release: a new selection, whatever was held at the press.
    QTest::mouseRelease(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(450, 220));
    EXPECT_FALSE(Selecting);
    // With Shift at the release: added to the selection.
    QTest::mousePress(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(450, 220));
    // The flags come from the release, so Shift gives 1; this drag runs from the old end back to
    // the old start, and the rectangle keeps that order without sorting its corners.
    QTest::mouseRelease(Form1, Qt::LeftButton, Qt::ShiftModifier, QPoint(300, 100));
    // A release with no selection under way issues nothing.
    QTest::mouseRelease(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    ExpectCommands(controller->Issued,
                   {Command(cmdSelectRect, 0, float(sx), float(sy), float(ex), float(ey)),
                    Command(cmdSelectRect, 1, float(ex), float(ey), float(sx), float(sy))});
}

TEST_F(InputTest, CtrlAWithAnyOtherModifierSelectsAll) {
    StartFramed();
    // Ctrl is required and Shift may be added to it; A without Ctrl issues nothing.
    QTest::keyClick(Form1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Form1, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(Form1, Qt::Key_A, Qt::NoModifier);
    QTest::keyClick(Form1, Qt::Key_A, Qt::ShiftModifier);
    ExpectCommands(controller->Issued, {Command(cmdSelectAll), Command(cmdSelectAll)});
}

TEST_F(InputTest, RightPressMovesToTheMapPointOrTheMinimapPoint) {
    StartFramed();
    const auto [gx, gy] = Ground(600, 150);
    // A right press issues cmdMoveTo with Param1 at 0 and the ground point in the next two
    // parameters.
    QTest::mousePress(Form1, Qt::RightButton, Qt::NoModifier, QPoint(600, 150));
    QTest::mouseRelease(Form1, Qt::RightButton, Qt::NoModifier, QPoint(600, 150));
    // Minimap centre (hx 128, hy 128) of a 100 x 100 map.
    QTest::mousePress(Form1, Qt::RightButton, Qt::NoModifier, QPoint(128, 768 - 128));
    QTest::mouseRelease(Form1, Qt::RightButton, Qt::NoModifier, QPoint(128, 768 - 128));
    // The middle button does nothing.
    QTest::mousePress(Form1, Qt::MiddleButton, Qt::NoModifier, QPoint(600, 150));
    QTest::mouseRelease(Form1, Qt::MiddleButton, Qt::NoModifier, QPoint(600, 150));
    // Only the presses issue commands; the releases and the middle button issue nothing.
    ExpectCommands(controller->Issued, {Command(cmdMoveTo, 0, 0, float(gx), float(gy)),
                                        Command(cmdMoveTo, 0, 0, 50, 50)});
    EXPECT_FALSE(Selecting);
}

TEST_F(InputTest, MinimapPressAndDragMoveTheCameraWithoutASelection) {
    StartFramed("Breit");  // 200 x 100: the minimap's square is centred along y
    TPlayer& p = *::Game->LocalPlayerState;
    // With a scale of 200 / 200 = 1 and the map 100 shorter than it is wide, x = hx − 28 and y =
    // 228 − hy − 50; for example, hy 28 gives 150.
    struct Case {
        int hx, hy;
        double x, y;
    } path[] = {
        {128, 128, 100, 50},  // the centre
        {28, 128, 0, 50},     // left edge
        {28, 28, 0, 150},     // bottom edge of the square: beyond the map, not clamped
        {227, 227, 199, -49},
    };
    // A minimap press moves the camera at once, before any frame runs.
    QTest::mousePress(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(path[0].hx, 768 - path[0].hy));
    EXPECT_EQ(p.ViewX, path[0].x);
    EXPECT_EQ(p.ViewY, path[0].y);
    // Qt moves the mouse to a press point without the button first; from here it is held.
    CursorX = 7;
    CursorY = 8;
    for (const Case& c : path) {
        QTest::mouseMove(Form1, QPoint(c.hx, 768 - c.hy));
        EXPECT_DOUBLE_EQ(p.ViewX, c.x) << c.hx << "," << c.hy;
        EXPECT_DOUBLE_EQ(p.ViewY, c.y) << c.hx << "," << c.hy;
    }
    EXPECT_EQ(CursorX, 7);
    EXPECT_EQ(CursorY, 8);
    EXPECT_FALSE(Selecting);
    QTest::mouseRelease(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(227, 768 - 227));
    // Neither the minimap press nor its release issues a command.
    EXPECT_TRUE(controller->Issued.empty());
}

TEST_F(InputTest, MiniScenePressJumpsToTheEventFocus) {
    StartFramed();
    TPlayer& p = *::Game->LocalPlayerState;
    p.EventX = 77;
    p.EventY = 33;
    // This HUD pixel lies on the event view, and a left press there puts the camera on the event
    // focus.
    QTest::mousePress(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(680, 768 - 100));
    EXPECT_EQ(p.ViewX, 77);
    EXPECT_EQ(p.ViewY, 33);
    EXPECT_FALSE(Selecting);
    QTest::mouseRelease(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(680, 768 - 100));
    EXPECT_TRUE(controller->Issued.empty());
}

TEST_F(InputTest, RightPressOnTheMiniSceneOnlyOrdersAMove) {
    StartFramed();
    TPlayer& p = *::Game->LocalPlayerState;
    p.ViewX = 40;
    p.ViewY = 60;
    p.EventX = 77;
    p.EventY = 33;
    // A right press over the event view uses the main view's ground point under the pixel, not the
    // event focus, and leaves the camera where it was.
    const auto [gx, gy] = Ground(680, 768 - 100);
    QTest::mousePress(Form1, Qt::RightButton, Qt::NoModifier, QPoint(680, 768 - 100));
    QTest::mouseRelease(Form1, Qt::RightButton, Qt::NoModifier, QPoint(680, 768 - 100));
    EXPECT_EQ(p.ViewX, 40);
    EXPECT_EQ(p.ViewY, 60);
    EXPECT_FALSE(Selecting);
    ExpectCommands(controller->Issued, {Command(cmdMoveTo, 0, 0, float(gx), float(gy))});
}

TEST_F(InputTest, ReleaseOverTheMinimapSetsTheCursorToTheUnprojectedPoint) {
    StartFramed();
    // A left drag on the minimap leaves the cursor alone until the release.
    QTest::mousePress(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(128, 768 - 128));
    QTest::mouseMove(Form1, QPoint(100, 768 - 150));
    // Setting the cursor after the move means only the release can write the ground point checked
    // below.
    CursorX = 7;
    CursorY = 8;
    const auto [gx, gy] = Ground(100, 768 - 150);
    QTest::mouseRelease(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(100, 768 - 150));
    EXPECT_EQ(CursorX, gx);
    EXPECT_EQ(CursorY, gy);
    EXPECT_TRUE(controller->Issued.empty());
}

TEST_F(InputTest, WheelAndHomeEndStayWithinTheirLimits) {
    StartFramed();
    std::vector<double> pitch, distance;
    CameraPitch = 30;
    // Each step down adds 10 to the pitch up to 60 and each step up takes 10 off down to 0; Home
    // and End change the distance by 1 within 5 to 30.
    for (int i = 0; i < 4; ++i) Wheel(-120), pitch.push_back(CameraPitch);
    CameraPitch = 30;
    for (int i = 0; i < 4; ++i) Wheel(120), pitch.push_back(CameraPitch);
    EXPECT_EQ(pitch, (std::vector<double>{40, 50, 60, 60, 20, 10, 0, 0}));
    CameraDistance = 7;
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(Form1, Qt::Key_Home), distance.push_back(CameraDistance);
    CameraDistance = 28;
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(Form1, Qt::Key_End), distance.push_back(CameraDistance);
    EXPECT_EQ(distance, (std::vector<double>{6, 5, 5, 29, 30, 30}));
}

TEST_F(InputTest, ArrowKeysScrollInTheFrame) {
    StartFramed();
    TPlayer& p = *::Game->LocalPlayerState;
    p.ViewX = 40;
    p.ViewY = 60;
    // Key presses only set the held state, and the frame applies it: Right and Left together
    // cancel out, and Down adds 1 to ViewY.
    QTest::keyPress(Form1, Qt::Key_Right);
    QTest::keyPress(Form1, Qt::Key_Left);
    QTest::keyPress(Form1, Qt::Key_Down);
    EXPECT_EQ(p.ViewX, 40);  // nothing moves between frames
    Frame();
    EXPECT_EQ(p.ViewX, 40);
    EXPECT_EQ(p.ViewY, 61);
    QTest::keyRelease(Form1, Qt::Key_Left);
    QTest::keyRelease(Form1, Qt::Key_Down);
    QTest::keyPress(Form1, Qt::Key_Up);
    // Right is still held and Up is now pressed, so x rises by 1 and y falls back by 1.
    Frame();
    EXPECT_EQ(p.ViewX, 41);
    EXPECT_EQ(p.ViewY, 60);
}

TEST_F(InputTest, APressBeforeTheFirstFrameHasNoWorldPoint) {
    StartGame();
    ResizeClient(1024, 768);
    // Without a frame there are no views, so presses on the map cannot be unprojected: no drag
    // starts and the right press issues nothing.
    QTest::mousePress(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(500, 100));
    EXPECT_FALSE(Selecting);
    QTest::mouseRelease(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(500, 100));
    QTest::mousePress(Form1, Qt::RightButton, Qt::NoModifier, QPoint(500, 100));
    EXPECT_TRUE(controller->Issued.empty());
    // The minimap needs no view.
    QTest::mousePress(Form1, Qt::RightButton, Qt::NoModifier, QPoint(28, 768 - 28));
    // On the 100 x 100 map the minimap's corner at hx 28, hy 28 gives x (28 − 28) / 2 = 0 and y
    // (228 − 28) / 2 = 100.
    ExpectCommands(controller->Issued, {Command(cmdMoveTo, 0, 0, 0, 100)});
}

TEST_F(InputTest, F11AsksForTheFullScreenModeAndTheGameDrawsOn) {
    StartFramed();
    // Resetting the request first means the check below sees only what F11 asked for.
    RequestedDisplayMode.reset();
    QTest::keyClick(Form1, Qt::Key_F11);
    ASSERT_TRUE(RequestedDisplayMode.has_value());
    EXPECT_EQ(RequestedDisplayMode->Width, 1024);
    EXPECT_EQ(RequestedDisplayMode->Height, 768);
    EXPECT_EQ(RequestedDisplayMode->BitsPerPixel, 32);
    EXPECT_EQ(RequestedDisplayMode->Frequency, 75);
    Frame();
    // Asking for the mode does not stop the loop: StartFramed's frame plus this one make 2.
    EXPECT_EQ(::Game->FrameCount, 2);
}

}  // namespace
