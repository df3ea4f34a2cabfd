#include "engine/game/view_state.h"

TMatrix4 IdentityMatrix() {
    TMatrix4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

TVec4 Transform(const TMatrix4& m, const TVec4& v) {
    TVec4 r;
    r.X = m[0] * v.X + m[4] * v.Y + m[8] * v.Z + m[12] * v.W;
    r.Y = m[1] * v.X + m[5] * v.Y + m[9] * v.Z + m[13] * v.W;
    r.Z = m[2] * v.X + m[6] * v.Y + m[10] * v.Z + m[14] * v.W;
    r.W = m[3] * v.X + m[7] * v.Y + m[11] * v.Z + m[15] * v.W;
    return r;
}

double VisibleMinX = 0;
double VisibleMinY = 0;
double VisibleMaxX = 0;
double VisibleMaxY = 0;

TMatrix4 ModelViewMatrix = IdentityMatrix();
TMatrix4 InverseModelView = IdentityMatrix();

double CameraPitch = 0;
double CameraDistance = 0;
double ViewPitch = 0;
int ViewportHeight = 0;
double FocalLength = 0;
