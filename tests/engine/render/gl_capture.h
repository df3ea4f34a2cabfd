#pragma once
// What a piece of drawing hands to OpenGL, caught with GL's feedback mode: the polygons in window
// coordinates with their colours and (texture-matrix transformed) texture coordinates.
#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace rendertest {

struct TCaughtVertex {
    float X, Y, Z;  // window coordinates
    std::array<float, 4> Rgba;
    float S, T;
};
using TCaughtPolygon = std::vector<TCaughtVertex>;

// Points, lines and pixel rectangles are passed over. A buffer too small for the drawing catches
// nothing.
inline std::vector<TCaughtPolygon> CatchPolygons(const std::function<void()>& draw,
                                                 std::size_t bufferFloats = 1 << 20) {
    std::vector<GLfloat> buffer(bufferFloats);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    constexpr GLint kVertex = 11;  // x, y, z, r, g, b, a, s, t, r, q
    std::vector<TCaughtPolygon> out;
    for (GLint i = 0; i < n;) {
        const auto token = static_cast<GLint>(buffer[i++]);
        if (token == GL_POLYGON_TOKEN) {
            const auto count = static_cast<GLint>(buffer[i++]);
            TCaughtPolygon p;
            for (GLint v = 0; v < count; ++v, i += kVertex) {
                const GLfloat* f = &buffer[i];
                p.push_back({f[0], f[1], f[2], {f[3], f[4], f[5], f[6]}, f[7], f[8]});
            }
            out.push_back(p);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            i += 2 * kVertex;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            i += kVertex;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
        } else {
            break;
        }
    }
    return out;
}

// Twice the signed area in window coordinates: positive for counter-clockwise on the screen.
inline double SignedArea(const TCaughtPolygon& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const TCaughtVertex& u = p[i];
        const TCaughtVertex& v = p[(i + 1) % p.size()];
        a += static_cast<double>(u.X) * v.Y - static_cast<double>(v.X) * u.Y;
    }
    return a;
}

inline std::array<float, 4> CurrentColor() {
    std::array<float, 4> c{};
    glGetFloatv(GL_CURRENT_COLOR, c.data());
    return c;
}

inline std::array<std::uint8_t, 3> PixelAt(int x, int y) {
    std::array<std::uint8_t, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2]};
}

}  // namespace rendertest
