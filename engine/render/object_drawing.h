#pragma once
// The drawing bodies of the game objects, which the model calls through ObjectDrawHooks
// (engine/game/draw_hooks.h). Bodies: the selection ring, units and shots
// object_drawing_units.cpp; nebulae, explosions and crystal moons object_drawing_scenery.cpp.

// Fills every entry of ObjectDrawHooks at once; InitGraphics calls it.
void InstallObjectDrawHooks();

// The entries, for the hooks table and for tests that draw one object directly.
class TIdentifiedObject;
class TControlledUnit;
class TShot;
class TNebula;
class TExplosion;
class TCrystalMoon;

void DrawSelectionRing(TIdentifiedObject& Obj);
void DrawControlledUnit(TControlledUnit& Unit);
void DrawShot(TShot& Shot);
void DrawNebula(TNebula& Nebula);
void DrawExplosion(TExplosion& Explosion);
void DrawCrystalMoonBody(TCrystalMoon& Moon);
void DrawCrystalMoonGlow(TCrystalMoon& Moon);
