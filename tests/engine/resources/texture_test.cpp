/*
 * Tests texture loading through the resource cache. An .img name resolves to a bitmap substitute.
 * A side .config sets a colour key or self-alpha, and a side .alpha image of equal size supplies
 * alpha. Bad config values fail the load and keep the texture out of the cache, and a release to
 * zero deletes the GL texture. The fixture checks the GL context, starts the data folders, and
 * builds a cache with TTexture registered. Alphas binds a texture and reads back each texel's
 * alpha.
 */
#include "engine/resources/texture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/resources/data_fixture.h"
#include "tests/platform/image/gl_test_context.h"
#include "tests/platform/image/image_bytes.h"
#include "tests/support/odd_files.h"

namespace {

using namespace imgbytes;

// 2 x 2, 24-bit BMP: magenta, red / blue, black.
std::string FourColours() {
    // Negative height makes the BMP rows top-down. Pixels are stored as blue, green, red, and each
    // 6-byte row is padded to 8.
    Bytes b = BmpHeader(2, -2, 24, 0);
    b.raw({255, 0, 255, 0, 0, 255, 0, 0});
    b.raw({255, 0, 0, 0, 0, 0, 0, 0});
    return b.s;
}

class TextureTest : public restest::DataFixture {
protected:
    gltest::Context gl;
    std::unique_ptr<TResourceManager> cache;

    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        DataFixture::SetUp();
        cache = std::make_unique<TResourceManager>();
        TTexture::RegisterType(cache.get());
    }
    void TearDown() override {
        cache.reset();
        DataFixture::TearDown();
    }
    TTexture* Require(const std::string& name) {
        return static_cast<TTexture*>(cache->Require(name));
    }
    // The alpha of each texel of the uploaded texture.
    std::vector<int> Alphas(TTexture* t) {
        t->Bind();
        std::vector<int> a;
        const auto texels = gltest::BoundTexels();
        // Alpha is the fourth byte of each RGBA texel.
        for (std::size_t i = 3; i < texels.size(); i += 4) a.push_back(texels[i]);
        return a;
    }
    // Returns "loaded" on success, else the exception message, after checking that the failed name
    // is not cached.
    std::string Fails(const std::string& name) {
        try {
            Require(name);
        } catch (const Exception& e) {
            EXPECT_EQ(cache->Resources.IndexOf(name), -1)
                << "a failed texture stays out of the cache";
            return e.Message();
        }
        return "loaded";
    }
};

TEST_F(TextureTest, ImgNameFindsBitmapButNotPng) {
    PutData("Graphics/Textures/Laser.bmp", FourColours());
    TTexture* t = Require("Graphics\\Textures\\Laser.img");
    EXPECT_EQ(t->Bitmap->Width(), 2);
    EXPECT_THAT(Alphas(t), ::testing::Each(255)) << "an image without alpha is opaque";
    t->Bind();
    const auto texels = gltest::BoundTexels();
    // The first two texels read back as RGBA magenta and red, so the BMP's blue-green-red order
    // has been turned round.
    EXPECT_EQ(std::vector<int>(texels.begin(), texels.begin() + 8),
              (std::vector<int>{255, 0, 255, 255, 255, 0, 0, 255}));

    // The file holds only the PNG signature; it is found as a substitute but fails with
    // kUnknownStreamMessage.
    PutData("Graphics/Textures/Other.png", Bytes().raw({0x89, 'P', 'N', 'G', 13, 10, 26, 10}).s);
    EXPECT_EQ(Fails("Graphics\\Textures\\Other.img"), kUnknownStreamMessage);
}

TEST_F(TextureTest, MissingImageFailsWithTheOpenErrorOnTheUserPath) {
    EXPECT_EQ(Fails("Graphics\\Textures\\None.img"),
              "Datei " + User("Graphics/Textures/None.img") + " kann nicht geöffnet werden");
}

TEST_F(TextureTest, ConfigColorKeyAndSelfAlpha) {
    struct Case {
        const char* config;
        std::vector<int> alpha;  // magenta, red, blue, black
    };
    // A key applies only when ColorKeyB has a value; a missing or empty red or green counts as 0.
    // Key names ignore case, any of CR, LF or CRLF ends a line, and the first line for a key
    // counts. SelfAlpha=1 takes alpha from brightness even for a keyed colour; "yes" does not turn
    // it on.
    const Case cases[] = {
        {"ColorKeyR=255\r\nColorKeyB=255\r\n", {0, 255, 255, 255}},
        {"ColorKeyR=255\r\nColorKeyG=0\r\n", {255, 255, 255, 255}},  // no blue value: no key
        {"ColorKeyR=255\r\nColorKeyB=\r\n", {255, 255, 255, 255}},   // an empty one neither
        {"ColorKeyR=255\r\nColorKeyB = 255\r\n",
         {255, 255, 255, 255}},  // "ColorKeyB " is another key
        {"ColorKeyR=\r\nColorKeyG=\r\nColorKeyB=0\r\n", {255, 255, 255, 0}},
        {"colorkeyr=255\ncolorkeyb=255\nSelfAlpha=1\n", {105, 77, 28, 0}},  // brightness wins
        {"ColorKeyR=255\r\nColorKeyB=255\r\nSelfAlpha=yes\r\nSelfAlpha=1\r\n", {0, 255, 255, 255}},
        {"Other=1\rColorKeyR=255\rColorKeyR=0\rColorKeyB=$FF",
         {0, 255, 255, 255}},  // first line counts
    };
    PutData("Graphics/Tex.bmp", FourColours());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        PutData("Graphics/Tex.config", c.config);
        TTexture* t = Require("Graphics\\Tex.img");
        EXPECT_EQ(Alphas(t), c.alpha);
        // Releasing to zero frees the texture, so the next Require reloads it with the next
        // config.
        t->Release();
    }
}

TEST_F(TextureTest, BadConfigValuesFailTheTexture) {
    // Values outside 0..255 fail the range check, and anything StrToInt rejects fails, spaces
    // included.
    const std::pair<const char*, std::string> cases[] = {
        {"ColorKeyR=256\r\nColorKeyB=0\r\n", "Fehler bei Bereichsprüfung"},
        {"ColorKeyG=-1\r\n", "Fehler bei Bereichsprüfung"},
        {"ColorKeyB=x1\r\n", "'x1' ist kein gültiger Integerwert"},
        {"ColorKeyR= 5 \r\n", "' 5 ' ist kein gültiger Integerwert"},
    };
    PutData("Graphics/Tex.bmp", FourColours());
    for (const auto& [config, message] : cases) {
        SCOPED_TRACE(config);
        PutData("Graphics/Tex.config", config);
        EXPECT_EQ(Fails("Graphics\\Tex.img"), message);
    }
}

TEST_F(TextureTest, AlphaImageOfTheSameSizeOnlyAndFromTheUserFolderFirst) {
    PutData("Graphics/Tex.bmp", FourColours());
    Bytes grey = TgaHeader(3, 2, 2, 8);
    grey.raw({10, 20, 30, 40});
    // A 2 x 2 greyscale TGA whose values become the texture's alpha.
    PutData("Graphics/Tex.alpha.tga", grey.s);
    TTexture* t = Require("Graphics\\Tex.img");
    EXPECT_EQ(Alphas(t), (std::vector<int>{10, 20, 30, 40}));
    t->Release();

    Bytes user = TgaHeader(3, 2, 2, 8);
    user.raw({1, 2, 3, 4});
    // The user folder is searched before the data folder, and the content decides the format.
    PutUser("Graphics/Tex.alpha.bmp", user.s);  // TGA content under a .bmp name still loads
    t = Require("Graphics\\Tex.img");
    EXPECT_EQ(Alphas(t), (std::vector<int>{1, 2, 3, 4}));
    t->Release();

    Bytes small = TgaHeader(3, 1, 1, 8);
    small.raw({7});
    PutUser("Graphics/Tex.alpha.bmp", small.s);
    t = Require("Graphics\\Tex.img");
    // A 1 x 1 alpha image does not match 2 x 2 and is ignored, so the texture is opaque.
    EXPECT_EQ(Alphas(t), (std::vector<int>{255, 255, 255, 255}));
    t->Release();

    PutUser("Graphics/Tex.alpha.bmp", "not an image");
    // A side alpha file that is present but not an image fails the whole texture.
    EXPECT_EQ(Fails("Graphics\\Tex.img"), kUnknownStreamMessage);
}

TEST_F(TextureTest, ReleaseToZeroDeletesTheGlTexture) {
    PutData("Graphics/Tex.bmp", FourColours());
    TTexture* t = Require("Graphics\\Tex.img");
    const GLuint id = t->Bitmap->ID();
    EXPECT_TRUE(glIsTexture(id));
    // Release returns the new count; at zero the GL texture is deleted.
    EXPECT_EQ(t->Release(), 0);
    EXPECT_FALSE(glIsTexture(id));
}

TEST(StrToInt, AcceptsWhatTheClassLibraryAccepts) {
    EXPECT_EQ(StrToInt("255"), 255);
    EXPECT_EQ(StrToInt("  -7"), -7);
    // Leading spaces, a sign, "$" and "0x" hex are accepted. Empty text, trailing spaces, bare
    // signs or "$", and values beyond int raise EConvertError.
    EXPECT_EQ(StrToInt("$ff"), 255);
    EXPECT_EQ(StrToInt("+0x10"), 16);
    for (const char* bad : {"", " ", "1 ", "12a", "-", "99999999999", "$"})
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
}

}  // namespace

namespace {

// The texture's image and each side file, each in the user folder where its name resolves when
// the data folder has none, as every kind of thing that may stand there.
TEST_F(TextureTest, OnlyRegularFilesWithinTheirBoundsAreReadForATexture) {
    using vxtest::TFileKind;
    // A 2 x 2 BMP with a white first pixel and black others: as an alpha image it gives 255, 0, 0,
    // 0.
    const std::string alphaImage =
        BmpHeader(2, -2, 24, 0).raw({255, 255, 255, 0, 0, 0, 0, 0}).raw({0, 0, 0, 0, 0, 0, 0, 0}).s;
    struct Reader {
        const char* name;
        const char* file;  // below the user folder
        std::uint64_t bound;
        std::string content;
        std::vector<int> alpha;  // with the regular file
        bool optional;           // a side file: anything but a file counts as none
    };
    const Reader readers[] = {
        {"texture image",
         "Graphics/Odd.img",
         kMaxImageFileSize,
         FourColours(),
         {255, 255, 255, 255},
         false},
        {"alpha image",
         "Graphics/Odd.alpha.img",
         kMaxImageFileSize,
         alphaImage,
         {255, 0, 0, 0},
         true},
        {"texture config",
         "Graphics/Odd.config",
         MaxTextureConfigSize,
         "ColorKeyR=255\r\nColorKeyB=255\r\n",
         {0, 255, 255, 255},
         true},
    };
    for (const Reader& r : readers) {
        // For side files the main image stays whole in the data folder, so only the side file
        // varies.
        if (r.optional) PutData("Graphics/Odd.bmp", FourColours());
        for (const TFileKind kind : vxtest::AllFileKinds) {
            vxtest::PutFileKind(User(r.file), kind, r.bound, r.content);
            std::vector<int> alpha;
            const auto result = vxtest::WatchedRead(r.name, kind, [&] {
                TTexture* t = Require("Graphics\\Odd.img");
                alpha = Alphas(t);
                t->Release();
            });
            // A side file that is not a regular file and raised nothing was treated as absent, and
            // it is printed that way.
            const bool passedOver = r.optional && !result.Raised && kind != TFileKind::Regular;
            vxtest::PrintRow(
                r.name, kind,
                passedOver ? vxtest::TReadResult{true, "passed over as no file"} : result);
            SCOPED_TRACE(std::string(r.name) + ", " + vxtest::KindName(kind));
            if (kind == TFileKind::Regular) {
                EXPECT_FALSE(result.Raised) << result.Message;
                EXPECT_EQ(alpha, r.alpha);
            } else if (r.optional && kind != TFileKind::OverBound) {
                EXPECT_FALSE(result.Raised) << result.Message;
                EXPECT_EQ(alpha, (std::vector<int>{255, 255, 255, 255}));
            } else {
                // An odd main image, or a side file over its bound, fails with the open error on
                // the user path and leaves nothing cached.
                EXPECT_EQ(result.Message, "Datei " + User(r.file) + " kann nicht geöffnet werden");
                EXPECT_EQ(cache->Resources.IndexOf("Graphics\\Odd.img"), -1);
            }
            std::filesystem::remove_all(User(r.file));
        }
        std::filesystem::remove(Data("Graphics/Odd.bmp"));
    }
}

}  // namespace
