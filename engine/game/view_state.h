#pragma once
// The renderer's view state that the game objects read: the visible map rectangle of the last
// view set-up, the camera and the model-view matrices. The renderer writes these before it
// draws; the simulation never reads them while it ticks. No GL here.
#include <array>

// Four 32-bit floats; a position has W = 1.
struct TVec4 {
    float X = 0, Y = 0, Z = 0, W = 0;
};

// A 4x4 matrix of 32-bit floats in OpenGL's column-major order: element (row r, column c) at
// index c * 4 + r.
using TMatrix4 = std::array<float, 16>;

// The geometry of the views, in single precision (GLM).
// The identity matrix.
TMatrix4 IdentityMatrix();
// M applied to the column vector V.
TVec4 Transform(const TMatrix4& m, const TVec4& v);
// The inverse of M; the identity when M's determinant, in single precision, is below 1e-100 in
// magnitude (that is, zero).
TMatrix4 InvertMatrix(const TMatrix4& m);

extern double VisibleMinX;
extern double VisibleMinY;
extern double VisibleMaxX;
extern double VisibleMaxY;

extern TMatrix4 ModelViewMatrix;
extern TMatrix4 InverseModelView;

// Drawing only: never read by the simulation. Written by the view set-ups (engine/render/views.h)
// and, for the camera, by the game window.
extern int CameraPitch;     // degrees of tilt from straight down, 0 to 60
extern int CameraDistance;  // map units from the camera to its centre, 5 to 30
extern int ViewPitch;       // the pitch of the last 3-D view set-up
extern int ViewportHeight;  // pixels of the main 3-D viewport
extern double FocalLength;  // pixels; 0 until the first 3-D view set-up
