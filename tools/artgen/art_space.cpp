// Scenery: nebula cloud, background panorama, crystal moon surface and aura, fog clouds.
#include "tools/artgen/art.h"
#include "tools/artgen/image_writers.h"

// White, so that the nebula's colour comes from modulation; billowy alpha that falls to 0 at
// the edge of the square.
void MakeNebula(const std::string& dataDir) {
    const int n = 256;
    Canvas c(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float u = (x + 0.5f) / n * 2 - 1, v = (y + 0.5f) / n * 2 - 1;
            // Warp the radius a little so that the outline is not a circle.
            const float warp = 0.18f * Fbm(u * 1.5f + 7, v * 1.5f + 3, 3, 1000, 11);
            const float r = std::sqrt(u * u + v * v) + warp;
            const float falloff = 1 - SmoothStep(0.3f, 0.98f, r);
            const float cloud = 0.5f + 0.5f * Fbm(u * 2.2f, v * 2.2f, 6, 1000, 5, 0.55f);
            const float wisps = SmoothStep(0.2f, 0.8f, cloud);
            Color& p = c.at(x, y);
            const float shade = 0.82f + 0.18f * cloud;
            p = {shade, shade, shade, Clamp01(falloff * (0.2f + 0.9f * wisps))};
            const float edge = std::max(std::abs(u), std::abs(v));
            if (edge > 0.985f) p.a = 0;
        }
    }
    WriteTga(dataDir + "Graphics/Nebula.tga", c, TgaKind::Rgba32, false, false);
}

// A panorama of 105 degrees from top to bottom: stars of many magnitudes and a faint galaxy.
void MakeOrion(const std::string& dataDir) {
    const int w = 1024, h = 2048;
    Canvas c(w, h, {0, 0, 0, 1});
    // Galaxy: a tilted band of dust and glow, brighter towards its core.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            const float ca = std::cos(0.5f), sa = std::sin(0.5f);
            const float du = (u - 0.55f) * 1.0f, dv = (v - 0.42f) * 2.0f;
            const float along = du * ca + dv * sa, across = -du * sa + dv * ca;
            const float band =
                std::exp(-across * across / 0.012f) * std::exp(-along * along / 0.35f);
            const float core = std::exp(-(along * along + across * across * 4) / 0.006f);
            const float dust = 0.5f + 0.5f * Fbm(u * 6, v * 12, 6, 1000, 21, 0.55f);
            const float lanes =
                SmoothStep(0.35f, 0.7f, 0.5f + 0.5f * Fbm(u * 10 + 3, v * 20, 5, 1000, 33));
            const float glow =
                band * (0.35f + 0.65f * dust) * (0.55f + 0.45f * lanes) * 0.32f + core * 0.35f;
            const float nebulaHaze =
                0.05f * std::pow(0.5f + 0.5f * Fbm(u * 3, v * 6, 5, 1000, 44), 3.0f);
            Color& p = c.at(x, y);
            p.r = glow * 0.85f + nebulaHaze * 0.9f;
            p.g = glow * 0.72f + nebulaHaze * 0.3f;
            p.b = glow * 1.0f + nebulaHaze * 1.2f;
        }
    }
    // Stars: many faint, few bright, tinted by temperature; denser along the galaxy.
    Rng rng(1234);
    const Color tints[] = {{0.75f, 0.85f, 1.0f},
                           {1.0f, 1.0f, 1.0f},
                           {1.0f, 0.95f, 0.8f},
                           {1.0f, 0.8f, 0.6f},
                           {0.85f, 0.9f, 1.0f}};
    for (int i = 0; i < 14000; ++i) {
        const float x = rng.Range(0, w), y = rng.Range(0, h);
        const float m = rng.Uniform();
        const float brightness = 0.18f + 1.6f * std::pow(m, 9.0f) + 0.35f * m;
        const Color& t = tints[rng.Next() % 5];
        c.AddGlow(x, y, 0.55f + 0.9f * std::pow(m, 12.0f), t, brightness);
    }
    for (int i = 0; i < 5000; ++i) {  // the galaxy's own unresolved stars
        const float along = rng.Range(-0.6f, 0.6f),
                    across = (rng.Uniform() + rng.Uniform() + rng.Uniform() - 1.5f) * 0.07f;
        const float x = (0.55f + along * std::cos(0.5f) - across * std::sin(0.5f)) * w;
        const float y = (0.42f + (along * std::sin(0.5f) + across * std::cos(0.5f)) / 2.0f) * h;
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        c.AddGlow(x, y, 0.5f, {0.9f, 0.9f, 1.0f}, rng.Range(0.1f, 0.45f));
    }
    for (int i = 0; i < 40; ++i) {  // a few bright stars with a halo and faint spikes
        const float x = rng.Range(10, w - 10), y = rng.Range(10, h - 10);
        const Color& t = tints[rng.Next() % 5];
        c.AddGlow(x, y, 1.1f, t, 1.6f);
        c.AddGlow(x, y, 4.0f, t, 0.12f);
        for (int k = -12; k <= 12; ++k) {
            const float f = 0.25f * std::exp(-std::abs(static_cast<float>(k)) / 3.5f);
            if (k == 0) continue;
            c.AddGlow(x + k, y, 0.5f, t, f);
            c.AddGlow(x, y + k, 0.5f, t, f);
        }
    }
    // Quantise the darkest values, so that the run-length coding keeps the file small.
    for (Color& p : c.px) {
        for (float* ch : {&p.r, &p.g, &p.b})
            if (*ch < 0.012f) *ch = 0;
        p.a = 1;
    }
    WriteTga(dataDir + "Graphics/Background/Orion.tga", c, TgaKind::Rgb24, true, false);
}

// The moon's surface: crystal facets around the sphere, seamless where s wraps from 1 to 0.
void MakeKristallmond(const std::string& dataDir) {
    const int w = 512, h = 256;
    Canvas c(w, h);
    struct Seed {
        float x, y;
        Color tint;
        float gx, gy;
    };
    Rng rng(77);
    std::vector<Seed> seeds;
    for (int i = 0; i < 180; ++i) {
        const float hue = rng.Uniform();
        const Color tint = Mix(Mix({0.45f, 0.55f, 1.0f}, {0.75f, 0.5f, 1.0f}, hue),
                               {0.5f, 0.9f, 1.0f}, rng.Uniform() * 0.5f);
        seeds.push_back({rng.Range(0, static_cast<float>(w)), rng.Range(0, static_cast<float>(h)),
                         tint, rng.Range(-1, 1), rng.Range(-1, 1)});
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Nearest and second-nearest facet centre, with x wrapping around.
            float d1 = 1e9f, d2 = 1e9f;
            const Seed* best = nullptr;
            const Seed* second = nullptr;
            for (const Seed& s : seeds) {
                float dx = std::abs(x + 0.5f - s.x);
                dx = std::min(dx, w - dx);
                const float dy = (y + 0.5f - s.y) * 1.6f;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d < d1) {
                    d2 = d1;
                    second = best;
                    d1 = d;
                    best = &s;
                } else if (d < d2) {
                    d2 = d;
                    second = &s;
                }
            }
            (void)second;
            float dx = x + 0.5f - best->x;
            if (dx > w / 2.0f) dx -= w;
            if (dx < -w / 2.0f) dx += w;
            const float dy = y + 0.5f - best->y;
            // Each facet is a flat plane tilted its own way; edges between facets glint.
            const float facet = 0.72f + 0.012f * (best->gx * dx + best->gy * dy);
            const float edge = 1 - SmoothStep(0.0f, 2.2f, d2 - d1);
            const float grain = 0.06f * Fbm(static_cast<float>(x) / w * 16,
                                            static_cast<float>(y) / h * 8, 4, 16, 9);
            const float shade = Clamp01(facet + grain);
            Color& p = c.at(x, y);
            p = Mix({best->tint.r * shade, best->tint.g * shade, best->tint.b * shade, 1},
                    {0.95f, 0.97f, 1.0f, 1}, edge * 0.8f);
        }
    }
    WriteBmp24(dataDir + "Graphics/Textures/Kristallmond.bmp", c);
}

// The moon's glow: opaque over the sphere, fading softly outside it; white, coloured by
// modulation. The sphere covers the inner 1 / 1.6 of the quad's half side.
void MakeAura(const std::string& dataDir) {
    const int n = 128;
    Canvas c(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (x + 0.5f) / n * 2 - 1, v = (y + 0.5f) / n * 2 - 1;
            const float r = std::sqrt(u * u + v * v);
            float a = r < 0.6f ? 1.0f : std::exp(-std::pow((r - 0.6f) / 0.2f, 2.0f) * 1.3f);
            a *= 1 - SmoothStep(0.9f, 1.0f, r);
            c.at(x, y) = {1, 1, 1, a};
        }
    WriteDdsDxt5(dataDir + "Graphics/Textures/Aura1.img", c);
}

// Fog clouds that repeat seamlessly on both axes; the veil takes their colour.
void MakeFog(const std::string& dataDir) {
    const int n = 256;
    Canvas c(n, n);
    std::vector<Color> palette(256);
    for (int i = 0; i < 256; ++i) {
        const float t = i / 255.0f;
        palette[static_cast<std::size_t>(i)] =
            Mix(Mix({0.03f, 0.04f, 0.09f}, {0.16f, 0.18f, 0.30f}, Clamp01(t * 1.6f)),
                {0.42f, 0.45f, 0.58f}, SmoothStep(0.55f, 1.0f, t));
    }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float f = Fbm(x * 4.0f / n, y * 4.0f / n, 6, 4, 101, 0.55f);
            const float v = Clamp01(0.5f + 0.85f * f);
            c.at(x, y).r = v;  // the palette index
        }
    WriteBmp8(dataDir + "Graphics/Textures/Fog.bmp", c, palette);
}
