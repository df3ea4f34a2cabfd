/*
 * Checks the graphics set-up through the global state it leaves: the current OpenGL context and
 * its format, the GL state after init, the nine shared textures and the font. The kNine table ties
 * each global texture pointer to the resource name it must be loaded under, in load order.
 * LoadedNames picks those names out of the resource log, and ExpectTheNineHeldOnce checks that
 * each texture is held exactly once. Each test records the log length before acting, so
 * ResourceLines sees only the lines that action wrote. The last fixture copies the data folder
 * without the fog bitmap to make the final load fail.
 */
#include "engine/render/render_context.h"

#include <GL/gl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QScreen>
#include <cmath>

#include "engine/render/display_mode.h"
#include "engine/resources/bmp_font.h"
#include "engine/resources/texture.h"
#include "tests/engine/render/render_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Holds the address of the global pointer, not its value, so the checks can read it after
// InitGraphics has set it.
struct Shared {
    TTexture** global;
    const char* name;
};
// The order here is the load order the log must show. MissingFogTest depends on Fog being last, so
// the first eight entries are the ones already held when it fails.
const Shared kNine[] = {
    {&TexNebula, "Graphics\\Nebula.img"},
    {&TexLaser, "Graphics\\Textures\\Laser.img"},
    {&TexOrion, "Graphics\\Background\\Orion.img"},
    {&TexAura, "Graphics\\Textures\\Aura1.img"},
    {&TexSelection, "Graphics\\Textures\\Selection.img"},
    {&TexKristallmond, "Graphics\\Textures\\Kristallmond.img"},
    {&TexInterface, "Graphics\\Interfaces\\Interface3b.img"},
    {&TexBlueExplosion, "Graphics\\Textures\\BlueExplosion.img"},
    {&TexFog, "Graphics\\Textures\\Fog.img"},
};

// The "loaded from" lines in the order of the table.
std::vector<std::string> LoadedNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& l : lines) {
        // The name ends at the closing quote before " loaded from ", so a name with spaces is
        // still read whole.
        const std::size_t at = l.find("\" loaded from ");
        // Only lines beginning with the exact ten-character prefix count, so the name starts at
        // offset 10. For example, `1 Requre "A.img" loaded from X` yields "A.img".
        if (l.rfind("1 Requre \"", 0) == 0 && at != std::string::npos)
            names.push_back(l.substr(10, at - 10));
    }
    return names;
}

std::vector<std::string> TableNames() {
    std::vector<std::string> names;
    for (const Shared& s : kNine) names.push_back(s.name);
    return names;
}

// A count of exactly 9 with a RefCount of 1 each means no texture was required twice and none was
// left from an earlier set-up. glIsTexture shows that the bitmap's ID still names a live texture
// in the current context.
void ExpectTheNineHeldOnce() {
    ASSERT_NE(ResourceManager, nullptr);
    EXPECT_EQ(ResourceManager->Resources.Count(), 9);
    for (const Shared& s : kNine) {
        ASSERT_NE(*s.global, nullptr) << s.name;
        EXPECT_EQ((*s.global)->FileName, s.name);
        EXPECT_EQ((*s.global)->RefCount, 1) << s.name;
        EXPECT_TRUE(glIsTexture((*s.global)->Bitmap->ID())) << s.name;
    }
}

class RenderContextTest : public rendertest::RenderFixture {};

TEST_F(RenderContextTest, InitGraphicsMakesTheContextTexturesAndFont) {
    // Taken before InitGraphics so that the checks below read only the lines this set-up wrote.
    const std::size_t from = LogLines().size();
    InitGraphics(&window);
    EXPECT_EQ(CurrentStep, "Init");
    ASSERT_NE(RenderRC, nullptr);
    EXPECT_EQ(RenderDC, &window);
    EXPECT_EQ(QOpenGLContext::currentContext(), RenderRC);
    const QSurfaceFormat f = RenderRC->format();
    EXPECT_EQ(f.swapBehavior(), QSurfaceFormat::DoubleBuffer);
    EXPECT_GE(f.depthBufferSize(), 24);
    EXPECT_EQ(f.redBufferSize(), 8);
    EXPECT_EQ(f.profile(), QSurfaceFormat::CompatibilityProfile);

    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.1f);
    EXPECT_FLOAT_EQ(clear[1], 0.1f);
    EXPECT_FLOAT_EQ(clear[2], 0.2f);
    EXPECT_FLOAT_EQ(clear[3], 0.0f);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint v = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &v);
    EXPECT_EQ(v, GL_BACK);
    glGetIntegerv(GL_FRONT_FACE, &v);
    EXPECT_EQ(v, GL_CCW);
    glGetIntegerv(GL_DEPTH_FUNC, &v);
    EXPECT_EQ(v, GL_LEQUAL);
    // The depth function is set, but depth testing is left off after set-up.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    ExpectTheNineHeldOnce();
    const auto lines = ResourceLines(from);
    EXPECT_EQ(LoadedNames(lines), TableNames());
    EXPECT_EQ(lines.front(), "1 ResourceManager creating...");
    ASSERT_NE(MainFont, nullptr);
    EXPECT_GT(MainFont->LineHeight, 10);
    // Every printable ASCII character from space to tilde must have a glyph.
    for (char c = ' '; c <= '~'; ++c)
        EXPECT_TRUE(MainFont->Glyphs[static_cast<unsigned char>(c)].Defined) << c;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderContextTest, DeinitGraphicsReleasesEverythingAndLeavesNoneHeld) {
    InitGraphics(&window);
    std::vector<GLuint> ids;
    for (const Shared& s : kNine) ids.push_back((*s.global)->Bitmap->ID());
    const std::size_t from = LogLines().size();
    DeinitGraphics();
    EXPECT_THAT(ResourceLines(from),
                ElementsAre("1 ResourceManager destroying", "1 ResourceManager destroyed"));
    EXPECT_EQ(RenderRC, nullptr);
    EXPECT_EQ(ResourceManager, nullptr);
    EXPECT_EQ(MainFont, nullptr);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    // Runs after everything is already null, so it must find nothing to release and not fail.
    DeinitGraphics();  // a second shutdown finds nothing to do
}

TEST_F(RenderContextTest, ClearScreenClearsTheWholeWindow) {
    InitGraphics(&window);
    glViewport(0, 0, 1024, 768);
    // Filling the window with white first means any pixel ClearScreen misses would read 255
    // instead of the expected colour.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.1f, 0.1f, 0.2f, 0.0f);
    ClearScreen();
    GLfloat depthClear = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClear);
    EXPECT_EQ(depthClear, 1.0f);
    for (auto [x, y] : {std::pair{0, 0}, {1023, 767}, {512, 100}, {3, 700}}) {
        std::uint8_t px[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // 0.1 × 255 = 25.5 and 0.2 × 255 = 51, read back as bytes; a tolerance of 1 allows for the
        // rounding.
        EXPECT_NEAR(px[0], 26, 1);
        EXPECT_NEAR(px[1], 26, 1);
        EXPECT_NEAR(px[2], 51, 1);
    }
    PresentFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderContextTest, SetFullscreenTwiceRebuildsAndReloadsEverything) {
    InitGraphics(&window);
    // In the second round, SetFullscreen tears down the resources the first round loaded.
    // "destroyed" coming straight after "destroying" then shows nothing was still held.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::size_t from = LogLines().size();
        SetFullscreen(1024, 768, 32, 75);
        const auto lines = ResourceLines(from);
        EXPECT_EQ(lines[0], "1 ResourceManager destroying");
        EXPECT_EQ(lines[1], "1 ResourceManager destroyed") << "nothing was still held";
        EXPECT_EQ(lines[2], "1 ResourceManager creating...");
        EXPECT_EQ(LoadedNames(lines), TableNames());
        ExpectTheNineHeldOnce();
        ASSERT_NE(MainFont, nullptr);
        EXPECT_EQ(QOpenGLContext::currentContext(), RenderRC);
        EXPECT_EQ(RenderDC, &window);
        EXPECT_TRUE(window.flags() & Qt::FramelessWindowHint);
        // Full screen, not maximised: a maximised window leaves a desktop's panels in view.
        EXPECT_EQ(window.windowStates(), Qt::WindowFullScreen);
        ASSERT_TRUE(RequestedDisplayMode.has_value());
        EXPECT_EQ(RequestedDisplayMode->Width, 1024);
        EXPECT_EQ(RequestedDisplayMode->Height, 768);
        EXPECT_EQ(RequestedDisplayMode->BitsPerPixel, 32);
        EXPECT_EQ(RequestedDisplayMode->Frequency, 75);
    }
    ClearScreen();
    PresentFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderContextTest, AnyWindowWillDoEvenOneNotYetCreated) {
    QWindow fresh;
    fresh.resize(320, 200);
    // The window has only been resized, not shown, when InitGraphics receives it; it must come out
    // as an OpenGL surface.
    InitGraphics(&fresh);
    EXPECT_EQ(fresh.surfaceType(), QSurface::OpenGLSurface);
    EXPECT_EQ(QOpenGLContext::currentContext(), RenderRC);
    ExpectTheNineHeldOnce();
    DeinitGraphics();
    // The shown window, made for raster drawing, is made an OpenGL surface anew.
    EXPECT_EQ(window.surfaceType(), QSurface::RasterSurface);
    InitGraphics(&window);
    EXPECT_EQ(window.surfaceType(), QSurface::OpenGLSurface);
    EXPECT_TRUE(window.isVisible());
    ExpectTheNineHeldOnce();
}

TEST(DisplayMode, AcceptedOnlyWhenTheScreenShowsIt) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const auto own = TDisplayMode{static_cast<std::uint16_t>(screen->size().width()),
                                  static_cast<std::uint16_t>(screen->size().height()),
                                  static_cast<std::uint16_t>(screen->depth()),
                                  static_cast<std::uint16_t>(std::lround(screen->refreshRate()))};
    EXPECT_TRUE(ChangeDisplayModeFullscreen(own, screen));
    TDisplayMode other = own;
    other.Width = static_cast<std::uint16_t>(own.Width + 1);
    // A width one pixel wider than the screen's own is refused.
    EXPECT_FALSE(ChangeDisplayModeFullscreen(other, screen));
    // RequestedDisplayMode keeps the refused mode, not the one last accepted.
    EXPECT_EQ(RequestedDisplayMode->Width, other.Width) << "a refused mode is still recorded";
}

class MissingFogTest : public rendertest::RenderFixture {
protected:
    void SetUp() override {
        const fs::path copy = tmp.path() / "data-copy";
        fs::copy(VX_DATA_DIR, copy, fs::copy_options::recursive);
        // Fog is the last of the nine, so the eight before it are loaded when this removal makes
        // its load fail.
        fs::remove(copy / "Graphics/Textures/Fog.bmp");
        Start(copy);
    }
};

TEST_F(MissingFogTest, LastTextureFailingKeepsTheEightAndMakesNoFont) {
    const std::size_t from = LogLines().size();
    try {
        InitGraphics(&window);
        // Reached only if InitGraphics returns without throwing.
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(
            e.Message(),
            "Datei " + prog + "UserFiles/Graphics/Textures/Fog.img kann nicht geöffnet werden");
    }
    EXPECT_EQ(ResourceManager->Resources.Count(), 8);
    // The throw leaves the eight earlier textures held once each, and neither TexFog nor MainFont
    // is set.
    for (int i = 0; i < 8; ++i) EXPECT_EQ((*kNine[i].global)->RefCount, 1);
    EXPECT_EQ(TexFog, nullptr);
    EXPECT_EQ(MainFont, nullptr);
    const auto lines = ResourceLines(from);
    EXPECT_EQ(lines.back(),
              "5 Error in Require('Graphics\\Textures\\Fog.img'); AbsoluteFilename='" + prog +
                  "UserFiles/Graphics/Textures/Fog.img'");
    const std::size_t before = LogLines().size();
    // After a failed set-up, shutdown still releases the eight and logs the same two lines as a
    // normal shutdown.
    DeinitGraphics();
    EXPECT_THAT(ResourceLines(before),
                ElementsAre("1 ResourceManager destroying", "1 ResourceManager destroyed"));
}

}  // namespace
