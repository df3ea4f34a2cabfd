// The fog image from the local player's visibility, its upload, the fog window and the veil.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/fog_display.h"
#include "engine/resources/texture.h"
#include "tests/engine/render/frame_fixture.h"
#include "tests/platform/image/gl_test_context.h"

namespace {

using namespace frametest;

class FogDisplayTest : public FrameFixture {};

// Reads back the alpha bytes of one mip level of the texture bound on the active unit and stores
// that level's size in w and h. Pack alignment 1 keeps rows tight, so w times h bytes hold the
// level whatever its width.
std::vector<std::uint8_t> BoundAlpha(int level, int& w, int& h) {
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<std::uint8_t> a(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_ALPHA, GL_UNSIGNED_BYTE, a.data());
    return a;
}

// A 65 x 3 map gives a 128 x 4 image, each side rounded up to a power of two. Visibility becomes
// one byte per cell: 0 gives 255, 1 gives 127, and 2 or 7 give 0.
TEST_F(FogDisplayTest, FogBytesAreUploadedWholeWithMipmapsAndClamp) {
    TGame& g = MakeGame(65, 3);
    TPlayer& p = *g.LocalPlayerState;
    const std::uint16_t values[] = {0, 1, 2, 7};
    for (int x = 0; x < 4; ++x) p.VisibilityAt(x, 1) = values[x];
    // Another player's sight never shows.
    g.PlayerAt(2).VisibilityAt(5, 1) = 3;
    // Gives a previous view that reaches into the map, without which the update is skipped.
    SetVisible(0, 0, 1, 1);

    UpdateFogTexture();
    EXPECT_EQ(FogRows[1][0], 255);
    EXPECT_EQ(FogRows[1][1], 127);
    EXPECT_EQ(FogRows[1][2], 0);
    EXPECT_EQ(FogRows[1][3], 0);
    EXPECT_EQ(FogRows[1][5], 255);

    // The upload leaves the fog texture bound without enabling texturing, with clamped edges and a
    // linear mipmap filter.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    ASSERT_NE(FogTextureName(), 0u);
    EXPECT_EQ(static_cast<unsigned>(bound), FogTextureName()) << "left bound on unit 0";
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "texturing as it was";
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_WRAP_T), GL_CLAMP);
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    int w = 0, h = 0;
    const auto level0 = BoundAlpha(0, w, h);
    ASSERT_EQ(w, 128);
    ASSERT_EQ(h, 4);
    // Texel (x, y) lies at y * 128 + x. Column 100 is past the 65 map columns and row 3 is past
    // the 3 map rows, so both stay 255.
    EXPECT_EQ(level0[1 * 128 + 0], 255);
    EXPECT_EQ(level0[1 * 128 + 1], 127);
    EXPECT_EQ(level0[1 * 128 + 2], 0);
    EXPECT_EQ(level0[1 * 128 + 3], 0);
    EXPECT_EQ(level0[1 * 128 + 100], 255) << "texels beyond the map stay fogged";
    EXPECT_EQ(level0[3 * 128 + 2], 255);
    int w1 = 0, h1 = 0;
    BoundAlpha(1, w1, h1);
    EXPECT_EQ(w1, 64) << "mipmaps are built";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// With the visible minimum at 0, a maximum of 0, below 0 or NaN on either axis skips the update,
// as any comparison with NaN is false; 0.1 is enough.
TEST_F(FogDisplayTest, NoUpdateUnlessThePreviousViewReachesIntoTheMap) {
    TGame& g = MakeGame(8, 8);
    SetVisible(0, 0, 4, 4);
    UpdateFogTexture();
    const unsigned name = FogTextureName();
    // Changed after the first upload, so a skipped update shows as FogRows[2][2] still at 255.
    g.LocalPlayerState->VisibilityAt(2, 2) = 5;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double skipped[][2] = {{0, 4}, {4, 0}, {-3, 4}, {4, -0.5}, {nan, 4}, {4, nan}};
    for (const auto& s : skipped) {
        SetVisible(0, 0, s[0], s[1]);
        // Unbinding first makes an upload visible, since an upload leaves the fog texture bound.
        glBindTexture(GL_TEXTURE_2D, 0);
        UpdateFogTexture();
        EXPECT_EQ(FogRows[2][2], 255) << s[0] << " " << s[1];
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << "no upload";
    }
    glBindTexture(GL_TEXTURE_2D, name);
    int w = 0, h = 0;
    EXPECT_EQ(BoundAlpha(0, w, h)[2 * 8 + 2], 255) << "the texture keeps its last content";

    SetVisible(0, 0, 0.1, 0.1);
    UpdateFogTexture();
    EXPECT_EQ(FogRows[2][2], 0);
    EXPECT_EQ(BoundAlpha(0, w, h)[2 * 8 + 2], 0);
}

// The fog window starts one cell before the whole part of the visible minimum, clamped at 0, and
// ends at the maximum clamped to the map. For example, 3.4 gives x0 2 and width 40 - 2 = 38, while
// 0.2 gives -1, clamped to 0. Sizes are not clamped at 0, so a view past the map gives -9 and -19,
// infinities give the whole map, and NaN gives zeros.
TEST_F(FogDisplayTest, FogWindowAndTheStateTheLayerLeaves) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int width, height;
        double minX, minY, maxX, maxY;
        int x0, y0, w, h;
    };
    const Case cases[] = {
        {100, 100, 3.4, 0.2, 40, 30, 2, 0, 38, 30},
        {50, 50, 20.3, 10, 57.2, 20, 19, 9, 31, 11},  // the veil ends at the map's edge
        {50, 50, 60, 70, 80, 90, 59, 69, -9, -19},    // view beyond the map
        {50, 40, -inf, -inf, inf, inf, 0, 0, 50, 40},
        {50, 50, nan, nan, nan, nan, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        MakeGame(c.width, c.height);
        SetVisible(c.minX, c.minY, c.maxX, c.maxY);
        MapView(0, 100, 0, 100);
        // Blending is on and the colour is green beforehand, so the checks show the layer turning
        // blending off and leaving white at alpha 0.75.
        glEnable(GL_BLEND);
        glColor3f(0, 1, 0);
        DrawFogLayer();
        EXPECT_EQ(FogX0, c.x0) << c.minX;
        EXPECT_EQ(FogY0, c.y0) << c.minY;
        EXPECT_EQ(FogW, c.w) << c.maxX;
        EXPECT_EQ(FogH, c.h) << c.maxY;

        GLint active = 0, bound0 = -1, bound1 = -1, src = 0, dst = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        EXPECT_EQ(active, GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        glActiveTexture(GL_TEXTURE1);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound1);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(bound0, 0);
        EXPECT_EQ(bound1, 0);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(src, GL_SRC_ALPHA);
        EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
        float colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ((std::array<float, 4>{colour[0], colour[1], colour[2], colour[3]}),
                  (std::array<float, 4>{1, 1, 1, 0.75f}));
    }
    // The cloud texture repeats on every axis, unlike the clamped fog image.
    TexFog->Bitmap->Bind();
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_WRAP_R), GL_REPEAT);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The veil's alpha at a pixel, from drawing it once over black and once over white.
double VeilAlpha(int px, int py, std::array<int, 3>& overBlack) {
    ClearTo(0);
    DrawFogLayer();
    overBlack = PixelAt(px, py);
    ClearTo(1);
    DrawFogLayer();
    const auto overWhite = PixelAt(px, py);
    // Blending gives c * a + d * (1 - a), so the green difference between the white and black
    // backgrounds is 255 * (1 - a). A difference of 64 gives a = 1 - 64 / 255, about 0.75.
    return 1 - (overWhite[1] - overBlack[1]) / 255.0;
}

// Alpha is 0.75 times the fog byte over 255: byte 255 gives 0.75, byte 127 gives about 0.37, and
// byte 0 gives none, so the in-sight pixel stays black.
TEST_F(FogDisplayTest, VeilIsThickWhereNeverSeenThinWhereSeenBeforeAndClearInSight) {
    // Columns 0-9 never seen, 10-19 seen before, 20-29 in sight, 30-39 never seen. Cells ten
    // apart share their cloud texel, so only the fog byte differs between them.
    TGame& g = MakeGame(40, 10);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 10; ++y)
            g.LocalPlayerState->VisibilityAt(x, y) = x < 10 ? 0 : x < 20 ? 1 : x < 30 ? 3 : 0;
    constexpr double x0 = 0, x1 = 40, y0 = 0, y1 = 10;
    SetVisible(x0, y0, x1, y1);
    UpdateFogTexture();
    MapView(x0, x1, y0, y1);

    std::array<int, 3> never{}, before{}, now{}, far{};
    // Maps a map point in row 5.5, the middle of the ten rows, to its window pixel.
    const auto at = [&](double x) { return PixelOf(x, 5.5, x0, x1, y0, y1); };
    const double aNever = VeilAlpha(at(5.5)[0], at(5.5)[1], never);
    const double aBefore = VeilAlpha(at(15.5)[0], at(15.5)[1], before);
    const double aNow = VeilAlpha(at(25.5)[0], at(25.5)[1], now);
    EXPECT_NEAR(aNever, 0.75, 0.01);
    EXPECT_NEAR(aBefore, 0.75 * 127 / 255, 0.01);
    EXPECT_NEAR(aNow, 0, 0.005);
    EXPECT_EQ(now, (std::array<int, 3>{0, 0, 0}));

    // The clouds stay fixed to the map when the view, and with it the fog window, moves.
    VeilAlpha(at(35.5)[0], at(35.5)[1], far);
    // The fog window now starts at 11 without a new upload. The column 35.5 pixel keeping its
    // colour shows that the cloud coordinates follow the map, and far not being black keeps the
    // comparison meaningful.
    SetVisible(12.3, 0, 40, 10);
    std::array<int, 3> moved{};
    VeilAlpha(at(35.5)[0], at(35.5)[1], moved);
    EXPECT_EQ(FogX0, 11);
    EXPECT_EQ(moved, far);
    EXPECT_NE(far, (std::array<int, 3>{0, 0, 0}));
}

TEST_F(FogDisplayTest, RebuiltContextGetsTheImageUploadedAgain) {
    TGame& g = MakeGame(16, 16);
    g.LocalPlayerState->VisibilityAt(3, 4) = 1;
    SetVisible(0, 0, 8, 8);
    UpdateFogTexture();
    ASSERT_NE(FogTextureName(), 0u);

    // Rebuilding graphics drops the name to 0. The next update then rebuilds from the kept
    // visibility: cell (3, 4) at 1 reads 127 at index 4 * 16 + 3.
    DeinitGraphics();
    InitGraphics(&window);
    EXPECT_EQ(FogTextureName(), 0u) << "the old name died with its context";
    UpdateFogTexture();
    ASSERT_NE(FogTextureName(), 0u);
    EXPECT_TRUE(glIsTexture(FogTextureName()));
    int w = 0, h = 0;
    EXPECT_EQ(BoundAlpha(0, w, h)[4 * 16 + 3], 127);
}

TEST_F(FogDisplayTest, SizeBeyondTheImplementationsMaximumRaises) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize >= 32768) GTEST_SKIP() << "no map size exceeds this implementation's maximum";
    // A map one cell wider than the maximum texture size makes the update throw.
    MakeGame(maxSize + 1, 2);
    SetVisible(0, 0, 1, 1);
    EXPECT_ANY_THROW(UpdateFogTexture());
}

}  // namespace
