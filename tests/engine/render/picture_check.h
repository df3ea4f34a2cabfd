#pragma once
// Reading a drawn frame back and judging its pixels: where a scene point lands in the window,
// and whether a pixel is a known colour blended over a known background.
#include <GL/gl.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <vector>

#include "engine/game/view_state.h"

namespace picturetest {

struct Rgb {
    double R = 0, G = 0, B = 0;
    friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
        return os << "(" << c.R << ", " << c.G << ", " << c.B << ")";
    }
};

inline Rgb Scaled(double r, double g, double b) {
    return {r * 255, g * 255, b * 255};
}

inline double MaxDiff(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
}

// The colour buffer, rows from the bottom as OpenGL counts them.
class Picture {
public:
    Picture(int w, int h) : W(w), H(h), px_(static_cast<std::size_t>(w) * h * 4) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px_.data());
    }
    int W, H;
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H; }
    Rgb At(int x, int y) const {
        const std::uint8_t* p = &px_[(static_cast<std::size_t>(y) * W + x) * 4];
        return {double(p[0]), double(p[1]), double(p[2])};
    }
    // The mean over the square of side 2 r + 1 around (x, y).
    Rgb Mean(int x, int y, int r) const {
        Rgb s;
        int n = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i) {
                const Rgb c = At(i, j);
                s.R += c.R, s.G += c.G, s.B += c.B, ++n;
            }
        return {s.R / n, s.G / n, s.B / n};
    }
    // The same picture with its top row first, as a person looks at it.
    bool Save(const std::string& name) const {
        QImage img(px_.data(), W, H, W * 4, QImage::Format_RGBA8888);
        std::filesystem::create_directories(VX_SCREENSHOT_DIR);
        return img.mirrored()
            .convertToFormat(QImage::Format_RGB32)
            .save(QString(VX_SCREENSHOT_DIR) + "/" + QString::fromStdString(name));
    }

private:
    std::vector<std::uint8_t> px_;
};

// A pixel read as `colour` times a brightness m, laid with opacity a over `background`:
// pixel = (1 - a) background + m colour, fitted by least squares. Residual is the largest
// channel difference left, so a pixel of another hue cannot fit however a and m are chosen.
struct BlendFit {
    double A = 0, M = 0, Residual = 0;
};

inline BlendFit FitBlend(const Rgb& pixel, const Rgb& background, const Rgb& colour) {
    const double o[3] = {pixel.R - background.R, pixel.G - background.G, pixel.B - background.B};
    const double u[3] = {-background.R, -background.G, -background.B};
    const double v[3] = {colour.R, colour.G, colour.B};
    double uu = 0, uv = 0, vv = 0, uo = 0, vo = 0;
    for (int i = 0; i < 3; ++i) {
        uu += u[i] * u[i], uv += u[i] * v[i], vv += v[i] * v[i];
        uo += u[i] * o[i], vo += v[i] * o[i];
    }
    const double det = uu * vv - uv * uv;
    BlendFit f;
    f.A = (uo * vv - vo * uv) / det;
    f.M = (uu * vo - uv * uo) / det;
    for (int i = 0; i < 3; ++i)
        f.Residual = std::max(f.Residual, std::abs(o[i] - f.A * u[i] - f.M * v[i]));
    return f;
}

// The window pixel (x, y from the bottom left) where an eye-space point is drawn by the 3-D view
// in force: its projection matrix and viewport, read back from OpenGL.
class Projector {
public:
    Projector() {
        glGetFloatv(GL_PROJECTION_MATRIX, proj_.data());
        glGetIntegerv(GL_VIEWPORT, viewport_.data());
    }
    std::array<double, 2> OfEye(const TVec4& e) const {
        double clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] =
                proj_[r] * e.X + proj_[4 + r] * e.Y + proj_[8 + r] * e.Z + proj_[12 + r] * e.W;
        return {viewport_[0] + (clip[0] / clip[3] + 1) / 2 * viewport_[2],
                viewport_[1] + (clip[1] / clip[3] + 1) / 2 * viewport_[3]};
    }
    std::array<double, 2> OfMap(double x, double y, double z) const { return OfEye(Eye(x, y, z)); }
    static TVec4 Eye(double x, double y, double z) {
        return Transform(ModelViewMatrix,
                         {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 1});
    }
    static std::array<int, 2> Pixel(const std::array<double, 2>& p) {
        return {static_cast<int>(std::floor(p[0])), static_cast<int>(std::floor(p[1]))};
    }

private:
    std::array<float, 16> proj_{};
    std::array<GLint, 4> viewport_{};
};

}  // namespace picturetest
