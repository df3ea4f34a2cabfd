// Effects and interface: laser strip, selection ring, explosion atlas, interface panel.
#include <numbers>

#include "tools/artgen/art.h"
#include "tools/artgen/image_writers.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

}  // namespace

// The beam samples one column (s = 0.625) and runs t across its width: a bright core fading to
// nothing at both edges. Colour and alpha come in two files, the alpha as a side file.
void MakeLaser(const std::string& dataDir) {
    const int w = 64, h = 16;
    Canvas rgb(w, h), alpha(w, h);
    for (int y = 0; y < h; ++y) {
        const float d = std::abs((y + 0.5f) / h * 2 - 1);
        const float core = std::exp(-std::pow(d / 0.22f, 2.0f));
        const float glow = 0.55f * std::exp(-std::pow(d / 0.6f, 2.0f));
        const float a = Clamp01(core + glow) * (1 - SmoothStep(0.7f, 0.93f, d));
        const float white = 0.75f + 0.25f * core;
        for (int x = 0; x < w; ++x) {
            rgb.at(x, y) = {white, white, white, 1};
            alpha.at(x, y) = {a, a, a, 1};
        }
    }
    WriteBmp24(dataDir + "Graphics/Textures/Laser.bmp", rgb);
    std::vector<Color> grey(256);
    for (int i = 0; i < 256; ++i)
        grey[static_cast<std::size_t>(i)] = {i / 255.0f, i / 255.0f, i / 255.0f, 1};
    WriteBmp8(dataDir + "Graphics/Textures/Laser.alpha.bmp", alpha, grey);
}

// A ring with four brackets, grey; its own brightness becomes its alpha (SelfAlpha).
void MakeSelection(const std::string& dataDir) {
    const int n = 128;
    Canvas c(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (x + 0.5f) / n * 2 - 1, v = (y + 0.5f) / n * 2 - 1;
            const float r = std::sqrt(u * u + v * v);
            const float ring = std::exp(-std::pow((r - 0.8f) / 0.035f, 2.0f));
            const float halo = 0.35f * std::exp(-std::pow((r - 0.8f) / 0.1f, 2.0f));
            // Brackets on the diagonals, just outside the ring.
            const float angle = std::atan2(v, u);
            const float diag = std::abs(std::remainder(angle - kPi / 4, kPi / 2));
            const float bracket =
                (diag < 0.22f ? 1.0f : 0.0f) * std::exp(-std::pow((r - 0.92f) / 0.03f, 2.0f));
            const float g = Clamp01(ring + halo + bracket) * (1 - SmoothStep(0.97f, 1.0f, r));
            c.at(x, y) = {g, g, g, 1};
        }
    WriteTga(dataDir + "Graphics/Textures/Selection.tga", c, TgaKind::Grey8, false, true);
    WriteText(dataDir + "Graphics/Textures/Selection.config", "SelfAlpha=1\r\n");
}

// 8 x 2 cells of 64 x 64: frame f in column f mod 7 of band f div 7, a burst that grows and
// fades over 14 frames. The eighth column is never shown and stays empty.
void MakeBlueExplosion(const std::string& dataDir) {
    const int cell = 64;
    Canvas c(cell * 8, cell * 2, {0, 0, 0, 0});
    // Sparks thrown out by the blast, the same in every frame, each at its own speed.
    struct Spark {
        float angle, speed, size;
    };
    std::vector<Spark> sparks;
    Rng rng(404);
    for (int i = 0; i < 28; ++i)
        sparks.push_back({rng.Range(0, 2 * kPi), rng.Range(0.45f, 1.0f), rng.Range(0.6f, 1.3f)});

    for (int f = 0; f < 14; ++f) {
        const float p = f / 13.0f;
        const int ox = (f % 7) * cell, oy = (f / 7) * cell;
        const float fireball = 0.22f + 0.5f * std::sqrt(p);
        const float ringRadius = 0.2f + 0.68f * std::sqrt(p);
        const float heat = std::pow(1 - p, 1.5f);
        Canvas frame(cell, cell, {0, 0, 0, 0});
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                const float u = (x + 0.5f) / cell * 2 - 1, v = (y + 0.5f) / cell * 2 - 1;
                const float r = std::sqrt(u * u + v * v);
                const float angle = std::atan2(v, u);
                // Billowing flames: noise around the circle that drifts outwards frame by frame.
                const float flames =
                    0.5f + 0.5f * Fbm(std::cos(angle) * 2.5f + 5,
                                      std::sin(angle) * 2.5f + r * 4 - p * 3, 5, 1000, 7);
                const float edge = fireball * (0.75f + 0.5f * flames);
                const float body =
                    (1 - SmoothStep(edge * 0.4f, edge, r)) * (0.35f + 0.65f * flames);
                const float ring =
                    std::exp(-std::pow((r - ringRadius) / (0.04f + 0.06f * p), 2.0f)) *
                    (0.9f - 0.6f * p) * (0.6f + 0.4f * flames);
                const float flash =
                    std::exp(-std::pow(r / (0.17f + 0.25f * p), 2.0f)) * heat * 1.3f;
                const float intensity = Clamp01(body * (0.2f + 0.8f * heat) + ring + flash);
                const float hot = Clamp01(flash + body * heat * 0.5f);
                const Color col =
                    Mix(Mix({0.04f, 0.16f, 0.8f}, {0.3f, 0.62f, 1.0f}, Clamp01(intensity * 1.3f)),
                        {0.93f, 0.97f, 1.0f}, hot);
                frame.at(x, y) = {col.r, col.g, col.b, intensity};
            }
        Canvas sparkLight(cell, cell, {0, 0, 0, 0});
        for (const Spark& sp : sparks) {
            const float d = (0.12f + 0.8f * p * sp.speed) * cell / 2;
            sparkLight.AddGlow(cell / 2.0f + std::cos(sp.angle) * d,
                               cell / 2.0f + std::sin(sp.angle) * d, sp.size, {1, 1, 1},
                               (1 - p) * (1 - p) * 1.5f);
        }
        const float fade = 1 - SmoothStep(0.6f, 1.0f, p) * 0.8f;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                const Color body = frame.at(x, y);
                const float spark = Clamp01(sparkLight.at(x, y).r);
                const float u = (x + 0.5f) / cell * 2 - 1, v = (y + 0.5f) / cell * 2 - 1;
                const float border =
                    1 - SmoothStep(0.88f, 0.98f, std::max(std::abs(u), std::abs(v)));
                const float a = Clamp01(body.a + spark);
                Color px =
                    a > 0 ? Mix(body, {0.75f, 0.88f, 1.0f, 1}, spark / (body.a + spark + 1e-6f))
                          : body;
                px.a = a * border * fade;
                c.at(ox + x, oy + y) = px;
            }
    }
    WriteDdsArgb32(dataDir + "Graphics/Textures/BlueExplosion.img", c);
}

namespace {

// The interface panel in its HudSpace coordinates: x 0..1024 to the right, y 0..256 upwards.
struct Rect {
    float x, y, w, h;
    bool Inside(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
constexpr Rect kMinimap{28, 28, 200, 200};
constexpr Rect kMiniScene{607, 26, 150, 150};

// The top outline of the console: a low deck with raised housings around the two screens.
float TopEdge(float x) {
    auto ramp = [](float x0, float x1, float y0, float y1, float px) {
        return y0 + (y1 - y0) * Clamp01((px - x0) / (x1 - x0));
    };
    if (x < 250) return x < 8 ? 240 + x : 248;
    if (x < 290) return ramp(250, 290, 248, 150, x);
    if (x < 575) return 150;
    if (x < 595) return ramp(575, 595, 150, 196, x);
    if (x < 770) return 196;
    if (x < 790) return ramp(770, 790, 196, 160, x);
    if (x < 1016) return 160;
    return 160 - (x - 1016);
}

bool Solid(float x, float y) {
    if (y < 0 || y >= TopEdge(x)) return false;
    return !kMinimap.Inside(x, y) && !kMiniScene.Inside(x, y);
}

}  // namespace

// 1024 x 256, transparent above its outline and over the minimap and event-view squares.
void MakeInterface(const std::string& dataDir) {
    const int w = 1024, h = 256;
    // Coverage, 4 x 4 samples per pixel, for smooth outlines.
    std::vector<float> cover(static_cast<std::size_t>(w) * h);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            int n = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    n += Solid(px + (sx + 0.5f) / 4, py + (sy + 0.5f) / 4);
            cover[static_cast<std::size_t>(py) * w + px] = n / 16.0f;
        }
    // Distance to the nearest open pixel (two-pass chamfer), for the bevels.
    std::vector<float> dist(cover.size());
    for (std::size_t i = 0; i < cover.size(); ++i) dist[i] = cover[i] >= 0.5f ? 1e6f : 0;
    auto d = [&](int x, int y) -> float& { return dist[static_cast<std::size_t>(y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float& v = d(x, y);
            if (x > 0) v = std::min(v, d(x - 1, y) + 1);
            if (y > 0) v = std::min(v, d(x, y - 1) + 1);
            if (x > 0 && y > 0) v = std::min(v, d(x - 1, y - 1) + 1.414f);
            if (x + 1 < w && y > 0) v = std::min(v, d(x + 1, y - 1) + 1.414f);
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            float& v = d(x, y);
            if (x + 1 < w) v = std::min(v, d(x + 1, y) + 1);
            if (y + 1 < h) v = std::min(v, d(x, y + 1) + 1);
            if (x + 1 < w && y + 1 < h) v = std::min(v, d(x + 1, y + 1) + 1.414f);
            if (x > 0 && y + 1 < h) v = std::min(v, d(x - 1, y + 1) + 1.414f);
        }
    // The bottom row is the screen's edge, not an outline.
    auto D = [&](int x, int y) {
        return std::min(d(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)), 40.0f);
    };

    const Rect recesses[] = {{300, 20, 262, 112}, {800, 22, 200, 120}};
    Canvas c(w, h, {0, 0, 0, 0});
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            const float x = px + 0.5f, y = py + 0.5f;
            const float a = cover[static_cast<std::size_t>(py) * w + px];
            if (a <= 0) continue;
            const float dd = D(px, py);
            // Brushed metal, lighter towards the top, in a cool blue-grey.
            const float brushed = 0.035f * Fbm(x / 90.0f, y / 3.0f, 3, 1000, 55);
            const float grad = 0.13f + 0.09f * (y / 256.0f);
            Color col{grad * 0.92f + brushed, grad * 1.0f + brushed, grad * 1.25f + brushed, 1};
            // Bevel: within 7 pixels of an outline the surface slopes away from the light.
            if (dd < 7) {
                const float gx = D(px + 1, py) - D(px - 1, py);
                const float gy = D(px, py - 1) - D(px, py + 1);  // y grows upwards
                const float lit = (-gx * -0.6f + -gy * 0.8f) * 0.5f;
                const float k = (1 - dd / 7) * 0.9f;
                col.r += lit * 0.16f * k;
                col.g += lit * 0.17f * k;
                col.b += lit * 0.2f * k;
            }
            // Glowing trim a few pixels inside every outline; brighter around the screens.
            const bool nearScreen = x < 250 || (x > 590 && x < 775);
            const float trim =
                std::exp(-std::pow((dd - 3.5f) / 0.9f, 2.0f)) * (nearScreen ? 0.9f : 0.55f);
            col.r += trim * 0.1f;
            col.g += trim * 0.55f;
            col.b += trim * 0.75f;
            // Recessed display areas: dark glass with faint scan lines and an inner shadow.
            for (const Rect& r : recesses) {
                if (!r.Inside(x, y)) continue;
                const float ex = std::min(x - r.x, r.x + r.w - x),
                            ey = std::min(y - r.y, r.y + r.h - y);
                const float inner = std::min(ex, ey);
                const float shadow = SmoothStep(0.0f, 6.0f, inner);
                const float scan = (static_cast<int>(y) % 3 == 0) ? 0.012f : 0.0f;
                const float grid =
                    (static_cast<int>(x - r.x) % 24 == 0 || static_cast<int>(y - r.y) % 24 == 0)
                        ? 0.025f
                        : 0.0f;
                Color glass{0.025f + scan, 0.05f + scan + grid, 0.075f + scan + grid * 1.4f, 1};
                if (inner < 1.5f) glass = {0.1f, 0.45f, 0.6f, 1};  // lit rim
                col = Mix(col, glass, 0.35f + 0.65f * shadow);
            }
            // Seams between the console's plates, and rivets along them.
            for (float sx : {262.0f, 582.0f, 784.0f}) {
                const float dx = x - sx;
                if (std::abs(dx) < 1.0f)
                    col = Mix(col, {0.04f, 0.045f, 0.06f, 1}, 0.8f);
                else if (dx >= 1.0f && dx < 2.0f)
                    col = Mix(col, {0.32f, 0.35f, 0.42f, 1}, 0.5f);
                for (float ry = 12; ry < 250; ry += 36) {
                    const float rx = sx + 9,
                                rd = std::sqrt((x - rx) * (x - rx) + (y - ry) * (y - ry));
                    if (rd < 2.6f) {
                        const float light =
                            0.5f + 0.5f * ((ry - y) * -0.6f + (x - rx) * -0.8f) / 2.6f;
                        col = Mix(
                            col,
                            {0.18f + 0.25f * light, 0.2f + 0.27f * light, 0.26f + 0.3f * light, 1},
                            0.9f);
                    }
                }
            }
            // Small status lights on the right deck.
            for (int i = 0; i < 5; ++i) {
                const float lx = 820 + i * 16.0f, ly = 150;
                const float ld = std::sqrt((x - lx) * (x - lx) + (y - ly) * (y - ly));
                const Color lamp = i == 4 ? Color{1.0f, 0.55f, 0.15f} : Color{0.2f, 0.9f, 1.0f};
                const float glow = std::exp(-ld * ld / 6.0f);
                col.r += lamp.r * glow * 0.8f;
                col.g += lamp.g * glow * 0.8f;
                col.b += lamp.b * glow * 0.8f;
            }
            col.a = a;
            c.at(px, h - 1 - py) = col;  // the image's first row is the panel's top edge
        }
    }
    WriteTga(dataDir + "Graphics/Interfaces/Interface3b.tga", c, TgaKind::Rgba32, true, true);
}
