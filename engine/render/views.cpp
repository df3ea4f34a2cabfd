// Bodies of views.h. The 3-D views mirror the y axis (determinant -1), so world +y points down
// the screen; faces drawn in world coordinates are wound clockwise.
#include "engine/render/views.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QWindow>
#include <cmath>
#include <numbers>

#include "engine/game/engine_game.h"
#include "engine/render/hud_space.h"
#include "engine/render/render_context.h"
#include "platform/core/errors.h"

namespace {

constexpr double DegToRad = std::numbers::pi / 180;

// Floor and Ceil of a pixel measure. Every caller passes a finite value well inside the 32-bit
// range; anything else (NaN included) gives 0, a defined empty measure.
int FloorPixels(double v) {
    if (!(v > -2147483648.0 && v < 2147483647.0)) return 0;
    return static_cast<int>(std::floor(v));
}
int CeilPixels(double v) {
    if (!(v > -2147483648.0 && v < 2147483647.0)) return 0;
    return static_cast<int>(std::ceil(v));
}

TPlayer& LocalPlayerState() {
    if (!::Game || !::Game->LocalPlayerState) throw Exception("No game to view");
    return *::Game->LocalPlayerState;
}

void SetPerspective(double aspect) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, aspect, 0.1, 100);
}

// The model-view matrix of a camera at pitch degrees and distance from (cx, cy, 0).
void SetCamera(int pitch, double distance, double cx, double cy) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(1, -1, 1);
    ViewPitch = pitch;
    glRotatef(static_cast<GLfloat>(ViewPitch), 1, 0, 0);
    const double a = ViewPitch * DegToRad;
    glTranslatef(static_cast<GLfloat>(-cx), static_cast<GLfloat>(-cy - distance * std::sin(a)),
                 static_cast<GLfloat>(-distance * std::cos(a)));
}

void SaveMatrices() {
    glGetFloatv(GL_MODELVIEW_MATRIX, ModelViewMatrix.data());
    InverseModelView = InvertMatrix(ModelViewMatrix);
}

// The ground rectangle from three pixels of the main viewport's size; the second result of the
// last two calls is dropped.
void SaveVisibleRect() {
    double dropped = 0;
    Unproject(0, 0, VisibleMinX, VisibleMinY);
    Unproject(0, ViewportHeight, dropped, VisibleMaxY);
    Unproject(ClientWidth(), 0, VisibleMaxX, dropped);
}

}  // namespace

QSize DevicePixelSize(const QWindow& window) {
    return window.size() * window.devicePixelRatio();
}

int ClientWidth() {
    return RenderDC ? DevicePixelSize(*RenderDC).width() : 0;
}

int ClientHeight() {
    return RenderDC ? DevicePixelSize(*RenderDC).height() : 0;
}

void SetupSceneView() {
    const int w = ClientWidth(), h = ClientHeight();
    const double p = checked::mul(w, 180) / 1024.0;

    glEnable(GL_DEPTH_TEST);
    ViewportHeight = h - FloorPixels(p);
    // Kept: the bottom rounds up and the height down, so the viewport may reach one row above
    // the window's top edge when p is not whole.
    glViewport(0, CeilPixels(p), w, ViewportHeight);
    SetPerspective(static_cast<double>(w) / ViewportHeight);

    const TPlayer& player = LocalPlayerState();
    SetCamera(CameraPitch, CameraDistance, player.ViewX, player.ViewY);
    SaveMatrices();
    FocalLength = ViewportHeight * 0.5 / std::tan(std::numbers::pi / 8);
    SaveVisibleRect();
}

void SetupMiniSceneView() {
    const int w = ClientWidth();

    glEnable(GL_DEPTH_TEST);
    const int side = CeilPixels(w * MiniSceneRect.Width / 1024);
    glViewport(FloorPixels(w * MiniSceneRect.Left / 1024),
               FloorPixels(w * MiniSceneRect.Bottom / 1024), side, side);
    SetPerspective(1.0);

    const TPlayer& player = LocalPlayerState();
    SetCamera(60, 5, player.EventX, player.EventY);
    SaveMatrices();
    // Deliberately the main view's height: picking and the visible rectangle of this pass work
    // through a main-sized viewport.
    FocalLength = ViewportHeight * 0.5 / std::tan(std::numbers::pi / 8);
    SaveVisibleRect();
}

void SetupOverlayView() {
    const int w = ClientWidth(), h = ClientHeight();
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, 0, 128);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Unproject(int X, int Y, double& WX, double& WY) {
    if (FocalLength == 0) return;
    const TVec4 e = Transform(InverseModelView, {0, 0, 0, 1});
    const TVec4 q = Transform(InverseModelView, {static_cast<float>(X - ClientWidth() / 2.0),
                                                 static_cast<float>(Y - ViewportHeight / 2.0),
                                                 static_cast<float>(FocalLength), 1});
    const float dx = q.X - e.X, dy = q.Y - e.Y, dz = q.Z - e.Z;
    const float k = e.Z / dz;
    WX = e.X + static_cast<double>(k) * dx;
    WY = e.Y - static_cast<double>(k) * dy;
}
