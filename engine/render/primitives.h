#pragma once
// The geometric building blocks of the drawing: three fixed models drawn in world coordinates
// (unit, shot, textured unit sphere) and four textured quads built in eye space (billboard, quad
// facing the eye ray, billboard pulled towards the eye, beam). Immediate mode on the current
// context; drawing only.
//
// World models: faces wound clockwise seen from outside, which the mirrored views show
// counter-clockwise. They set their own vertex colours (unit, shot) or none (sphere), enable and
// bind nothing.
// Eye-space quads: ModelViewMatrix holds the view in force, the caller has loaded the identity
// (inside a pushed matrix) and bound the texture and set colour and blending. Each is one
// GL_QUADS batch, counter-clockwise from the eye, a texture coordinate before each corner; the
// texture shows mirrored about its bottom-left to top-right diagonal (s up, t right). The last
// colour or texture coordinate issued stays current.
#include "engine/game/view_state.h"

TVec4 MakeVector(float X, float Y, float Z, float W);

// The unit model: multiplies the current matrix by a scale of 0.5 and a turn of -90 degrees
// about z, and does not restore it. Nose at (0.5, 0, 0), red; back face orange (left current).
void DrawUnitModel();
// A flat red triangle in z = 0 pointing along +x (red left current).
void DrawShotModel();
// A sphere of radius 1 in 64 x 32 quads, each its own batch; poles on z, s once around from +y.
void DrawSphere();

// A square of half side Half parallel to the image plane, centred on Pos.
void DrawBillboard(const TVec4& Pos, float Half);
// A square of half side Half perpendicular to the ray from the eye through Pos.
void DrawFacingQuad(const TVec4& Pos, float Half);
// The billboard moved DepthOffset towards the eye and shrunk to cover the same screen area.
void DrawOffsetBillboard(const TVec4& Pos, float DepthOffset, float Half);
// A strip from A to B facing the eye, s along it, t across. Coincident ends give a degenerate
// (NaN) quad, no error.
void DrawBeam(const TVec4& A, const TVec4& B, float HalfWidth);
