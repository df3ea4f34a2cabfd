/*
 * Emits the fixed models and the eye-space quads as immediate-mode OpenGL vertices. The world
 * models send vertices straight through the current matrix. Each quad first transforms its anchor
 * by ModelViewMatrix, then builds its corners in eye space and hands them to EmitQuad, which sends
 * each texture coordinate and then its vertex inside one GL_QUADS batch. EmitSquare gives the
 * axis-aligned square that both billboards share. Nothing here saves or restores GL state.
 */
#include "engine/render/primitives.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

namespace {

struct TCorner {
    float S, T;
    float X, Y, Z;
};

// The texture coordinate must come before its vertex, because glVertex takes whatever coordinate
// is current.
void EmitQuad(const TCorner (&corners)[4]) {
    glBegin(GL_QUADS);
    for (const TCorner& c : corners) {
        glTexCoord2f(c.S, c.T);
        glVertex3f(c.X, c.Y, c.Z);
    }
    glEnd();
}

// The billboard's square around (cx, cy) at depth z.
void EmitSquare(float cx, float cy, float z, float half) {
    // Half 2 around (1, 1) spans −1 to 3 in both x and y.
    EmitQuad({{0, 0, cx - half, cy - half, z},
              {0, 1, cx + half, cy - half, z},
              {1, 1, cx + half, cy + half, z},
              {1, 0, cx - half, cy + half, z}});
}

}  // namespace

TVec4 MakeVector(float X, float Y, float Z, float W) {
    return {X, Y, Z, W};
}

void DrawUnitModel() {
    glScalef(0.5f, 0.5f, 0.5f);
    glRotatef(-90, 0, 0, 1);  // authored nose along +y, drawn along angle 0

    const float n[3] = {0, 1, 0};
    const float l[3] = {-0.75f, -0.5f, -0.433f};
    const float r[3] = {0.75f, -0.5f, -0.433f};
    const float t[3] = {0, -0.5f, 0.866f};
    glBegin(GL_TRIANGLES);
    glColor3f(1, 0, 0), glVertex3fv(n);
    glColor3f(0, 1, 0), glVertex3fv(l);
    glColor3f(0, 1, 0), glVertex3fv(r);

    glColor3f(1, 0, 0), glVertex3fv(n);
    glColor3f(0, 1, 1), glVertex3fv(t);
    glColor3f(0, 1, 1), glVertex3fv(l);

    glColor3f(1, 0, 0), glVertex3fv(n);
    glColor3f(0, 0, 1), glVertex3fv(r);
    glColor3f(0, 0, 1), glVertex3fv(t);

    // The back face uses one colour at all three corners, so it is flat orange.
    glColor3f(1, 0.5f, 0), glVertex3fv(r);
    glColor3f(1, 0.5f, 0), glVertex3fv(l);
    glColor3f(1, 0.5f, 0), glVertex3fv(t);
    glEnd();
}

void DrawShotModel() {
    glBegin(GL_TRIANGLES);
    glColor3f(1, 0, 0);
    glVertex3f(0.1f, 0, 0);
    glVertex3f(-0.1f, -0.1f, 0);
    glVertex3f(-0.1f, 0.1f, 0);
    glEnd();
}

void DrawSphere() {
    // The angle step is π/32. m from 0 to 64 goes once around (64 × π/32 = 2π), and n from −16 to
    // 16 goes from pole to pole. So s = m/64 and t = (n + 16)/32 each run from 0 to 1; n = −16 is
    // the pole at z = −1 with t = 0.
    const double a = std::numbers::pi / 32;
    const auto corner = [a](int m, int n) {
        glTexCoord2f(static_cast<float>(m / 64.0), static_cast<float>((n + 16) / 32.0));
        glVertex3f(static_cast<float>(std::sin(m * a) * std::cos(n * a)),
                   static_cast<float>(std::cos(m * a) * std::cos(n * a)),
                   static_cast<float>(std::sin(n * a)));
    };
    for (int i = 0; i <= 63; ++i) {
        for (int j = -16; j <= 15; ++j) {
            // Every quad is a separate glBegin/glEnd pair, 64 × 32 = 2048 batches per sphere.
            glBegin(GL_QUADS);
            corner(i, j);
            corner(i + 1, j);
            corner(i + 1, j + 1);
            corner(i, j + 1);
            glEnd();
        }
    }
}

void DrawBillboard(const TVec4& Pos, float Half) {
    const TVec4 c = Transform(ModelViewMatrix, Pos);
    EmitSquare(c.X, c.Y, c.Z, Half);
}

// Perspective size goes as half side over distance, so scaling Half by z / c.Z keeps the covered
// screen area. For example, c.Z = −10 with DepthOffset 2 gives z = −8 and a half side of 0.8 ×
// Half.
void DrawOffsetBillboard(const TVec4& Pos, float DepthOffset, float Half) {
    const TVec4 c = Transform(ModelViewMatrix, Pos);
    const float z = c.Z + DepthOffset;
    // C.z = 0 (a centre in the eye plane) divides by zero: a degenerate quad, no error.
    const float half = z / c.Z * Half;
    EmitSquare(c.X, c.Y, z, half);
}

// D is the unit direction to the centre. U, of length Half, lies in the y–z plane and is
// perpendicular to D, so R = D × U also has length Half. For a centre at (0, 0, −5), U = (0, Half,
// 0) and R = (Half, 0, 0), which is a plain billboard. A centre on the x axis gives U = 0 and so a
// flat quad.
void DrawFacingQuad(const TVec4& Pos, float Half) {
    const TVec4 c = Transform(ModelViewMatrix, Pos);
    float dx = 0, dy = 0, dz = 0;
    if (const float len = std::sqrt(c.X * c.X + c.Y * c.Y + c.Z * c.Z); len != 0)
        dx = c.X / len, dy = c.Y / len, dz = c.Z / len;
    float uy = 0, uz = 0;
    if (c.Y != 0 || c.Z != 0) {
        const float len = std::sqrt(c.Y * c.Y + c.Z * c.Z);
        uy = Half * -c.Z / len, uz = Half * c.Y / len;
    }
    // R = D x U with U = (0, uy, uz).
    const float rx = dy * uz - dz * uy, ry = -dx * uz, rz = dx * uy;
    EmitQuad({{0, 0, c.X - rx, c.Y - ry - uy, c.Z - rz - uz},
              {0, 1, c.X + rx, c.Y + ry - uy, c.Z + rz - uz},
              {1, 1, c.X + rx, c.Y + ry + uy, c.Z + rz + uz},
              {1, 0, c.X - rx, c.Y - ry + uy, c.Z - rz + uz}});
}

// The width offset lies only in eye-space x–y, but it is divided by the full 3-D length, so a beam
// running along z gets narrower. For example, A = (0, 0, −5), B = (4, 0, −5) and HalfWidth 1 give
// k = 0.25, p = (0, 1) and corners at y = ±1.
void DrawBeam(const TVec4& A, const TVec4& B, float HalfWidth) {
    const TVec4 a = Transform(ModelViewMatrix, A);
    const TVec4 b = Transform(ModelViewMatrix, B);
    const float ex = b.X - a.X, ey = b.Y - a.Y, ez = b.Z - a.Z;
    const float k = HalfWidth / std::sqrt(ex * ex + ey * ey + ez * ez);
    const float px = k * (a.Y - b.Y), py = k * (b.X - a.X);
    EmitQuad({{0, 0, a.X + px, a.Y + py, a.Z},
              {0, 1, a.X - px, a.Y - py, a.Z},
              {1, 1, b.X - px, b.Y - py, b.Z},
              {1, 0, b.X + px, b.Y + py, b.Z}});
}
