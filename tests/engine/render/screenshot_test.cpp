// Draws every shipped texture the way the game draws it, and a line of text, and saves the
// window as a PNG under the build folder for a person to look at. Each layer is read back where
// it was laid and compared with what lay there before it: its colour, its extent and, for the
// text, every glyph in its place.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/resources/bmp_font.h"
#include "engine/resources/texture.h"
#include "tests/engine/render/picture_check.h"
#include "tests/engine/render/render_fixture.h"

namespace {

using picturetest::MaxDiff;
using picturetest::MovedTowards;
using picturetest::Picture;
using picturetest::Rgb;
using picturetest::Scaled;

constexpr int W = 1024, H = 768;

// A square with the billboard's texture mapping: s runs up the square, t to the right.
void Billboard(float cx, float cy, float half) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(cx - half, cy - half, 0);
    glTexCoord2f(0, 1);
    glVertex3f(cx + half, cy - half, 0);
    glTexCoord2f(1, 1);
    glVertex3f(cx + half, cy + half, 0);
    glTexCoord2f(1, 0);
    glVertex3f(cx - half, cy + half, 0);
    glEnd();
}

void Quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) {
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t1);
    glVertex2f(x0, y0);
    glTexCoord2f(s1, t1);
    glVertex2f(x1, y0);
    glTexCoord2f(s1, t0);
    glVertex2f(x1, y1);
    glTexCoord2f(s0, t0);
    glVertex2f(x0, y1);
    glEnd();
}

// The strip from a to b with its texture's s along it and t across, as the beam is drawn.
void Beam(float ax, float ay, float bx, float by, float halfWidth) {
    const float len = std::hypot(bx - ax, by - ay), k = halfWidth / len;
    const float px = k * (ay - by), py = k * (bx - ax);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(ax + px, ay + py);
    glTexCoord2f(0, 1);
    glVertex2f(ax - px, ay - py);
    glTexCoord2f(1, 1);
    glVertex2f(bx - px, by - py);
    glTexCoord2f(1, 0);
    glVertex2f(bx + px, by + py);
    glEnd();
}

std::array<std::uint8_t, 3> PixelAt(int x, int y) {
    std::array<std::uint8_t, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2]};
}

Rgb Mix(const Rgb& under, const Rgb& over, double a) {
    return {under.R + (over.R - under.R) * a, under.G + (over.G - under.G) * a,
            under.B + (over.B - under.B) * a};
}

// The quads TextOut lays for a text at (x, y), from the font's table: left, bottom, right, top,
// and the character.
std::vector<std::array<int, 5>> GlyphBoxes(const TBmpFont& font, int x, int y,
                                           const std::string& text) {
    std::vector<std::array<int, 5>> boxes;
    int px = x, py = y;
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        if (code == 13) {
            px = x, py += font.LineHeight;
            continue;
        }
        const TBmpGlyph& g = font.Glyphs[code];
        EXPECT_TRUE(g.Defined) << "character " << int(code);
        if (!g.Defined) continue;
        if (ch != ' ') boxes.push_back({px, py, px + g.Width, py + font.LineHeight, code});
        px += g.Width;
    }
    return boxes;
}

class ScreenshotTest : public rendertest::RenderFixture {};

TEST_F(ScreenshotTest, EveryTextureAndTextOnOneScreen) {
    InitGraphics(&window);
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -300, 300);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ClearScreen();

    // The background band at a pitch of 30 degrees, grey as the game draws it.
    glColor3f(0.5f, 0.5f, 0.5f);
    TexOrion->Bind();
    Quad(0, 0, W, H, 0, 2.0f / 7, 1, 5.0f / 7);
    const Picture band(W, H);
    {
        // Grey 0.5 halves every texel; stars show, the sky between them is near black.
        double most = 0, sum = 0;
        for (int y = 0; y < H; y += 3)
            for (int x = 0; x < W; x += 3) {
                const Rgb c = band.At(x, y);
                most = std::max({most, c.R, c.G, c.B});
                sum += c.R + c.G + c.B;
            }
        EXPECT_LE(most, 128);
        EXPECT_GE(most, 100) << "bright stars";
        EXPECT_LT(sum / (3.0 * (W / 3 + 1) * (H / 3 + 1)), 30);
        // The galaxy's core lies at 0.55 across and 0.42 down the image: t = 0.42 is drawn
        // 0.69 of the way up the window, and the point mirrored about the band's middle is
        // dark.
        const int cx = static_cast<int>(0.55 * W),
                  cy = static_cast<int>((5.0 / 7 - 0.42) * 7 / 3 * H);
        const Rgb core = band.Mean(cx, cy, 10), mirrored = band.Mean(cx, H - cy, 10);
        EXPECT_GT(core.B, 2 * mirrored.B + 10) << core << " over " << mirrored;
        EXPECT_TRUE(core.B > core.G && core.R > core.G) << "a violet glow " << core;
    }

    // Nebulae in three colours.
    glEnable(GL_BLEND);
    TexNebula->Bind();
    const float nebulae[][6] = {{230, 560, 190, 0.55f, 0.3f, 1.0f},
                                {420, 640, 140, 0.2f, 0.65f, 1.0f},
                                {900, 650, 120, 1.0f, 0.45f, 0.3f}};
    for (const auto& n : nebulae) {
        glColor4f(n[3], n[4], n[5], 1);
        Billboard(n[0], n[1], n[2]);
    }
    const Picture clouds(W, H);
    for (const auto& n : nebulae) {
        // Thick in the middle, in the nebula's colour; nothing drawn beyond the square.
        const int x = static_cast<int>(n[0]), y = static_cast<int>(n[1]);
        const auto m =
            MovedTowards(clouds.Mean(x, y, 2), band.Mean(x, y, 2), Scaled(n[3], n[4], n[5]));
        EXPECT_TRUE(m.T > 0.5 && m.Off < 16) << "nebula at " << x << ": " << m.T << " " << m.Off;
        const int out = static_cast<int>(n[2]) + 2;
        for (auto [dx, dy] : {std::pair{out, 0}, {-out, 0}, {0, -out}})
            if (clouds.Inside(x + dx, y + dy) &&
                std::none_of(std::begin(nebulae), std::end(nebulae), [&](const auto& o) {
                    return std::abs(x + dx - o[0]) < o[2] + 1 && std::abs(y + dy - o[1]) < o[2] + 1;
                })) {
                EXPECT_EQ(MaxDiff(clouds.At(x + dx, y + dy), band.At(x + dx, y + dy)), 0);
            }
    }

    // The crystal moon: its surface on a sphere, then the aura around it.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glTranslatef(700, 560, 0);
    glRotatef(-70, 1, 0, 0);
    glRotatef(30, 0, 0, 1);
    glColor3f(1, 1, 1);
    TexKristallmond->Bind();
    GLUquadric* q = gluNewQuadric();
    gluQuadricTexture(q, GL_TRUE);
    glDisable(GL_CULL_FACE);
    gluSphere(q, 70, 48, 24);
    glEnable(GL_CULL_FACE);
    gluDeleteQuadric(q);
    glPopMatrix();
    glEnable(GL_BLEND);
    TexAura->Bind();
    glColor4f(0.2f, 0.1f, 1.0f, 0.7f);
    Billboard(700, 560, 1.6f * 70);
    glDisable(GL_DEPTH_TEST);
    const Picture moon(W, H);
    {
        // A pale blue surface, opaque; the aura round it in its own colour.
        const Rgb body = moon.Mean(700, 560, 8);
        EXPECT_TRUE(body.B > 180 && body.B > body.R + 20 && body.B > body.G + 20) << body;
        for (auto [dx, dy] : {std::pair{80, 0}, {-80, 0}, {0, 80}, {0, -80}}) {
            const auto m = MovedTowards(moon.At(700 + dx, 560 + dy), clouds.At(700 + dx, 560 + dy),
                                        Scaled(0.2, 0.1, 1.0));
            EXPECT_TRUE(m.T > 0.25 && m.T < 0.75 && m.Off < 12)
                << "aura at " << dx << ", " << dy << ": " << m.T << " " << m.Off;
        }
        EXPECT_EQ(MaxDiff(moon.At(700 + 115, 560), clouds.At(700 + 115, 560)), 0);
    }

    // The explosion's 14 frames from its atlas, through the texture matrix.
    TexBlueExplosion->Bind();
    glColor3f(1, 1, 1);
    for (int f = 0; f < 14; ++f) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glScalef(0.125f, 0.5f, 1);
        glTranslatef(static_cast<float>(f % 7), static_cast<float>(f / 7), 0);
        glMatrixMode(GL_MODELVIEW);
        Billboard(40 + f * 68.0f, 400, 34);
    }
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    const Picture blasts(W, H);
    {
        // A bright blue-white fireball that fades frame by frame and is gone by the last ones.
        std::array<double, 14> light{};
        for (int f = 0; f < 14; ++f) {
            const int x = 40 + f * 68, y = 400;
            const Rgb c = blasts.Mean(x, y, 2), u = moon.Mean(x, y, 2);
            light[f] = c.R + c.G + c.B - u.R - u.G - u.B;
            if (f < 8) {
                EXPECT_TRUE(c.B >= c.R && c.B > 120) << "frame " << f << " " << c;
            }
            EXPECT_EQ(MaxDiff(blasts.At(x, y + 36), moon.At(x, y + 36)), 0) << "frame " << f;
        }
        for (int f = 0; f + 2 < 14; f += 2)
            EXPECT_GT(light[f] + 1, light[f + 2]) << "frame " << f << " outshines " << f + 2;
        EXPECT_GT(light[0], 500);
        EXPECT_LT(light[13], 20);
    }

    // Selection rings in three players' colours around small unit markers.
    const std::uint8_t colours[][3] = {{255, 60, 60}, {60, 160, 255}, {80, 255, 80}};
    for (int i = 0; i < 3; ++i) {
        TexSelection->Bind();
        glColor4ub(colours[i][0], colours[i][1], colours[i][2], 180);
        Billboard(120 + i * 90.0f, 310, 30);
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_TRIANGLES);
        glVertex2f(132 + i * 90.0f, 310);
        glVertex2f(112 + i * 90.0f, 320);
        glVertex2f(112 + i * 90.0f, 300);
        glEnd();
    }
    const Picture rings(W, H);
    for (int i = 0; i < 3; ++i) {
        const Rgb own{double(colours[i][0]), double(colours[i][1]), double(colours[i][2])};
        const int x = 120 + i * 90, y = 310;
        // The plain marker: the colour at 180 / 255 over what lay there.
        EXPECT_LT(MaxDiff(rings.At(x, y), Mix(blasts.At(x, y), own, 180 / 255.0)), 3) << i;
        // The ring, 0.8 of the half side out, in the same colour; the ring's middle is clear.
        for (auto [dx, dy] : {std::pair{0, 24}, {0, -24}, {-24, 0}}) {
            double best = 0;
            for (int k = -2; k <= 2; ++k) {
                const int px = x + dx + k * (dx != 0), py = y + dy + k * (dy != 0);
                const auto m = MovedTowards(rings.At(px, py), blasts.At(px, py), own);
                if (m.Off < 14) best = std::max(best, m.T);
            }
            EXPECT_GT(best, 0.4) << "ring " << i << " at " << dx << ", " << dy;
        }
        EXPECT_EQ(MaxDiff(rings.At(x, y + 12), blasts.At(x, y + 12)), 0) << i;
    }

    // The laser beam, its s coordinate fixed at 0.625 by the texture matrix.
    TexLaser->Bind();
    glColor4f(0.3f, 1.0f, 0.0f, 0.7f);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.625f, 0, 0);
    glScalef(0, 1, 1);
    glMatrixMode(GL_MODELVIEW);
    Beam(150, 310, 560, 470, 6);
    Beam(420, 300, 640, 330, 4);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    const Picture beams(W, H);
    for (auto [ax, ay, bx, by, hw] : {std::array<float, 5>{150, 310, 560, 470, 6},
                                      std::array<float, 5>{420, 300, 640, 330, 4}}) {
        const float len = std::hypot(bx - ax, by - ay), nx = (ay - by) / len, ny = (bx - ax) / len;
        for (float f : {0.3f, 0.5f, 0.8f}) {
            const float x = ax + f * (bx - ax), y = ay + f * (by - ay);
            // The white core at full alpha: the beam's colour at 0.7.
            const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
            const double core = MaxDiff(beams.At(px, py), rings.At(px, py));
            EXPECT_LT(MaxDiff(beams.At(px, py), Mix(rings.At(px, py), Scaled(0.3, 1, 0), 0.7)), 18)
                << "beam core at " << px << ", " << py;
            // Its alpha fades towards the strip's sides, and nothing lies past them.
            for (float side : {hw - 0.5f, -(hw - 0.5f), hw + 2, -(hw + 2)}) {
                const int ex = static_cast<int>(std::lround(x + side * nx)),
                          ey = static_cast<int>(std::lround(y + side * ny));
                EXPECT_LE(MaxDiff(beams.At(ex, ey), rings.At(ex, ey)),
                          std::abs(side) < hw ? 0.25 * core : 3)
                    << "beam side " << side << " at " << ex << ", " << ey;
            }
        }
    }

    // The fog veil over the right of the field, its clouds repeating.
    TexFog->Bind();
    TexFog->Bitmap->SetWrap(GL_REPEAT, GL_REPEAT, GL_REPEAT);
    glColor4f(1, 1, 1, 0.75f);
    Quad(760, 280, 1024, 470, 0, 0, 2, 1.5f);
    const Picture fog(W, H);
    {
        // The clouds' own colour behind the 0.75 veil: blue-grey, blue strongest.
        auto cloud = [&](int x, int y) {
            const Rgb a = fog.At(x, y), b = beams.At(x, y);
            return Rgb{(a.R - 0.25 * b.R) / 0.75, (a.G - 0.25 * b.G) / 0.75,
                       (a.B - 0.25 * b.B) / 0.75};
        };
        for (int y = 285; y < 470; y += 23)
            for (int x = 765; x < 1024; x += 29) {
                const Rgb c = cloud(x, y);
                EXPECT_TRUE(c.B > c.R + 8 && c.G > c.R - 4 && c.B > c.G) << x << ", " << y << c;
            }
        // Repeating: s 0.25 and 1.25 read the same texel, as do t 0.2 and 1.2.
        for (int y : {300, 400})
            EXPECT_LT(MaxDiff(cloud(760 + 33, y), cloud(760 + 165, y)), 3) << y;
        for (int x : {800, 900})
            EXPECT_LT(MaxDiff(cloud(x, 280 + 25), cloud(x, 280 + 152)), 3) << x;
        EXPECT_EQ(MaxDiff(fog.At(755, 400), beams.At(755, 400)), 0);
        EXPECT_EQ(MaxDiff(fog.At(900, 474), beams.At(900, 474)), 0);
    }

    // The minimap and the event view under the panel.
    glColor3f(0.7f, 0.7f, 0.7f);
    TexOrion->Bind();
    Quad(28, 28, 228, 228, 0, 0, 1, 1);
    glColor3f(0.5f, 0.5f, 0.5f);
    Quad(607, 26, 757, 176, 0, 0, 1, 3.0f / 7);
    TexNebula->Bind();
    glColor4f(0.55f, 0.3f, 1.0f, 1);
    Billboard(682, 101, 60);

    const std::pair<int, int> holes[] = {{30, 30}, {128, 128}, {226, 226}, {609, 28}, {755, 174}};
    std::vector<std::array<std::uint8_t, 3>> under;
    for (auto [x, y] : holes) under.push_back(PixelAt(x, y));
    const auto deckBefore = PixelAt(400, 10);

    // The interface panel over the bottom of the window.
    glEnable(GL_BLEND);
    glColor3f(1, 1, 1);
    TexInterface->Bind();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(0, 0);
    glTexCoord2f(1, 1);
    glVertex2f(W, 0);
    glTexCoord2f(1, 0);
    glVertex2f(W, W / 4.0f);
    glTexCoord2f(0, 0);
    glVertex2f(0, W / 4.0f);
    glEnd();
    TexInterface->Unbind();

    for (std::size_t i = 0; i < std::size(holes); ++i)
        EXPECT_EQ(PixelAt(holes[i].first, holes[i].second), under[i])
            << "the panel is clear over its screens";
    EXPECT_NE(PixelAt(400, 10), deckBefore) << "and opaque over its deck";

    // Text: the frame loop's magenta "ABC" at the origin, and more on the panel's display.
    const Picture panel(W, H);
    struct Text {
        int X, Y;
        std::string S;
        Rgb Colour;
    };
    const Text texts[] = {
        {0, 0, "ABC", Scaled(1, 0, 1)},
        {312, 100, "Move:12ms Render:3ms\rVantorix \xC4\xD6\xDC \xE4\xF6\xFC\xDF 0123456789",
         Scaled(0.75, 0.95, 1.0)},
        {812, 110, "Lag: 0\rPlayers: 4", Scaled(1.0, 0.8, 0.3)},
    };
    for (const Text& t : texts) {
        glColor3f(static_cast<float>(t.Colour.R / 255), static_cast<float>(t.Colour.G / 255),
                  static_cast<float>(t.Colour.B / 255));
        MainFont->TextOut(t.X, t.Y, t.S);
    }
    glDisable(GL_BLEND);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const Picture shot(W, H);
    EXPECT_TRUE(shot.Save("textures.png"));
    PresentFrame();

    // Every glyph lies in the quad the font's table gives it, in its text's colour, upright: its
    // ink stands on the baseline 3 rows above the quad's foot (only g and y reach below) and
    // rises at least to the small letters' height. Nothing is drawn outside the quads.
    std::vector<std::array<int, 5>> all;
    for (const Text& t : texts) {
        ASSERT_EQ(MainFont->LineHeight, 16);
        for (const auto& b : GlyphBoxes(*MainFont, t.X, t.Y, t.S)) {
            all.push_back(b);
            int ink = 0, low = 99, high = -1;
            for (int y = b[1]; y < b[3]; ++y)
                for (int x = b[0]; x < b[2]; ++x) {
                    const auto m = MovedTowards(shot.At(x, y), panel.At(x, y), t.Colour);
                    if (m.T < 0.6) continue;
                    EXPECT_LT(m.Off, 24) << t.S << " at " << x << ", " << y;
                    ++ink, low = std::min(low, y - b[1]), high = std::max(high, y - b[1]);
                }
            const char ch = static_cast<char>(b[4]);
            EXPECT_GE(ink, 4) << "'" << ch << "' at " << b[0] << ", " << b[1];
            EXPECT_EQ(low, ch == 'g' || ch == 'y' ? 0 : 3) << "'" << ch << "' at " << b[0];
            EXPECT_GE(high, 10) << "'" << ch << "' at " << b[0];
        }
    }
    int stray = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < W; ++x) {
            if (MaxDiff(shot.At(x, y), panel.At(x, y)) == 0) continue;
            stray += std::none_of(all.begin(), all.end(), [&](const auto& b) {
                return x >= b[0] && x < b[2] && y >= b[1] && y < b[3];
            });
        }
    EXPECT_EQ(stray, 0) << "pixels changed outside every glyph's quad";
}

}  // namespace
