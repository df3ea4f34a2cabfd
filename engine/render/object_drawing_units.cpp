// The selection ring of identified objects, the controlled units and the shots.
#include <GL/gl.h>

#include <numbers>

#include "engine/game/draw_hooks.h"
#include "engine/game/engine_game.h"
#include "engine/render/object_drawing.h"
#include "engine/render/primitives.h"
#include "engine/render/render_context.h"
#include "engine/resources/texture.h"

namespace {

// Converts radians to degrees for glRotatef, so π/2 becomes 90.
float Degrees(float radians) {
    return static_cast<float>(radians * (180 / std::numbers::pi));
}

}  // namespace

// The table is filled locally and then assigned in one step, so ObjectDrawHooks changes from empty
// to complete with no partly filled state in between.
void InstallObjectDrawHooks() {
    TObjectDrawHooks hooks;
    hooks.SelectionRing = DrawSelectionRing;
    hooks.ControlledUnit = DrawControlledUnit;
    hooks.Shot = DrawShot;
    hooks.Nebula = DrawNebula;
    hooks.Explosion = DrawExplosion;
    hooks.CrystalMoonBody = DrawCrystalMoonBody;
    hooks.CrystalMoonGlow = DrawCrystalMoonGlow;
    ObjectDrawHooks = hooks;
}

// The ring is tinted with the owner's player colour at alpha 180 of 255. The texture is bound and
// blending toggled even for unselected objects; only the billboard itself depends on Selected.
void DrawSelectionRing(TIdentifiedObject& Obj) {
    const TPlayerColor color = Obj.Game->PlayerAt(Obj.Player).Color;
    glColor4ub(color.R, color.G, color.B, 180);
    TexSelection->Bind();
    glEnable(GL_BLEND);  // with the blend function in force
    glPushMatrix();
    glLoadIdentity();
    if (Obj.Selected) DrawBillboard(MakeVector(Obj.X, Obj.Y, Obj.Z, 1), Obj.Radius);
    glPopMatrix();
    glDisable(GL_BLEND);
    // The selection texture stays bound and texturing stays on.
}

// Translate, turn about z by Angle, then bank about x with the sign reversed. The pop also
// discards the scale and turn that DrawUnitModel leaves on the matrix.
void DrawControlledUnit(TControlledUnit& Unit) {
    glPushMatrix();
    glTranslatef(Unit.X, Unit.Y, Unit.Z);
    glRotatef(Degrees(Unit.Angle), 0, 0, 1);
    glRotatef(-Degrees(Unit.Bank), 1, 0, 0);
    DrawUnitModel();
    glPopMatrix();
}

// Shots outside the ground rectangle saved by the last view setup are skipped; the bounds are
// inclusive. The shot is drawn at z 0 whatever its height.
void DrawShot(TShot& Shot) {
    if (!(VisibleMinX <= Shot.X && Shot.X <= VisibleMaxX && VisibleMinY <= Shot.Y &&
          Shot.Y <= VisibleMaxY))
        return;
    glPushMatrix();
    glTranslatef(Shot.X, Shot.Y, 0);
    glRotatef(Degrees(Shot.Angle), 0, 0, 1);
    DrawShotModel();
    glPopMatrix();
}
