// The game window on a desktop whose device pixel ratio is above 1 (2, or VX_HIDPI_RATIO): the
// frame covers every device pixel of the window, and real X clicks land on what they point at.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QOpenGLContext>
#include <QProcess>
#include <QStringList>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/game/engine_game.h"
#include "engine/game/view_state.h"
#include "engine/render/render_context.h"
#include "engine/render/selection_drag.h"
#include "engine/render/views.h"
#include "shell/game_window.h"
#include "tests/engine/render/picture_check.h"
#include "tests/shell/hidpi/hidpi_x.h"
#include "tests/shell/window_fixture.h"
#include "tests/support/slowdown.h"

namespace {

using picturetest::MaxDiff;
using picturetest::Rgb;

// The main view of a w x h framebuffer as the frame builds it, computed here on its own: the
// strip of w x 180 / 1024 below it, 45 degrees high, the camera's saved model-view matrix.
struct TMainView {
    int W, H;
    glm::dmat4 Proj, Model;
    glm::dvec4 Viewport;

    TMainView(int w, int h) : W(w), H(h) {
        const double strip = w * 180 / 1024.0;
        const double height = h - std::floor(strip);
        Viewport = {0, std::ceil(strip), w, height};
        Proj = glm::perspective(glm::radians(45.0), w / height, 0.1, 100.0);
        for (int i = 0; i < 16; ++i) Model[i / 4][i % 4] = ModelViewMatrix[i];
    }
    // The device pixel (from the top left) where a ground point shows.
    std::array<double, 2> PixelOf(double x, double y) const {
        const glm::dvec3 p = glm::project(glm::dvec3(x, y, 0), Model, Proj, Viewport);
        return {p.x, H - p.y};
    }
    // The ground point under a device pixel (from the top left).
    std::array<double, 2> GroundAt(double px, double py) const {
        const glm::dvec3 a = glm::unProject(glm::dvec3(px, H - py, 0), Model, Proj, Viewport);
        const glm::dvec3 b = glm::unProject(glm::dvec3(px, H - py, 1), Model, Proj, Viewport);
        const double k = a.z / (a.z - b.z);
        return {a.x + k * (b.x - a.x), a.y + k * (b.y - a.y)};
    }
};

// The ratio the test's desktop asks for; its main sets it.
double Ratio() {
    const char* ratio = std::getenv("VX_HIDPI_RATIO");
    return ratio ? std::atof(ratio) : 2;
}

// A command's four parameters, copied out of the packed record.
std::array<float, 4> Params(const TCommand& c) {
    return {c.Param1, c.Param2, c.Param3, c.Param4};
}

class HiDpiTest : public shelltest::WindowFixture {
protected:
    // The start world of Kleinmond with the camera on the local player's ships, after frames.
    void StartShown() {
        StartGame("Kleinmond");
        ASSERT_EQ(Form1->devicePixelRatio(), Ratio()) << "the desktop gives another ratio";
        controller->ExecuteIssued = true;
        TPlayer& p = *::Game->LocalPlayerState;
        p.ViewX = 55;
        p.ViewY = 60;
        for (int i = 0; i < 3; ++i) Frame();
        device = NativeWindowSize(Form1->winId());
        ASSERT_FALSE(device.isEmpty());
    }
    // Real X input, in the server's pixels relative to the game window.
    void X(const QStringList& steps) {
        QStringList args;
        for (const QString& s : steps) args += s.split(' ');
        QProcess xdotool;
        xdotool.start("xdotool", args);
        ASSERT_TRUE(xdotool.waitForFinished(vxtest::LimitMs(20000)));
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }
    QString Move(double x, double y) const {
        return QString("mousemove --window %1 %2 %3")
            .arg(Form1->winId())
            .arg(std::lround(x))
            .arg(std::lround(y));
    }
    // Waits for the input to issue a command of that kind and returns the latest one.
    TCommand Issued(std::uint8_t kind) {
        const auto found = [&] {
            return std::any_of(controller->Issued.begin(), controller->Issued.end(),
                               [&](const TCommand& c) { return c.Kind == kind; });
        };
        EXPECT_TRUE(PumpUntil(found)) << "no command of kind " << int(kind);
        TCommand last{};
        for (const TCommand& c : controller->Issued)
            if (c.Kind == kind) last = c;
        return last;
    }

    QSize device;
};

TEST_F(HiDpiTest, TheFrameFillsEveryDevicePixelOfTheWindow) {
    ASSERT_NO_FATAL_FAILURE(StartShown());
    const int w = device.width(), h = device.height();
    EXPECT_EQ(QSize(w, h), Form1->size() * Ratio());
    EXPECT_EQ(ClientWidth(), w);
    EXPECT_EQ(ClientHeight(), h);

    RenderRC->makeCurrent(RenderDC);
    glReadBuffer(GL_BACK);
    const picturetest::Picture shot(w, h);
    ASSERT_TRUE(shot.Save("hidpi_game_window.png"));

    // Outside the lower-left quarter the picture is more than the clear colour: the scene in the
    // upper right, and the panel along the bottom to the right edge.
    const Rgb clear = picturetest::Scaled(0.1, 0.1, 0.2);
    const auto drawnShare = [&](int x0, int y0, int x1, int y1) {
        int drawn = 0, probed = 0;
        for (int y = y0; y < y1; y += 4)
            for (int x = x0; x < x1; x += 4, ++probed) drawn += MaxDiff(shot.At(x, y), clear) > 3;
        return double(drawn) / probed;
    };
    EXPECT_GT(drawnShare(w / 2, h / 2, w, h), 0.5) << "of the upper-right quarter";
    EXPECT_GT(drawnShare(w / 2, 0, w, w / 16), 0.9) << "of the panel's right half";

    // The ships, each face where the main view of the whole window puts it.
    const auto view = picturetest::Projector::MainView(w, h);
    const double panelTop = w / 4.0;
    // Faces as large as those the window's test probes at a ratio of 1.
    const double minArea = 60 * Ratio() * Ratio();
    int faces = 0;
    for (int i = 0; i < ::Game->Engine->GetCount(); ++i) {
        auto* u = dynamic_cast<TControlledUnit*>(::Game->Engine->GetItem(i));
        if (!u) continue;
        for (const auto& f :
             picturetest::UnitFaces(view, u->X, u->Y, u->Z, u->Angle, u->Bank, minArea)) {
            if (f.At[0] < 6 || f.At[0] >= w - 6 || f.At[1] < panelTop + 6 || f.At[1] >= h - 6)
                continue;
            const auto [x, y] = picturetest::Projector::Pixel(f.At);
            if (MaxDiff(shot.At(x, y), f.Colour) >= 24)
                ADD_FAILURE() << "unit " << u->Id << " face " << f.Face << " at " << x << ", " << y
                              << ": " << shot.At(x, y) << " not " << f.Colour;
            ++faces;
        }
    }
    EXPECT_GT(faces, 20);

    // The minimap at the bottom left, scaled with the full width: the camera's footprint in
    // white through the ground under the main view's corners.
    const double scale = w / 1024.0;
    const double m = std::max(::Game->Width, ::Game->Height), s = 200 / m;
    const double dx = std::max(0, ::Game->Height - ::Game->Width) / 2.0,
                 dy = std::max(0, ::Game->Width - ::Game->Height) / 2.0;
    const TMainView main(w, h);
    const std::array<std::array<double, 2>, 4> corners = {
        main.GroundAt(0, 0), main.GroundAt(0, h - main.Viewport[1]),
        main.GroundAt(w, h - main.Viewport[1]), main.GroundAt(w, 0)};
    int footprint = 0;
    for (int k = 0; k < 4; ++k)
        for (double t : {0.25, 0.5, 0.75}) {
            const auto& a = corners[k];
            const auto& b = corners[(k + 1) % 4];
            const double gx = a[0] + t * (b[0] - a[0]), gy = a[1] + t * (b[1] - a[1]);
            const int px = static_cast<int>((28 + (gx + dx) * s) * scale);
            const int py = static_cast<int>((228 - (gy + dy) * s) * scale);
            bool white = false;
            for (int j = -2; j <= 2; ++j)
                for (int i = -2; i <= 2; ++i)
                    white = white || MaxDiff(shot.At(px + i, py + j), Rgb{255, 255, 255}) <= 3;
            footprint += white;
        }
    EXPECT_EQ(footprint, 12) << "points on the camera's footprint";
}

TEST_F(HiDpiTest, ClicksLandOnWhatTheyPointAt) {
    ASSERT_NO_FATAL_FAILURE(StartShown());
    const TMainView view(device.width(), device.height());
    TGame& game = *::Game;
    TPlayer& p = *game.LocalPlayerState;
    // Within a few device pixels: the view is some 25 map units over 1392 pixels.
    const double near = 0.06;

    // A drag over the local player's ships selects them.
    const std::array<double, 2> from{300, 80}, to{840, 380};
    X({Move(from[0], from[1]), "mousedown 1", Move((from[0] + to[0]) / 2, to[1]),
       Move(to[0], to[1]), "mouseup 1"});
    const auto select = Params(Issued(cmdSelectRect));
    const auto a = view.GroundAt(from[0], from[1]), b = view.GroundAt(to[0], to[1]);
    EXPECT_NEAR(select[0], a[0], near);
    EXPECT_NEAR(select[1], a[1], near);
    EXPECT_NEAR(select[2], b[0], near);
    EXPECT_NEAR(select[3], b[1], near);
    Frame();
    ASSERT_FALSE(p.Selection.empty());
    for (const std::int32_t id : p.Selection) {
        auto* u = dynamic_cast<TControlledUnit*>(game.ObjectAt(id));
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->Player, game.LocalPlayer);
        EXPECT_TRUE(u->X > a[0] - 1 && u->X < b[0] + 1 && u->Y > a[1] - 1 && u->Y < b[1] + 1)
            << "unit " << u->Id << " at " << u->X << ", " << u->Y << " is outside the drag";
    }

    // A right click sends them to the ground point under the cursor.
    const double tx = p.ViewX + 4, ty = p.ViewY - 3;
    const auto at = view.PixelOf(tx, ty);
    controller->Issued.clear();
    X({Move(at[0], at[1]), "click 3"});
    const auto order = Params(Issued(cmdMoveTo));
    EXPECT_NEAR(order[1], tx, near);
    EXPECT_NEAR(order[2], ty, near);
    Frame();
    for (const std::int32_t id : p.Selection) {
        auto* u = dynamic_cast<TControlledUnit*>(game.ObjectAt(id));
        ASSERT_NE(u, nullptr);
        EXPECT_TRUE(u->Moving);
        EXPECT_EQ(u->TargetX, order[1]);
        EXPECT_EQ(u->TargetY, order[2]);
    }

    // The minimap and the event view where they are drawn: the minimap's centre is the map's
    // centre, and a left click on the event view's square brings the camera to the event focus.
    const double scale = device.width() / 1024.0;
    controller->Issued.clear();
    X({Move(128 * scale, device.height() - 128 * scale), "click 3"});
    const auto minimap = Params(Issued(cmdMoveTo));
    EXPECT_EQ(minimap[1], game.Width / 2.0f);
    EXPECT_EQ(minimap[2], game.Height / 2.0f);
    p.EventX = 17;
    p.EventY = 23;
    X({Move((607 + 75) * scale, device.height() - (26 + 75) * scale), "click 1"});
    EXPECT_TRUE(PumpUntil([&] { return p.ViewX == 17 && p.ViewY == 23; }))
        << "the camera is at " << p.ViewX << ", " << p.ViewY;
    EXPECT_FALSE(Selecting);
}

}  // namespace
