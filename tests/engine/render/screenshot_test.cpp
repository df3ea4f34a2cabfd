// Draws every shipped texture the way the game draws it, and a line of text, and saves the
// window as a PNG under the build folder for a person to look at.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "engine/resources/bmp_font.h"
#include "engine/resources/texture.h"
#include "tests/engine/render/render_fixture.h"

namespace {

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

    // The fog veil over the right of the field, its clouds repeating.
    TexFog->Bind();
    TexFog->Bitmap->SetWrap(GL_REPEAT, GL_REPEAT, GL_REPEAT);
    glColor4f(1, 1, 1, 0.75f);
    Quad(760, 280, 1024, 470, 0, 0, 2, 1.5f);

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
    glColor3f(1, 0, 1);
    MainFont->TextOut(0, 0, "ABC");
    glColor3f(0.75f, 0.95f, 1.0f);
    MainFont->TextOut(312, 100,
                      "Move:12ms Render:3ms\rVantorix \xC4\xD6\xDC \xE4\xF6\xFC\xDF 0123456789");
    glColor3f(1.0f, 0.8f, 0.3f);
    MainFont->TextOut(812, 110, "Lag: 0\rPlayers: 4");
    glDisable(GL_BLEND);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    int magenta = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const auto p = PixelAt(x, y);
            magenta += p[0] > 180 && p[2] > 180 && p[1] < 120;
        }
    EXPECT_GT(magenta, 20) << "ABC shows in magenta at the bottom-left corner";

    QImage shot(W, H, QImage::Format_RGBA8888);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, shot.bits());
    shot = shot.mirrored().convertToFormat(QImage::Format_RGB32);
    std::filesystem::create_directories(VX_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString(VX_SCREENSHOT_DIR) + "/textures.png"));
    PresentFrame();
}

}  // namespace
