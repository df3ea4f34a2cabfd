#pragma once
// Floating-point RGBA pictures and the noise the generated art is made of.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

inline Color Mix(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}
inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
inline float SmoothStep(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Row 0 is the top row.
struct Canvas {
    int w, h;
    std::vector<Color> px;
    Canvas(int width, int height, Color fill = {0, 0, 0, 1})
        : w(width), h(height), px(static_cast<std::size_t>(width) * height, fill) {}
    Color& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
    const Color& at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    // Adds light: colour times intensity, clamped later.
    void AddGlow(float cx, float cy, float radius, const Color& c, float intensity);
};

inline std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

// A small deterministic generator, so that every build makes the same pictures.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : s_(seed * 2654435761u + 1) {}
    std::uint32_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    float Uniform() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

private:
    std::uint32_t s_;
};

// Gradient noise in about -1..1, repeating every `period` lattice cells on both axes.
float Perlin(float x, float y, int period, std::uint32_t seed);
// Fractal sum of `octaves` layers of Perlin noise; the result repeats every `period` units of
// (x, y) when period is the lattice period of the first octave.
float Fbm(float x, float y, int octaves, int period, std::uint32_t seed, float gain = 0.5f);
