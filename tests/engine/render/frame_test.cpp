// One whole frame: its passes in order on the real context, the selection marking, and a
// screenshot of a four-player start world for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/game/engine_objects.h"
#include "engine/game/start_world.h"
#include "engine/render/fog_display.h"
#include "engine/render/frame.h"
#include "foundation/eventlog.h"
#include "foundation/random.h"
#include "tests/engine/render/frame_fixture.h"
#include "tests/engine/render/gl_capture.h"
#include "tests/engine/render/picture_check.h"

namespace {

using namespace frametest;

// What the last presented frame shows: Mesa's software swap copies, so the back buffer still
// holds the picture.
std::array<int, 3> ShownPixel(int x, int y) {
    return PixelAt(x, y);
}

bool Near(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > 1) return false;
    return true;
}

// The pixels of the window rectangle from (x, y), width w and height h.
std::vector<std::uint8_t> Pixels(int x, int y, int w, int h) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

class FrameTest : public FrameFixture {};

TEST_F(FrameTest, MinisceneOnlyWhenEnabledAndOnlyTheMainPassShowsTheSelection) {
    TGame& g = MakeGame(100, 100, 1, 1);
    auto* kept = NewObject<Tunit>(&g, std::uint8_t{1});
    kept->X = kept->Y = 50;
    auto* gone = NewObject<Tunit>(&g, std::uint8_t{1});
    const std::int32_t goneId = gone->Id;
    gone->Kill();
    g.Dead();
    g.LocalPlayerState->Selection = {kept->Id, goneId};
    g.LocalPlayerState->ViewX = g.LocalPlayerState->ViewY = 50;
    g.LocalPlayerState->EventX = g.LocalPlayerState->EventY = 50;
    CameraPitch = 30, CameraDistance = 12;
    GlobalSettings->ShowBackground = true;
    const std::array<int, 3> clear{26, 26, 51};  // the context's clear colour

    GlobalSettings->ShowMiniScene = false;
    DrawGameFrame();
    EXPECT_EQ(FogTextureName(), 0u) << "the first frame has no previous view to update from";
    EXPECT_TRUE(kept->Selected);
    EXPECT_EQ(CurrentStep, "game.engine.draw");
    EXPECT_TRUE(Near(ShownPixel(682, 101), clear)) << "no Miniscene pass";
    EXPECT_FALSE(Near(ShownPixel(128, 128), clear)) << "the minimap through the panel";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    g.Move();
    EXPECT_FALSE(kept->Selected);
    GlobalSettings->ShowMiniScene = true;
    DrawGameFrame();
    EXPECT_NE(FogTextureName(), 0u);
    EXPECT_FALSE(Near(ShownPixel(682, 101), clear)) << "the Miniscene through the panel";
    EXPECT_TRUE(kept->Selected);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FrameTest, MinisceneSquareIsTheSameWithAndWithoutASelectedUnitAtTheFocus) {
    TGame& g = MakeGame(100, 100, 1, 1);
    auto* unit = NewObject<Tunit>(&g, std::uint8_t{1});
    unit->X = unit->Y = 50;
    unit->Radius = 1;  // a ring that covers pixels
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y) g.LocalPlayerState->VisibilityAt(x, y) = 2;
    g.LocalPlayerState->ViewX = g.LocalPlayerState->ViewY = 50;
    g.LocalPlayerState->EventX = g.LocalPlayerState->EventY = 50;
    CameraPitch = 30, CameraDistance = 12;
    GlobalSettings->ShowMiniScene = true;
    GlobalSettings->ShowBackground = true;
    const auto frame = [&](bool selected) {
        g.LocalPlayerState->Selection.clear();
        if (selected) g.LocalPlayerState->Selection.push_back(unit->Id);
        unit->Selected = false;  // as the move pass leaves it
        DrawGameFrame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return std::pair{Pixels(607, 26, 150, 150), Pixels(0, 256, W, H - 256)};
    };
    frame(false);
    frame(false);  // the fog of the same view from here on
    const auto [sceneWith, mainWith] = frame(true);
    const auto [sceneWithout, mainWithout] = frame(false);
    EXPECT_NE(mainWith, mainWithout) << "the main view shows the selection ring";
    EXPECT_TRUE(sceneWith == sceneWithout) << "the Miniscene square never shows it";
}

TEST_F(FrameTest, TestBeamIsGreenAtSevenTenths) {
    TGame& g = MakeGame(100, 100, 1, 1);
    g.LocalPlayerState->ViewX = g.LocalPlayerState->ViewY = 15;  // the beam across the view
    CameraPitch = 30, CameraDistance = 12;
    GlobalSettings->ShowMiniScene = false;
    DrawGameFrame();
    std::vector<rendertest::TCaughtPolygon> beam;
    for (rendertest::TCaughtPolygon& p : rendertest::CatchPolygons(DrawGameFrame, 1 << 23))
        if (std::all_of(p.begin(), p.end(), [](const auto& v) { return v.S == 0.625f; }))
            beam.push_back(std::move(p));
    ASSERT_FALSE(beam.empty()) << "the beam is the one strip whose s is held at 0.625";
    for (const auto& p : beam)
        for (const auto& v : p) {
            const auto& c = v.Rgba;
            EXPECT_NEAR(c[0], 0.3, 1e-3);
            EXPECT_NEAR(c[1], 1.0, 1e-3);
            EXPECT_NEAR(c[2], 0.0, 1e-3);
            EXPECT_NEAR(c[3], 0.7, 1e-3);
        }
}

TEST_F(FrameTest, FourPlayerStartWorldScreenshot) {
    InitSettings("");  // normal detail: background, filled selection and the Miniscene
    RandSeed = 20261215;
    game = std::make_unique<TGame>("Orionarm", 4, 1);
    ::Game = game.get();
    TGame& g = *game;
    BuildStartWorld(g);
    for (int i = 0; i < 3; ++i) {
        g.Move();
        g.Dead();
    }
    TPlayer& me = *g.LocalPlayerState;
    for (TIdentifiedObject* o : g.Objects)
        if (o && o->Player == 1 && me.Selection.size() < 40 && o->X > 100 && o->Y > 84)
            me.Selection.push_back(o->Id);
    me.ViewX = 112, me.ViewY = 92;  // at the edge of what player 1 has seen
    me.EventX = 12, me.EventY = 10;
    CameraPitch = 30, CameraDistance = 12;
    Selecting = true;
    SelectStartX = 101, SelectStartY = 86, CursorX = 108, CursorY = 91;

    DrawGameFrame();
    DrawGameFrame();  // the fog of the first frame's view
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    QImage shot(W, H, QImage::Format_RGBA8888);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, shot.bits());
    shot = picturetest::UpsideDown(shot).convertToFormat(QImage::Format_RGB32);
    std::filesystem::create_directories(VX_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString(VX_SCREENSHOT_DIR) + "/frame.png"));

    // Player 1's units on the minimap in its colour, and the units' red noses in the main view.
    int green = 0, red = 0;
    for (int y = 28; y < 228; ++y)
        for (int x = 28; x < 228; ++x) green += shot.pixel(x, H - 1 - y) == qRgb(0, 255, 0);
    for (int y = 0; y < H - 256; ++y)
        for (int x = 0; x < W; ++x) {
            const QRgb p = shot.pixel(x, y);
            red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    EXPECT_GT(green, 50);
    EXPECT_GT(red, 20);
}

}  // namespace
