/*
 * Tests TglBitmap2D and the alpha-texture helpers against a live GL context; SetUp stops every
 * test that has none. Images are built in memory with the imgbytes TGA helpers, then either
 * written to the temporary folder and loaded by name or loaded from memory, and the texture state
 * is read back through glGet calls. Covered are the upload order and default parameters, alpha
 * taken from a file, a colour key or a fill, the size limits, binding and wrapping, alpha-only
 * uploads and their box-filtered mipmaps.
 */
#include "platform/image/gl_bitmap.h"

#include <gtest/gtest.h>

#include "platform/alphaimage/alpha_image.h"
#include "tests/platform/image/gl_test_context.h"
#include "tests/platform/image/image_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace imgbytes;

class GlBitmapTest : public ::testing::Test {
protected:
    gltest::Context gl;
    vxtest::TempDir tmp;

    void SetUp() override { ASSERT_TRUE(gl.ok()); }

    // A 2 x 2 image of 24-bit TGA: red, green / blue, white.
    static Bytes Quad() {
        Bytes b = TgaHeader(2, 2, 2, 24);
        // Each texel is stored as blue, green, red, so 0, 0, 255 is red.
        b.raw({0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255});
        return b;
    }
};

TEST_F(GlBitmapTest, UploadKeepsTopRowFirstWithTheLoaderDefaults) {
    TglBitmap2D bmp;
    bmp.LoadFromFile(tmp.write("quad.tga", Quad().s).string());
    bmp.GenTexture();
    ASSERT_NE(bmp.ID(), 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), bmp.ID());
    // The texels read back as RGBA in the stored order, with opaque alpha added.
    EXPECT_EQ(gltest::BoundTexels(), (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0,
                                                                0, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE);
    // The full chain down to 1 x 1, averaged.
    const auto last = gltest::BoundTexels(1);
    ASSERT_EQ(last.size(), 4u);
    // For a 2 x 2 image the next level is already 1 x 1. Its red value averages 255, 0, 0, 255,
    // which is 127, within a tolerance of 2.
    EXPECT_NEAR(last[0], (255 + 255) / 4, 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(bmp.Image().Pixels.empty()) << "pixel data is freed after upload by default";
}

TEST_F(GlBitmapTest, AlphaFromBrightnessColorKeyAndFill) {
    Bytes grey = TgaHeader(3, 2, 2, 8);
    grey.raw({255, 0, 128, 77});
    TglBitmap2D bmp;
    bmp.LoadFromFile(tmp.write("quad.tga", Quad().s).string());
    // The grey image has the same size, so its brightness becomes the alpha of each texel in
    // order.
    EXPECT_TRUE(bmp.AddAlphaFromFile(tmp.write("quad.alpha.tga", grey.s).string()));
    std::vector<unsigned> alpha;
    for (int i = 0; i < 4; ++i) alpha.push_back(bmp.Image().Pixels[i * 4 + 3]);
    EXPECT_EQ(alpha, (std::vector<unsigned>{255, 0, 128, 77}));

    Bytes other = TgaHeader(3, 1, 2, 8);
    other.raw({1, 2});
    // A 1 x 2 image does not match 2 x 2, so the call returns false.
    EXPECT_FALSE(bmp.AddAlphaFromFile(tmp.write("small.tga", other.s).string()));
    EXPECT_EQ(bmp.Image().Pixels[3], 255) << "an image of another size changes nothing";

    // The colour key sets alpha to 0 on the matching texel and to 255 on all others, which
    // replaces the 128 and 77 taken from the file.
    bmp.AddAlphaFromColorKey(0, 255, 0);  // only the pure green texel
    alpha.clear();
    for (int i = 0; i < 4; ++i) alpha.push_back(bmp.Image().Pixels[i * 4 + 3]);
    EXPECT_EQ(alpha, (std::vector<unsigned>{255, 0, 255, 255}));

    bmp.FillWithColor(1, 2, 3, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(bmp.Image().Pixels.begin(), bmp.Image().Pixels.begin() + 4),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST_F(GlBitmapTest, MissingFileOrFolderRaisesTheOpenError) {
    TglBitmap2D bmp;
    // Both a missing file and a folder whose name looks like an image must raise the open error
    // with the same text; ADD_FAILURE marks a load that succeeds.
    for (const std::string& path :
         {(tmp.path() / "none.bmp").string(), tmp.mkdir("Sky.img").string()}) {
        try {
            bmp.LoadFromFile(path);
            ADD_FAILURE() << path;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Datei " + path + " kann nicht geöffnet werden");
        }
    }
}

TEST_F(GlBitmapTest, SizeTestRefusesWhatTheImplementationCannotTake) {
    const TTextureLimits live = QueryTextureLimits();
    ASSERT_GE(live.MaxSize, 64);
    EXPECT_TRUE(live.NonPowerOfTwo) << "Mesa supports non-power-of-two textures";

    // A real image one texel wider than the maximum.
    Bytes wide = TgaHeader(11, static_cast<unsigned>(live.MaxSize + 1), 1, 8);
    // The loop adds one two-byte packet for each started 128 texels of the row.
    for (int left = live.MaxSize + 1; left > 0; left -= 128) wide.raw({0xFF, 0x80});
    TglBitmap2D bmp;
    bmp.LoadFromMemory(wide.vec());
    // Uploading with the size check on refuses the image and leaves no texture name.
    EXPECT_THROW(bmp.GenTexture(true), EglBitmapError);
    EXPECT_EQ(bmp.ID(), 0u);

    // With non-power-of-two support, 3 x 5 passes. Without it, 64 x 32 passes because both sides
    // are powers of two, while 48 is refused. 65 exceeds the maximum of 64 either way.
    EXPECT_NO_THROW(CheckTextureSize(3, 5, {64, true}));
    EXPECT_NO_THROW(CheckTextureSize(64, 32, {64, false}));
    EXPECT_THROW(CheckTextureSize(65, 1, {64, true}), EglBitmapError);
    EXPECT_THROW(CheckTextureSize(48, 64, {64, false}), EglBitmapError);
}

TEST_F(GlBitmapTest, BindUnbindAndWrap) {
    TglBitmap2D bmp;
    bmp.LoadFromMemory(Quad().vec());
    bmp.GenTexture();
    // Unbind also disables GL_TEXTURE_2D and Bind enables it again. SetWrap acts on the bound
    // texture, and the final Unbind leaves texture 0 bound.
    bmp.Unbind();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    bmp.Bind();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    bmp.SetWrap(GL_REPEAT, GL_REPEAT, GL_REPEAT);
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_WRAP_S), GL_REPEAT);
    bmp.Unbind();
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(GlBitmapTest, AlphaOnlyImageUploadsItsRowsAndKeepsThem) {
    TAlphaImage fog(4, 2, 0xFF);
    fog.KeepPixelData = true;
    // In a 4-wide image, row 1, column 2 is texel index 6 of the read-back.
    fog.Row(1)[2] = 0x7F;
    GLuint tex = 0;
    GenAlphaTexture(fog, tex);
    ASSERT_NE(tex, 0u);
    std::vector<std::uint8_t> alpha(8);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    EXPECT_EQ(alpha, (std::vector<std::uint8_t>{255, 255, 255, 255, 255, 255, 0x7F, 255}));
    EXPECT_EQ(gltest::TexParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    // With KeepPixelData the rows stay readable after the upload.
    EXPECT_EQ(fog.Row(1)[2], 0x7F);

    fog.Row(0)[0] = 0;  // a second upload goes into the same texture name
    const GLuint first = tex;
    // Because tex already holds a name, the second upload reuses it instead of making a new one.
    GenAlphaTexture(fog, tex);
    EXPECT_EQ(tex, first);
    glDeleteTextures(1, &tex);
}

TEST_F(GlBitmapTest, AlphaImageMipmapsAreBoxFilteredDownToOneTexel) {
    TAlphaImage fog(4, 2, 0);
    fog.KeepPixelData = true;
    const std::uint8_t texels[] = {255, 0, 10, 20, 0, 0, 30, 41};
    std::copy(std::begin(texels), std::end(texels), fog.Data());
    GLuint tex = 0;
    GenAlphaTexture(fog, tex);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const auto level = [](int n, int w, int h) {
        GLint lw = 0, lh = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_WIDTH, &lw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_HEIGHT, &lh);
        EXPECT_EQ(lw, w) << n;
        EXPECT_EQ(lh, h) << n;
        std::vector<std::uint8_t> a(static_cast<std::size_t>(w * h));
        glGetTexImage(GL_TEXTURE_2D, n, GL_ALPHA, GL_UNSIGNED_BYTE, a.data());
        return a;
    };
    // 255 / 4 rounds to 64; (10 + 20 + 30 + 41) / 4 = 25.25; then the 1 x 1 of (64 + 25) / 2.
    EXPECT_EQ(level(1, 2, 1), (std::vector<std::uint8_t>{64, 25}));
    // 44.5 rounds up to 45.
    EXPECT_EQ(level(2, 1, 1), (std::vector<std::uint8_t>{45}));
    GLint beyond = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &beyond);
    // Level 3 does not exist, so its width reads as 0.
    EXPECT_EQ(beyond, 0) << "the chain ends at one texel";

    // A tall image: the single column is averaged down its length only.
    TAlphaImage column(1, 4, 0);
    column.Row(0)[0] = 100, column.Row(1)[0] = 200, column.Row(2)[0] = 0, column.Row(3)[0] = 3;
    std::uint8_t half[2] = {};
    // HalveAlpha averages pairs of rows: (100 + 200) / 2 = 150, and (0 + 3) / 2 = 1.5, which
    // rounds up to 2.
    HalveAlpha(column.Data(), 1, 4, half);
    EXPECT_EQ(half[0], 150);
    EXPECT_EQ(half[1], 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &tex);
}

}  // namespace
