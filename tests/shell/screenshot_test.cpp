// A picture of the running game window: the start world after some frames, a selection made
// by a drag, and the next selection rectangle being dragged. Saved under the build folder for
// a person to look at. The units, their rings, the grid and the rectangle are looked for where
// the main view puts them, the camera's footprint and the units' points where the minimap does,
// and the frame's text at the window's corner.
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <GL/gl.h>

#include <QOpenGLContext>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/game/engine_game.h"
#include "engine/render/render_context.h"
#include "engine/render/selection_drag.h"
#include "engine/render/views.h"
#include "shell/game_window.h"
#include "tests/engine/render/picture_check.h"
#include "tests/shell/window_fixture.h"

namespace {

class GameWindowScreenshotTest : public shelltest::WindowFixture {
protected:
    static void CheckPicture(const picturetest::Picture& shot);
};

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

    // Read from the frame's own buffer, not the screen: windows that other tests open on the
    // shared display may lie over this one.
    ASSERT_TRUE(RenderRC && RenderDC);
    RenderRC->makeCurrent(RenderDC);
    const int w = ClientWidth(), h = ClientHeight();
    ASSERT_EQ(QSize(w, h), QSize(696, 480));
    glReadBuffer(GL_BACK);
    const picturetest::Picture shot(w, h);
    ASSERT_TRUE(shot.Save("game_window.png"));
    CheckPicture(shot);
}

void GameWindowScreenshotTest::CheckPicture(const picturetest::Picture& shot) {
    using picturetest::MaxDiff;
    using picturetest::Rgb;
    const int w = shot.W, h = shot.H;
    TGame& game = *::Game;
    const TPlayer& p = *game.LocalPlayerState;
    const auto view = picturetest::Projector::MainView(w, h);
    const double panelTop = w / 4.0;  // the panel image's top edge; the main view above it
    auto inView = [&](const std::array<double, 2>& a, double margin) {
        return a[0] >= margin && a[0] < w - margin && a[1] >= panelTop + margin &&
               a[1] < h - margin;
    };
    // Within one pixel of a: a pixel of that colour.
    auto near = [&](const std::array<double, 2>& a, const Rgb& c, double tolerance) {
        const auto [x, y] = picturetest::Projector::Pixel(a);
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                if (shot.Inside(x + i, y + j) && MaxDiff(shot.At(x + i, y + j), c) <= tolerance)
                    return true;
        return false;
    };
    auto owner = [&](const TGameObject& o) {
        const TPlayerColor c = game.PlayerAt(o.Player).Color;
        return Rgb{double(c.R), double(c.G), double(c.B)};
    };

    // The units in the main view, each face turned to the eye in its colours; the selected
    // ones with their ring in the owner's colour.
    int faces = 0, rings = 0;
    for (int i = 0; i < game.Engine->GetCount(); ++i) {
        auto* u = dynamic_cast<TControlledUnit*>(game.Engine->GetItem(i));
        if (!u) continue;
        for (const auto& f : picturetest::UnitFaces(view, u->X, u->Y, u->Z, u->Angle, u->Bank)) {
            if (!inView(f.At, 3)) continue;
            const auto [x, y] = picturetest::Projector::Pixel(f.At);
            EXPECT_LT(MaxDiff(shot.At(x, y), f.Colour), 24)
                << "unit " << u->Id << " face " << f.Face << " at " << x << ", " << y << ": "
                << shot.At(x, y) << " not " << f.Colour;
            ++faces;
        }
        if (!u->Selected) continue;
        const TVec4 c = picturetest::Projector::Eye(u->X, u->Y, u->Z);
        const auto centre = view.OfEye(c);
        if (!inView(centre, 40)) continue;
        int points = 0;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            // The ring at 0.8 of its half side, the unit's radius; under it, what lies beyond
            // the ring's square.
            const float r = u->Radius;
            const auto at = picturetest::Projector::Pixel(
                view.OfEye({c.X + 0.8f * r * dx, c.Y + 0.8f * r * dy, c.Z, 1}));
            const auto out = picturetest::Projector::Pixel(
                view.OfEye({c.X + 1.2f * r * dx, c.Y + 1.2f * r * dy, c.Z, 1}));
            const Rgb under = shot.At(out[0], out[1]), own = owner(*u);
            bool found = false;
            for (int k = -3; k <= 3 && !found; ++k) {
                const auto m =
                    picturetest::MovedTowards(shot.At(at[0] + k * dx, at[1] + k * dy), under, own);
                found = m.T > 0.2 && m.Off < 20;
            }
            points += found;
        }
        EXPECT_GE(points, 2) << "the ring of unit " << u->Id;
        ++rings;
    }
    EXPECT_GT(faces, 20);
    EXPECT_GE(rings, 2);

    // Inside the rectangle everything on the ground lies under its fill: a quarter of blue.
    const Rgb kOutline{0, 127.5, 255};
    auto Filled = [](const Rgb& c) { return Rgb{0.75 * c.R, 0.75 * c.G, 0.75 * c.B + 0.25 * 255}; };

    // The grid: a line every 3 cells, light at multiples of 6 and dark between, drawn before
    // the units and covered by them. Sampled across the view's middle row of the ground.
    int lines = 0, shown = 0;
    for (int i = static_cast<int>(std::ceil(VisibleMinX / 3)); 3 * i < VisibleMaxX; ++i) {
        if (3 * i > game.Width) break;
        const Rgb colour = i % 2 ? Rgb{102, 102, 102} : Rgb{204, 204, 204};
        bool in = false, found = false;
        for (double y : {p.ViewY - 1, p.ViewY - 2.5, p.ViewY - 4}) {
            const auto a = view.OfMap(3 * i, y, -0.01);
            if (!inView(a, 3)) continue;
            in = true;
            found = found || near(a, colour, 2) || near(a, Filled(colour), 2);
        }
        lines += in;
        shown += found;
    }
    EXPECT_GE(lines, 3);
    EXPECT_EQ(shown, lines) << "grid lines in their colours";

    // The rectangle being dragged: its outline in (0, 0.5, 1) through the ground points of the
    // drag (the fill, drawn after it, covers it where its pixels fall inside the quad), a
    // quarter of blue laid over the ground inside, nothing outside.
    const double x0 = std::min(SelectStartX, CursorX), x1 = std::max(SelectStartX, CursorX),
                 y0 = std::min(SelectStartY, CursorY), y1 = std::max(SelectStartY, CursorY);
    auto ground = [&](double u, double v) {
        return view.OfMap(x0 + u * (x1 - x0), y0 + v * (y1 - y0), 0.01);
    };
    auto blue = [&](const std::array<double, 2>& a) {
        const auto [x, y] = picturetest::Projector::Pixel(a);
        const Rgb c = shot.At(x, y);
        return c.B - std::max(c.R, c.G) > 40;
    };
    int outline = 0, inside = 0, outside = 0;
    for (double t : {0.3, 0.5, 0.7}) {
        for (auto [u, v] : {std::pair{t, 0.0}, {t, 1.0}, {0.0, t}, {1.0, t}}) {
            outline += near(ground(u, v), kOutline, 12) || near(ground(u, v), Filled(kOutline), 12);
        }
        for (double v : {0.3, 0.5, 0.7}) inside += blue(ground(t, v));
        for (auto [u, v] : {std::pair{t, -0.15}, {t, 1.15}, {-0.15, t}, {1.15, t}})
            outside += blue(ground(u, v));
    }
    EXPECT_GE(outline, 11) << "of 12 points on the outline";
    EXPECT_GE(inside, 8) << "of 9 points inside";
    EXPECT_EQ(outside, 0) << "of 12 points just outside";

    // The minimap: the map's longer side over 200 units of the square at (28, 28), map y down.
    const double scale = w / 1024.0, m = std::max(game.Width, game.Height), s = 200 / m;
    const double dx = std::max(0, game.Height - game.Width) / 2.0,
                 dy = std::max(0, game.Width - game.Height) / 2.0;
    auto onMinimap = [&](double x, double y) {
        return std::array<double, 2>{(28 + (x + dx) * s) * scale, (228 - (y + dy) * s) * scale};
    };
    // The camera's footprint, white, through the ground under the main view's corners.
    std::array<std::array<double, 2>, 4> corner;
    const int vh = ViewportHeight;
    const std::pair<int, int> pixels[] = {{0, 0}, {0, vh}, {w, vh}, {w, 0}};
    for (int k = 0; k < 4; ++k) {
        double gx = 0, gy = 0;
        Unproject(pixels[k].first, pixels[k].second, gx, gy);
        corner[k] = {gx, gy};
    }
    int footprint = 0;
    for (int k = 0; k < 4; ++k)
        for (double t : {0.25, 0.5, 0.75}) {
            const auto& a = corner[k];
            const auto& b = corner[(k + 1) % 4];
            footprint += near(onMinimap(a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])),
                              Rgb{255, 255, 255}, 3);
        }
    EXPECT_EQ(footprint, 12) << "points on the camera's footprint";
    // Every unit in the local player's sight: a point in its owner's colour on the pixel that
    // holds its place, and no point of that colour elsewhere on the square.
    std::set<std::pair<int, int>> spots;
    int points = 0, missing = 0;
    Rgb colour;
    for (int i = 0; i < game.Engine->GetCount(); ++i) {
        auto* u = dynamic_cast<Tunit*>(game.Engine->GetItem(i));
        if (!u || !u->IsVisibleTo(game.LocalPlayer)) continue;
        ++points;
        colour = owner(*u);
        const auto [x, y] = picturetest::Projector::Pixel(onMinimap(u->X, u->Y));
        spots.insert({x, y});
        missing += MaxDiff(shot.At(x, y), colour) > 2;
    }
    EXPECT_GT(points, 50);
    EXPECT_EQ(missing, 0) << "of " << points << " units without their point";
    int stray = 0;
    for (int y = static_cast<int>(28 * scale); y < 228 * scale; ++y)
        for (int x = static_cast<int>(28 * scale); x < 228 * scale; ++x)
            stray += MaxDiff(shot.At(x, y), colour) <= 2 && !spots.count({x, y});
    EXPECT_EQ(stray, 0) << "points in the units' colour away from every unit";

    // "ABC" in magenta at the window's bottom-left corner, standing on the font's baseline 3
    // rows up, and no magenta beside or above it.
    auto magenta = [&](int x, int y) {
        const Rgb c = shot.At(x, y);
        return c.R > 200 && c.B > 200 && c.G < 80;
    };
    int abc = 0, low = 99;
    stray = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            if (!magenta(x, y)) continue;
            if (x < 33 && y < 16)
                ++abc, low = std::min(low, y);
            else
                ++stray;
        }
    EXPECT_GT(abc, 40);
    EXPECT_EQ(low, 3);
    EXPECT_EQ(stray, 0);
}

}  // namespace
