#include "engine/render/frame.h"

#include <GL/gl.h>

#include "engine/game/engine_game.h"
#include "engine/render/fog_display.h"
#include "engine/render/layers.h"
#include "engine/render/primitives.h"
#include "engine/render/render_context.h"
#include "engine/render/views.h"
#include "engine/resources/bmp_font.h"
#include "engine/resources/texture.h"
#include "foundation/eventlog.h"
#include "foundation/settings.h"

namespace {

// The sprite passes of one 3-D pass: solid objects, then the blended ones without depth writes.
void DrawSprites(TGame& g) {
    g.Engine->Draw();
    glDepthMask(GL_FALSE);
    g.Engine->AlphaDraw();
}

void MarkSelection(TGame& g) {
    for (const std::int32_t id : g.LocalPlayerState->Selection)
        if (TIdentifiedObject* o = g.ObjectAt(id)) o->Selected = true;
}

// Kept on purpose: a laser strip from map (0, 0) to (30, 30) in every frame, its texture's s
// fixed at 0.625 by the texture matrix.
void DrawTestBeam() {
    TexLaser->Bind();
    glEnable(GL_BLEND);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glColor4f(0.3f, 1.0f, 0.0f, 0.7f);
    glTranslatef(0.625f, 0, 0);
    glScalef(0, 1, 1);
    DrawBeam(MakeVector(0, 0, 0, 1), MakeVector(30, 30, 0, 1), 0.05f);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDepthMask(GL_TRUE);
}

}  // namespace

void DrawGameFrame() {
    TGame& g = *::Game;
    CurrentStep = "Render";
    UpdateFogTexture();
    ClearScreen();

    if (GlobalSettings->ShowMiniScene) {
        SetupMiniSceneView();
        if (GlobalSettings->ShowBackground) DrawBackground();
        CurrentStep = "Miniscene:game.engine.draw";
        DrawSprites(g);
        glDepthMask(GL_TRUE);
        DrawFogLayer();
    }

    SetupSceneView();
    if (GlobalSettings->ShowBackground) DrawBackground();
    glDisable(GL_DEPTH_TEST);
    DrawGrid();
    glEnable(GL_DEPTH_TEST);

    CurrentStep = "game.engine.draw";
    MarkSelection(g);
    // Depth writes stay off through the fog and the selection rectangle, up to the test beam.
    DrawSprites(g);
    DrawFogLayer();
    DrawSelectionRect();

    DrawTestBeam();

    SetupOverlayView();
    DrawMinimap();
    DrawInterfacePanel();
    DrawMinimapMarkers();
    glColor3f(1, 0, 1);
    MainFont->TextOut(0, 0, "ABC");
    PresentFrame();
}
