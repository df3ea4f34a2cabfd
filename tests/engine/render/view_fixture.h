#pragma once
// A shown game window with graphics started, and a blank game whose local player the views
// follow. Resets the renderer's view state around each test.
#include <GL/gl.h>

#include <QGuiApplication>
#include <memory>

#include "engine/game/engine_game.h"
#include "engine/game/view_state.h"
#include "tests/engine/render/render_fixture.h"

namespace rendertest {

inline void ResetViewState() {
    VisibleMinX = VisibleMinY = VisibleMaxX = VisibleMaxY = 0;
    ModelViewMatrix = InverseModelView = IdentityMatrix();
    CameraPitch = 30;
    CameraDistance = 12;
    ViewPitch = 0;
    ViewportHeight = 0;
    FocalLength = 0;
}

class ViewFixture : public RenderFixture {
protected:
    std::unique_ptr<TGame> game;

    void SetUp() override {
        RenderFixture::SetUp();
        InitGraphics(&window);
        ResetViewState();
        game = TGame::CreateBlank(100, 100, 2, 1);
        ::Game = game.get();
        Player().ViewX = Player().ViewY = 50;
        Player().EventX = Player().EventY = 50;
    }
    void TearDown() override {
        ::Game = nullptr;
        game.reset();
        ResetViewState();
        RenderFixture::TearDown();
    }
    TPlayer& Player() { return *game->LocalPlayerState; }

    // Resizes the shown window and waits until its new client size is in force.
    void Resize(int w, int h) {
        window.resize(w, h);
        for (int i = 0; i < 200 && (window.width() != w || window.height() != h); ++i)
            QGuiApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_EQ(window.width(), w);
        ASSERT_EQ(window.height(), h);
    }

    static std::array<GLint, 4> Viewport() {
        std::array<GLint, 4> v{};
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    }
};

}  // namespace rendertest
