// A picture of the running game window: the start world after some frames, a selection made
// by a drag, and the next selection rectangle being dragged. Saved under the build folder for
// a person to look at.
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <QImage>
#include <QScreen>
#include <filesystem>

#include "engine/game/engine_game.h"
#include "engine/render/selection_drag.h"
#include "shell/game_window.h"
#include "tests/shell/window_fixture.h"

namespace {

class GameWindowScreenshotTest : public shelltest::WindowFixture {};

TEST_F(GameWindowScreenshotTest, SelectionAndItsRectangleBeingDragged) {
    StartGame("Kleinmond");
    controller->ExecuteIssued = true;
    TPlayer& p = *::Game->LocalPlayerState;
    p.ViewX = 55;
    p.ViewY = 60;
    for (int i = 0; i < 5; ++i) Frame();
    QTest::mousePress(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(150, 40));
    QTest::mouseMove(Form1, QPoint(420, 190));
    QTest::mouseRelease(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(420, 190));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(p.Selection.empty());
    QTest::mousePress(Form1, Qt::LeftButton, Qt::NoModifier, QPoint(380, 60));
    QTest::mouseMove(Form1, QPoint(600, 260));
    ASSERT_TRUE(Selecting);
    Frame();
    Pump(50);

    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(Form1->winId())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(696, 480));
    std::filesystem::create_directories(VX_SCREENSHOT_DIR);
    const std::string file = std::string(VX_SCREENSHOT_DIR) + "/game_window.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(file)));
    // Not one flat colour: the world, the panel and the rectangle are drawn.
    int distinct = 0;
    const QRgb first = shot.pixel(0, 0);
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7) distinct += shot.pixel(x, y) != first;
    EXPECT_GT(distinct, 100);
}

}  // namespace
