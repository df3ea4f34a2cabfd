// Nebulae, explosions and crystal moons.
#include <GL/gl.h>

#include <numbers>

#include "engine/game/engine_game.h"
#include "engine/render/object_drawing.h"
#include "engine/render/primitives.h"
#include "engine/render/render_context.h"
#include "engine/resources/texture.h"

namespace {

// The local player's cell under the object is explored but not in sight now.
bool OnlyExplored(const TGameObject& Obj) {
    // Only this value counts as explored but out of sight; every other value selects the
    // full-brightness drawing in both crystal moon bodies.
    return Obj.CellVisibility(Obj.Game->LocalPlayer) == 1;
}

}  // namespace

// Loads the identity because DrawOffsetBillboard builds its square in eye space from
// ModelViewMatrix. The nebula is pulled half its radius towards the eye so it tends to win the
// depth test against scenery near its centre. It leaves blending and texturing off and the nebula
// texture unbound.
void DrawNebula(TNebula& Nebula) {
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    TexNebula->Bind();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(Nebula.Color[0], Nebula.Color[1], Nebula.Color[2], 1);
    // The drift moves only the drawn x and y; the nebula's own position and its z are untouched.
    DrawOffsetBillboard(MakeVector(Nebula.X + Nebula.DriftX, Nebula.Y + Nebula.DriftY, Nebula.Z, 1),
                        static_cast<float>(Nebula.Radius * 0.5), Nebula.Radius);
    glDisable(GL_BLEND);
    TexNebula->Unbind();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

// Picks one atlas cell by Frame through the texture matrix. That matrix is reset before the
// function returns, so later textured draws see plain coordinates.
void DrawExplosion(TExplosion& Explosion) {
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    TexBlueExplosion->Bind();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3f(1, 1, 1);
    // The atlas: 8 cells along s by 2 along t, 7 of each band used.
    glMatrixMode(GL_TEXTURE);
    glScalef(0.125f, 0.5f, 1);
    // The scale is applied after the translation, so frame 9 translates by (2, 1) and then samples
    // s from 0.25 to 0.375 and t from 0.5 to 1.
    glTranslatef(static_cast<float>(Explosion.Frame % 7), static_cast<float>(Explosion.Frame / 7),
                 0);
    DrawBillboard(MakeVector(Explosion.X, Explosion.Y, Explosion.Z, 1), Explosion.Radius);
    // This must come before the switch back to GL_MODELVIEW, because glLoadIdentity acts on the
    // current matrix mode.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_BLEND);
    TexBlueExplosion->Unbind();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

// Drawn in world coordinates under the view matrix, with the unit sphere scaled to Radius. The
// function binds the texture but does not enable texturing, so whether the texture shows depends
// on the state in force.
void DrawCrystalMoonBody(TCrystalMoon& Moon) {
    glPushMatrix();
    glTranslatef(Moon.X, Moon.Y, 0);
    glRotatef(static_cast<float>(Moon.Angle * (180 / std::numbers::pi)), 0, 0, 1);
    if (Moon.Radius != 1) glScalef(Moon.Radius, Moon.Radius, Moon.Radius);
    TexKristallmond->Bind();
    if (OnlyExplored(Moon))
        glColor3f(0.5f, 0.5f, 0.5f);
    else
        glColor3f(1, 1, 1);
    DrawSphere();
    TexKristallmond->Unbind();
    glPopMatrix();
}

// The glow is an eye-space quad at z 0 facing the eye ray, with a half side of 1.6 × Radius; for
// example, radius 2 gives 3.2. When the cell is only explored, the glow keeps its alpha but has
// half the colour.
void DrawCrystalMoonGlow(TCrystalMoon& Moon) {
    glPushMatrix();
    glLoadIdentity();
    TexAura->Bind();
    glEnable(GL_BLEND);  // with the blend function in force
    if (OnlyExplored(Moon))
        glColor4f(0.1f, 0.05f, 0.5f, 0.7f);
    else
        glColor4f(0.2f, 0.1f, 1.0f, 0.7f);
    DrawFacingQuad(MakeVector(Moon.X, Moon.Y, 0, 1), static_cast<float>(1.6 * Moon.Radius));
    glPopMatrix();
    glDisable(GL_BLEND);
    // The glow texture stays bound and texturing stays on.
}
