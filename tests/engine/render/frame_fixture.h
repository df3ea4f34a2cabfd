#pragma once
// The game's rendering context on a 1024 x 768 window, the detail settings and a small game of
// our own as ::Game, with helpers to set up plain views and read pixels and GL state back.
#include <GL/gl.h>

#include <array>
#include <memory>

#include "engine/game/engine_game.h"
#include "engine/game/view_state.h"
#include "engine/render/selection_drag.h"
#include "foundation/settings.h"
#include "tests/engine/render/render_fixture.h"

namespace frametest {

constexpr int W = 1024, H = 768;

class FrameFixture : public rendertest::RenderFixture {
protected:
    std::unique_ptr<TGame> game;

    void SetUp() override {
        Start();
        InitGraphics(&window);
        GlobalSettings = std::make_unique<TSettings>();
        ResetViewState();
    }
    void TearDown() override {
        ::Game = nullptr;
        game.reset();
        GlobalSettings.reset();
        ResetViewState();
        RenderFixture::TearDown();
    }
    static void ResetViewState() {
        VisibleMinX = VisibleMinY = VisibleMaxX = VisibleMaxY = 0;
        FocalLength = 0;
        ViewportHeight = 0;
        ViewPitch = 0;
        ModelViewMatrix = InverseModelView = IdentityMatrix();
        Selecting = false;
        SelectStartX = SelectStartY = CursorX = CursorY = 0;
    }
    TGame& MakeGame(int width, int height, int players = 4, int local = 1) {
        ::Game = nullptr;
        game.reset();
        game = TGame::CreateBlank(width, height, static_cast<std::uint8_t>(players),
                                  static_cast<std::uint8_t>(local));
        ::Game = game.get();
        return *game;
    }
    void SetVisible(double minX, double minY, double maxX, double maxY) {
        VisibleMinX = minX;
        VisibleMinY = minY;
        VisibleMaxX = maxX;
        VisibleMaxY = maxY;
    }
    // A straight-down view of the map rectangle x0..x1, y0..y1 over the whole window, map y
    // growing downwards and mirrored like the game's 3-D views (clockwise faces shown).
    static void MapView(double x0, double x1, double y0, double y1) {
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(x0, x1, y1, y0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Window pixel of a map point under MapView.
    static std::array<int, 2> PixelOf(double x, double y, double x0, double x1, double y0,
                                      double y1) {
        return {static_cast<int>((x - x0) / (x1 - x0) * W),
                static_cast<int>((y1 - y) / (y1 - y0) * H)};
    }
};

inline std::array<int, 3> PixelAt(int x, int y) {
    std::array<std::uint8_t, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2]};
}

inline void ClearTo(float grey) {
    glClearColor(grey, grey, grey, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace frametest
