/*
 * Draws the fixed layers around the sprites: the background band and map grid of the 3-D views,
 * the drag rectangle, and the overlay's minimap, panel and markers. The 3-D layers read the
 * visible rectangle and pitch of the last view set-up; the overlay layers turn HudSpace units into
 * client pixels through Hud. The minimap's fog and its markers share ApplyMinimapMapping, so both
 * land on one square.
 */
#include "engine/render/layers.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/game/engine_game.h"
#include "engine/render/fog_display.h"
#include "engine/render/render_context.h"
#include "engine/render/selection_drag.h"
#include "engine/render/views.h"
#include "engine/resources/texture.h"
#include "foundation/settings.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// Pixels of `units` HudSpace units at client width `w`, in real arithmetic.
double Hud(double units, int w) {
    // At width 1280, 28 units are 28 * 1280 / 1024 = 35 pixels.
    return units * w / 1024;
}

// The minimap mapping on the current model-view matrix: the map's longer side over the 200
// units of the square, the shorter one centred, map y downwards.
void ApplyMinimapMapping(const TGame& g, int w) {
    const std::int32_t m = std::max(g.Width, g.Height);
    const double dx = std::max(0, g.Height - g.Width) / 2.0;
    const double dy = std::max(0, g.Width - g.Height) / 2.0;
    glTranslatef(static_cast<float>(Hud(28, w)), static_cast<float>(Hud(28, w)), 0);
    glScalef(static_cast<float>(Hud(200, w) / m), static_cast<float>(-Hud(200, w) / m), 1);
    // GL applies the last translation first. For a 300 x 200 map at width 1024: m = 300, dy = 50,
    // and map (0, 0) goes to (0, -250), then (0, 166.7) after scaling, then (28, 194.7), as
    // MapToHud gives.
    glTranslatef(static_cast<float>(dx), static_cast<float>(dy - m), 0);
}

void GridColour(std::int64_t index) {
    const float grey = index % 2 != 0 ? 0.4f : 0.8f;
    glColor3f(grey, grey, grey);
}

}  // namespace

void DrawBackground() {
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    // With depth testing and writes off, the band never hides anything drawn later; both are
    // switched back on at the end, whatever they were before.
    glDepthMask(GL_FALSE);
    glColor3f(0.5f, 0.5f, 0.5f);
    TexOrion->Bind();
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= 9; ++i) {
        // Ten rows at 5-degree steps from -22.5 to 22.5 degrees, tan setting them at equal angles
        // on the plane z = -1. At pitch 0, t runs from 1 to about 0.57; at pitch 60 the last row
        // reaches t = 0.
        const double a = (5.0 * i - 22.5) * Pi / 180;
        const float y = static_cast<float>(std::tan(a));
        const float t = static_cast<float>(1 - (5.0 * i + ViewPitch) / 105);
        glTexCoord2f(0, t);
        glVertex3f(-0.9f, y, -1);
        glTexCoord2f(1, t);
        glVertex3f(0.9f, y, -1);
    }
    glEnd();
    TexOrion->Unbind();
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
}

void DrawGrid() {
    glDisable(GL_TEXTURE_2D);
    // A view degenerate enough to give NaN bounds has no visible part of the map.
    if (std::isnan(VisibleMinX) || std::isnan(VisibleMinY) || std::isnan(VisibleMaxX) ||
        std::isnan(VisibleMaxY))
        return;
    const TGame& g = *::Game;
    // The NaN test has to come first because these clamps hide a NaN: std::max(0.0, NaN) is 0.0
    // and std::min(Width, NaN) is Width.
    const double minX = std::max(0.0, VisibleMinX), minY = std::max(0.0, VisibleMinY);
    const double maxX = std::min<double>(g.Width, VisibleMaxX);
    const double maxY = std::min<double>(g.Height, VisibleMaxY);
    const std::int64_t firstColumn = FloorClamped(std::max(0.0, VisibleMinX / 3));
    // Lines fall every 3 map units; the indices come from the visible bounds, while each line's
    // extent is clipped to the map.
    const std::int64_t lastColumn = CeilClamped(maxX) / 3;
    const std::int64_t firstRow = FloorClamped(std::max(0.0, VisibleMinY / 3));
    const std::int64_t lastRow = CeilClamped(maxY) / 3;
    glBegin(GL_LINES);
    for (std::int64_t i = firstColumn; i <= lastColumn; ++i) {
        GridColour(i);
        const auto x = static_cast<float>(3 * i);
        glVertex3f(x, static_cast<float>(minY), -0.01f);
        glVertex3f(x, static_cast<float>(maxY), -0.01f);
    }
    for (std::int64_t j = firstRow; j <= lastRow; ++j) {
        GridColour(j);
        const auto y = static_cast<float>(3 * j);
        glVertex3f(static_cast<float>(minX), y, -0.01f);
        glVertex3f(static_cast<float>(maxX), y, -0.01f);
    }
    glEnd();
}

void DrawSelectionRect() {
    if (!Selecting) return;
    glPushMatrix();
    // The smaller corner and the absolute extents map the unit square onto a drag in any
    // direction: start (10, 4) and cursor (6, 9) give origin (6, 4) and size (4, 5).
    glTranslatef(static_cast<float>(std::min(SelectStartX, CursorX)),
                 static_cast<float>(std::min(SelectStartY, CursorY)), 0);
    glScalef(static_cast<float>(std::fabs(CursorX - SelectStartX)),
             static_cast<float>(std::fabs(CursorY - SelectStartY)), 1);
    const auto corners = [] {
        glVertex3f(0, 0, 0.01f);
        glVertex3f(0, 1, 0.01f);
        glVertex3f(1, 1, 0.01f);
        glVertex3f(1, 0, 0.01f);
    };
    glColor3f(0, 0.5f, 1);
    glBegin(GL_LINE_LOOP);
    corners();
    glEnd();
    if (GlobalSettings->FillSelection) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(0, 0, 1, 0.25f);
        glBegin(GL_QUADS);
        corners();
        glEnd();
        glDisable(GL_BLEND);
    }
    glPopMatrix();
}

void DrawMinimap() {
    const TGame& g = *::Game;
    const int w = ClientWidth();
    const auto width = static_cast<float>(g.Width), height = static_cast<float>(g.Height);

    // The background image, stretched over the whole square whatever the map's proportions.
    glPushMatrix();
    glTranslatef(static_cast<float>(Hud(28, w)), static_cast<float>(Hud(28, w)), 0);
    // Unlike the fog below, each axis scales by its own map side, and the flip with the
    // translation by -height puts map row 0 at the top of the square.
    glScalef(static_cast<float>(Hud(200, w) / g.Width), static_cast<float>(-Hud(200, w) / g.Height),
             1);
    glTranslatef(0, -height, 0);
    glColor3f(0.7f, 0.7f, 0.7f);
    TexOrion->Bind();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(0, 1);
    glVertex2f(0, height);
    glTexCoord2f(1, 1);
    glVertex2f(width, height);
    glTexCoord2f(1, 0);
    glVertex2f(width, 0);
    glEnd();
    glPopMatrix();

    // The fog image over it, through the minimap mapping.
    glPushMatrix();
    ApplyMinimapMapping(g, w);
    glColor4f(1, 1, 1, 0.75f);
    BindFogTexture();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const double texW = FogBitmap->Width(), texH = FogBitmap->Height();
    // The map covers only part of the fog image: a map 200 cells wide in an image 256 wide gives s
    // = 0.78125, so the unused texels stay off the square.
    const auto s = static_cast<float>(g.Width / texW), t = static_cast<float>(g.Height / texH);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(0, t);
    glVertex2f(0, height);
    glTexCoord2f(s, t);
    glVertex2f(width, height);
    glTexCoord2f(s, 0);
    glVertex2f(width, 0);
    glEnd();
    UnbindFogTexture();
    glPopMatrix();
}

void DrawInterfacePanel() {
    const auto w = static_cast<float>(ClientWidth());
    glEnable(GL_BLEND);
    glColor3f(1, 1, 1);
    TexInterface->Bind();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(0, 0);
    glTexCoord2f(1, 1);
    glVertex2f(w, 0);
    glTexCoord2f(1, 0);
    glVertex2f(w, w / 4);
    glTexCoord2f(0, 0);
    glVertex2f(0, w / 4);
    glEnd();
    TexInterface->Unbind();
    glDisable(GL_BLEND);
}

void DrawMinimapMarkers() {
    TGame& g = *::Game;
    const int w = ClientWidth();
    glPushMatrix();
    ApplyMinimapMapping(g, w);

    // The ground the main view shows: its viewport's corners, unprojected.
    glColor3f(1, 1, 1);
    // Each corner of the main viewport, in pixels, goes through Unproject to a map point, and the
    // loop joins the four.
    const int corners[4][2] = {{0, 0}, {0, ViewportHeight}, {w, ViewportHeight}, {w, 0}};
    glBegin(GL_LINE_LOOP);
    for (const auto& c : corners) {
        double x = 0, y = 0;
        Unproject(c[0], c[1], x, y);
        glVertex3f(static_cast<float>(x), static_cast<float>(y), 0);
    }
    glEnd();

    glBegin(GL_POINTS);
    for (int i = 0, n = g.Engine->GetCount(); i < n; ++i) {
        auto* unit = dynamic_cast<Tunit*>(g.Engine->GetItem(i));
        // Items that are not Tunit objects, or that the local player cannot see, give no point;
        // each point takes its owner's colour.
        if (!unit || !unit->IsVisibleTo(g.LocalPlayer)) continue;
        const TPlayerColor c = g.PlayerAt(unit->Player).Color;
        glColor3ub(c.R, c.G, c.B);
        glVertex3f(unit->X, unit->Y, 0);
    }
    glEnd();
    glDisable(GL_BLEND);
    glPopMatrix();
}
