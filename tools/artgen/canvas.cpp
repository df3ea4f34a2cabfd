/*
 * Supplies the glow splat and the tileable gradient noise behind the art. Hash mixes a lattice
 * point and seed into bits, and Grad turns them into a gradient direction. Perlin wraps the cell
 * corners by the period and blends their four gradient dot products through Fade. Fbm layers
 * Perlin octaves, so every result depends only on its inputs and seed.
 */
#include "tools/artgen/canvas.h"

namespace {

std::uint32_t Hash(int x, int y, std::uint32_t seed) {
    // Unsigned multiplies wrap modulo 2^32, so large coordinates and seeds still give defined,
    // repeatable bits.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Grad(int ix, int iy, float dx, float dy, std::uint32_t seed) {
    // The low 16 bits choose one of 65536 angles in [0, 2π).
    const float angle = static_cast<float>(Hash(ix, iy, seed) & 0xFFFF) / 65536.0f * 6.2831853f;
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

float Fade(float t) {
    // This is 6t^5 − 15t^4 + 10t^3. It runs from 0 at t=0 to 1 at t=1 with flat first and second
    // derivatives, so neighbouring cells join without creases.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

int Wrap(int v, int period) {
    // Negative remainders are shifted into range, so Wrap(-1, 4) is ((-1 % 4) + 4) % 4 = 3.
    return ((v % period) + period) % period;
}

}  // namespace

void Canvas::AddGlow(float cx, float cy, float radius, const Color& c, float intensity) {
    // Covers 3 radii each way, beyond which exp(-9) leaves about 0.01% of intensity. The box is
    // clipped to the canvas, and alpha is left unchanged.
    const int r = static_cast<int>(std::ceil(radius * 3));
    for (int y = std::max(0, static_cast<int>(cy) - r);
         y <= std::min(h - 1, static_cast<int>(cy) + r); ++y) {
        for (int x = std::max(0, static_cast<int>(cx) - r);
             x <= std::min(w - 1, static_cast<int>(cx) + r); ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            const float k = intensity * std::exp(-(dx * dx + dy * dy) / (radius * radius));
            Color& p = at(x, y);
            p.r += c.r * k;
            p.g += c.g * k;
            p.b += c.b * k;
        }
    }
}

float Perlin(float x, float y, int period, std::uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    const int ax = Wrap(x0, period), bx = Wrap(x0 + 1, period);
    const int ay = Wrap(y0, period), by = Wrap(y0 + 1, period);
    const float n00 = Grad(ax, ay, fx, fy, seed), n10 = Grad(bx, ay, fx - 1, fy, seed);
    const float n01 = Grad(ax, by, fx, fy - 1, seed), n11 = Grad(bx, by, fx - 1, fy - 1, seed);
    const float u = Fade(fx), v = Fade(fy);
    return 1.41421f *
           ((n00 + (n10 - n00) * u) + ((n01 + (n11 - n01) * u) - (n00 + (n10 - n00) * u)) * v);
}

float Fbm(float x, float y, int octaves, int period, std::uint32_t seed, float gain) {
    float sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave doubles the frequency and the period together, so the tiling holds. Dividing
        // by the summed amplitudes keeps the range; with gain 0.5 and 3 octaves, norm is 1.75.
        sum += amp * Perlin(x, y, period, seed + static_cast<std::uint32_t>(i) * 101u);
        norm += amp;
        amp *= gain;
        x *= 2;
        y *= 2;
        period *= 2;
    }
    return sum / norm;
}
