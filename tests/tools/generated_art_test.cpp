// The art the build generates: every file loads through the game's loader at a power-of-two
// size, and the images fit the way the game draws them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/resources/bmp_font.h"
#include "platform/image/image_readers.h"
#include "tests/support/temp_dir.h"

namespace {

// VX_DATA_DIR comes from the build, and every path below is relative to its Graphics folder.
const std::string kData = std::string(VX_DATA_DIR) + "/Graphics/";

TImageData Load(const std::string& rel) {
    std::ifstream in(kData + rel, std::ios::binary);
    // EXPECT rather than ASSERT lets a missing file go on to decode an empty buffer, so the size
    // checks that follow also fail.
    EXPECT_TRUE(in) << rel;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    return DecodeImage(bytes);
}

bool PowerOfTwo(int n) {
    // n & (n - 1) clears the lowest set bit: 64 & 63 is 0, while 48 & 47 is 32, so 48 fails.
    return n > 0 && (n & (n - 1)) == 0;
}

int Alpha(const TImageData& img, int x, int y) {
    // The fourth byte of the pixel is read as its alpha.
    return img.Pixel(x, y)[3];
}

TEST(GeneratedArt, EveryImageLoadsAtAPowerOfTwoSize) {
    const std::pair<const char*, std::pair<int, int>> files[] = {
        {"Nebula.tga", {256, 256}},
        {"Textures/Laser.bmp", {64, 16}},
        {"Textures/Laser.alpha.bmp", {64, 16}},
        {"Background/Orion.tga", {1024, 2048}},
        {"Textures/Aura1.img", {128, 128}},
        {"Textures/Selection.tga", {128, 128}},
        {"Textures/Kristallmond.bmp", {512, 256}},
        {"Interfaces/Interface3b.tga", {1024, 256}},
        {"Textures/BlueExplosion.img", {512, 128}},
        {"Textures/Fog.bmp", {256, 256}},
        {"Fonts/Verdana14B.tga", {256, 256}},
    };
    for (const auto& [file, size] : files) {
        SCOPED_TRACE(file);
        const TImageData img = Load(file);
        EXPECT_EQ(img.Width, size.first);
        EXPECT_EQ(img.Height, size.second);
        EXPECT_TRUE(PowerOfTwo(img.Width) && PowerOfTwo(img.Height));
    }
}

TEST(GeneratedArt, PanelIsClearOverBothScreensAndSolidOnItsDeck) {
    const TImageData panel = Load("Interfaces/Interface3b.tga");
    // The image's first row is the top of HudSpace's panel rectangle (y = 256).
    auto at = [&](int hx, int hy) { return Alpha(panel, hx, 255 - hy); };
    // Two regions must be fully clear: a 200 by 200 square from 28 to 227, and a 150 by 150 square
    // at x 607 to 756, y 26 to 175.
    for (int hy = 28; hy < 228; ++hy)
        for (int hx = 28; hx < 228; ++hx) ASSERT_EQ(at(hx, hy), 0) << hx << "," << hy;
    for (int hy = 26; hy < 176; ++hy)
        for (int hx = 607; hx < 757; ++hx) ASSERT_EQ(at(hx, hy), 0) << hx << "," << hy;
    // Five rows above the bottom, the panel is opaque from its left edge to its right edge.
    for (int hx : {0, 20, 240, 400, 600, 780, 1000, 1023}) EXPECT_EQ(at(hx, 5), 255) << hx;
    EXPECT_EQ(at(400, 200), 0) << "the main view shows above the low deck";
}

TEST(GeneratedArt, SpritesFadeToNothingAtTheirEdges) {
    for (const char* file : {"Nebula.tga", "Textures/Aura1.img"}) {
        SCOPED_TRACE(file);
        const TImageData img = Load(file);
        // The loop runs i up to Width for the left column as well, so this check relies on both
        // images being square. The right column is not examined.
        for (int i = 0; i < img.Width; ++i) {
            EXPECT_LE(Alpha(img, i, 0), 2);
            EXPECT_LE(Alpha(img, 0, i), 2);
            EXPECT_LE(Alpha(img, i, img.Height - 1), 2);
        }
        EXPECT_GT(Alpha(img, img.Width / 2, img.Height / 2), 100);
    }
    const TImageData laser = Load("Textures/Laser.alpha.bmp");
    // In this alpha map the first channel carries the value: zero on the beam's edge row, above
    // 240 on row 8 of the 16.
    EXPECT_EQ(laser.Pixel(40, 0)[0], 0);
    EXPECT_GT(laser.Pixel(40, 8)[0], 240) << "a bright core across the beam";
}

TEST(GeneratedArt, ExplosionAtlasShowsFourteenFadingFramesAndAnEmptyEighthColumn) {
    const TImageData atlas = Load("Textures/BlueExplosion.img");
    auto cellAlpha = [&](int col, int row) {
        long sum = 0;
        // The sum covers one 64 by 64 cell, so the 512 by 128 atlas holds eight columns and two
        // rows.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) sum += Alpha(atlas, col * 64 + x, row * 64 + y);
        return sum;
    };
    EXPECT_EQ(cellAlpha(7, 0), 0);
    EXPECT_EQ(cellAlpha(7, 1), 0);
    long previous = cellAlpha(0, 0);
    // Frame f sits at column f % 7, row f / 7, so frame 13 lands at column 6, row 1 and column 7
    // is never used. Frame 0 is kept in previous and compared with frame 13 after the loop.
    for (int f = 1; f < 14; ++f) EXPECT_GT(cellAlpha(f % 7, f / 7), 0) << f;
    EXPECT_GT(previous, cellAlpha(6, 1)) << "the last frame is fainter than the first";
}

TEST(GeneratedArt, FogAndMoonSurfaceWrapWithoutASeam) {
    const TImageData fog = Load("Textures/Fog.bmp");
    const TImageData moon = Load("Textures/Kristallmond.bmp");
    auto seam = [](const TImageData& img, bool vertical) {
        // Mean difference across the wrap against the mean difference between neighbours.
        double across = 0, inside = 0;
        const int n = vertical ? img.Width : img.Height;
        for (int i = 0; i < n; ++i) {
            const auto* a = vertical ? img.Pixel(i, 0) : img.Pixel(0, i);
            const auto* b = vertical ? img.Pixel(i, img.Height - 1) : img.Pixel(img.Width - 1, i);
            const auto* c = vertical ? img.Pixel(i, 1) : img.Pixel(1, i);
            across += std::abs(a[0] - b[0]);
            inside += std::abs(a[0] - c[0]);
        }
        // Adding n keeps the ratio finite on a flat image: there it is 0 / n = 0. With n = 256,
        // across 512 and inside 256, the ratio is 512 / 512 = 1.
        return across / (inside + n);
    };
    EXPECT_LT(seam(fog, false), 3.0);
    EXPECT_LT(seam(fog, true), 3.0);
    // The moon surface is checked only across its left and right edges.
    EXPECT_LT(seam(moon, false), 3.0);
}

TEST(GeneratedArt, FontTableCoversPrintableTextWithOneLineHeight) {
    std::ifstream in(kData + "Fonts/Verdana14B.bmf", std::ios::binary);
    const std::vector<std::uint8_t> table((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // The length must be a whole multiple of 9 before ReadGlyphTable parses it against the 256 by
    // 256 font image.
    ASSERT_EQ(table.size() % 9, 0u);
    TBmpFont font;
    font.ReadGlyphTable(table, 256, 256);
    EXPECT_GE(font.LineHeight, 14);
    EXPECT_LE(font.LineHeight, 20);
    for (int c = 32; c < 256; ++c) {
        // Codes 127 to 159, DEL and the C1 controls, are allowed to have no glyph.
        if (c >= 127 && c < 160) continue;
        const TBmpGlyph& g = font.Glyphs[static_cast<std::size_t>(c)];
        ASSERT_TRUE(g.Defined) << c;
        EXPECT_GT(g.Width, 0) << c;
        EXPECT_LE(g.U1, 1.0f);
        EXPECT_LE(g.V1, 1.0f);
        // Each glyph's V extent times 256 must equal the line height, so every glyph is one line
        // tall.
        EXPECT_FLOAT_EQ((g.V1 - g.V0) * 256, font.LineHeight);
    }
    EXPECT_GT(font.Glyphs['W'].Width, font.Glyphs['i'].Width) << "proportional widths";
    // The glyph of "A" holds bright pixels, the space none.
    const TImageData img = Load("Fonts/Verdana14B.tga");
    auto brightest = [&](const TBmpGlyph& g) {
        int best = 0;
        // The glyph's UV rectangle is scaled back to pixels by 256, and only the first channel is
        // compared.
        for (int y = static_cast<int>(g.V0 * 256); y < static_cast<int>(g.V1 * 256); ++y)
            for (int x = static_cast<int>(g.U0 * 256); x < static_cast<int>(g.U1 * 256); ++x)
                best = std::max<int>(best, img.Pixel(x, y)[0]);
        return best;
    };
    EXPECT_GT(brightest(font.Glyphs['A']), 200);
    EXPECT_EQ(brightest(font.Glyphs[' ']), 0);
}

}  // namespace
