#pragma once
// Reading a drawn frame back and judging its pixels: where a scene point lands in the window,
// and whether a pixel is a known colour blended over a known background.
#include <GL/gl.h>

#include <QImage>
#include <QString>
#include <QtGlobal>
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

// The image with its rows in the other order: OpenGL's bottom row first becomes the top row first.
// Qt 6.9 brought flipped(), and Qt 6.11 warns that mirrored() is deprecated.
inline QImage UpsideDown(const QImage& img) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 9, 0)
    return img.flipped(Qt::Vertical);
#else
    return img.mirrored(false, true);
#endif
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
        return UpsideDown(img)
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

// How far a pixel moved from `under` towards `colour` (1: all the way), and how far it strayed
// from that line: a translucent layer of that colour over `under` moves it along the line only.
struct Towards {
    double T = 0, Off = 0;
};

inline Towards MovedTowards(const Rgb& got, const Rgb& under, const Rgb& colour) {
    const Rgb d{got.R - under.R, got.G - under.G, got.B - under.B};
    const Rgb e{colour.R - under.R, colour.G - under.G, colour.B - under.B};
    const double t = (d.R * e.R + d.G * e.G + d.B * e.B) / (e.R * e.R + e.G * e.G + e.B * e.B);
    return {t, MaxDiff(d, {t * e.R, t * e.G, t * e.B})};
}

// The window pixel (x, y from the bottom left) where an eye-space point is drawn by the 3-D view
// in force: its projection matrix and viewport, read back from OpenGL.
class Projector {
public:
    Projector() {
        glGetFloatv(GL_PROJECTION_MATRIX, proj_.data());
        glGetIntegerv(GL_VIEWPORT, viewport_.data());
    }
    // The main view of a w x h window as its set-up builds it, for use after the frame, when the
    // overlay is in force: 45 degrees high, near 0.1, far 100, above the panel's strip.
    static Projector MainView(int w, int h) {
        Projector p;
        const int strip = static_cast<int>(std::ceil(w * 180 / 1024.0));
        const double f = 1 / std::tan(22.5 * 3.14159265358979 / 180),
                     aspect = double(w) / (h - strip);
        p.proj_.fill(0);
        p.proj_[0] = static_cast<float>(f / aspect);
        p.proj_[5] = static_cast<float>(f);
        p.proj_[10] = static_cast<float>((100 + 0.1) / (0.1 - 100));
        p.proj_[11] = -1;
        p.proj_[14] = static_cast<float>(2 * 100 * 0.1 / (0.1 - 100));
        p.viewport_ = {0, strip, w, ViewportHeight};
        return p;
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

// Where the unit model shows its faces: for each face turned to the eye and large enough on the
// screen to hit, a window point inside it and the colour there. The point weighs the face's
// highest corner by a half and the others by a quarter, so that it stands clear of the ground
// layers just above z = 0 (the back face's centre lies on the ground). The model as placed by the
// unit's drawing: scaled and turned nose along +x, then banked about x and turned by the unit's
// angle about z, at its position.
struct FaceProbe {
    std::array<double, 2> At;
    Rgb Colour;
    int Face;
};

inline std::vector<FaceProbe> UnitFaces(const Projector& view, double ux, double uy, double uz,
                                        double angle, double bank, double minArea = 60) {
    struct Corner {
        double X, Y, Z;
        Rgb C;
    };
    const Rgb red = Scaled(1, 0, 0), green = Scaled(0, 1, 0), cyan = Scaled(0, 1, 1),
              blue = Scaled(0, 0, 1), orange = Scaled(1, 0.5, 0);
    auto n = [](Rgb c) { return Corner{0.5, 0, 0, c}; };
    auto l = [](Rgb c) { return Corner{-0.25, 0.375, -0.2165, c}; };
    auto r = [](Rgb c) { return Corner{-0.25, -0.375, -0.2165, c}; };
    auto t = [](Rgb c) { return Corner{-0.25, 0, 0.433, c}; };
    const std::array<std::array<Corner, 3>, 4> faces = {{
        {n(red), l(green), r(green)},
        {n(red), t(cyan), l(cyan)},
        {n(red), r(blue), t(blue)},
        {r(orange), l(orange), t(orange)},
    }};
    const double ca = std::cos(angle), sa = std::sin(angle), cb = std::cos(-bank),
                 sb = std::sin(-bank);
    std::vector<FaceProbe> out;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        std::array<std::array<double, 2>, 3> w;
        double mx = 0, my = 0, mz = 0;
        Rgb mean;
        int top = 0;
        for (int k = 1; k < 3; ++k)
            if (faces[f][k].Z > faces[f][top].Z) top = k;
        for (int k = 0; k < 3; ++k) {
            const Corner& p = faces[f][k];
            const double g = k == top ? 0.5 : 0.25;
            const double by = cb * p.Y - sb * p.Z, bz = sb * p.Y + cb * p.Z;
            const double x = ux + ca * p.X - sa * by, y = uy + sa * p.X + ca * by, z = uz + bz;
            w[k] = view.OfMap(x, y, z);
            mx += g * x, my += g * y, mz += g * z;
            mean.R += g * p.C.R, mean.G += g * p.C.G, mean.B += g * p.C.B;
        }
        const double area = ((w[1][0] - w[0][0]) * (w[2][1] - w[0][1]) -
                             (w[2][0] - w[0][0]) * (w[1][1] - w[0][1])) /
                            2;
        if (area >= minArea) out.push_back({view.OfMap(mx, my, mz), mean, static_cast<int>(f)});
    }
    return out;
}

}  // namespace picturetest
