/*
 * Implements the view geometry with GLM and defines the shared view globals, the two matrices
 * starting as the identity and the rest at zero.
 */
#include "engine/game/view_state.h"

#include <cmath>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

TMatrix4 IdentityMatrix() {
    TMatrix4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

TVec4 Transform(const TMatrix4& m, const TVec4& v) {
    // make_mat4 reads the 16 floats column by column, the same order as TMatrix4, so no transpose
    // is needed.
    const glm::vec4 r = glm::make_mat4(m.data()) * glm::vec4(v.X, v.Y, v.Z, v.W);
    return {r.x, r.y, r.z, r.w};
}

TMatrix4 InvertMatrix(const TMatrix4& m) {
    const glm::mat4 g = glm::make_mat4(m.data());
    const float det = glm::determinant(g);
    if (std::fabs(det) < 1e-100) return IdentityMatrix();
    const glm::mat4 inv = glm::inverse(g);
    TMatrix4 r;
    // value_ptr gives the columns back in that same order.
    std::memcpy(r.data(), glm::value_ptr(inv), sizeof r);
    return r;
}

double VisibleMinX = 0;
double VisibleMinY = 0;
double VisibleMaxX = 0;
double VisibleMaxY = 0;

TMatrix4 ModelViewMatrix = IdentityMatrix();
TMatrix4 InverseModelView = IdentityMatrix();

int CameraPitch = 0;
int CameraDistance = 0;
int ViewPitch = 0;
int ViewportHeight = 0;
double FocalLength = 0;
