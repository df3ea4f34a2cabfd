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

// The identity matrix.
TMatrix4 IdentityMatrix();
// M applied to the column vector V.
TVec4 Transform(const TMatrix4& m, const TVec4& v);

extern double VisibleMinX;
extern double VisibleMinY;
extern double VisibleMaxX;
extern double VisibleMaxY;

extern TMatrix4 ModelViewMatrix;
extern TMatrix4 InverseModelView;

extern double CameraPitch;
extern double CameraDistance;
extern double ViewPitch;
extern int ViewportHeight;
extern double FocalLength;
