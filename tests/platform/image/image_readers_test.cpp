/*
 * Feeds hand-built TGA, BMP and DDS files to DecodeImage and compares each decoded RGBA pixel, top
 * row first, with the expected values, then checks that unsupported files and files whose headers
 * lie are refused with the expected message. Cases() builds the file bytes with the imgbytes
 * helpers and pairs each file with the size and pixels it must decode to. PixelsOf flattens a
 * decoded image into that same order, so one comparison covers layout, row order and channel
 * order. Further tests cover the BMP bit-field mask rules, the core header's unsigned sizes,
 * opening files, the allocation limits and the brightness weights.
 */
#include "platform/image/image_readers.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/platform/image/image_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace imgbytes;
using Px = std::array<unsigned, 4>;

// One file and the image it must decode to; in the bit-field test an empty pixels list marks a
// file that must be refused instead.
struct DecodeCase {
    const char* name;
    Bytes file;
    int w, h;
    std::vector<Px> pixels;  // row by row, top row first
};

// Reads each pixel through Pixel(x, y), row by row from y = 0, so the result lines up with
// DecodeCase::pixels position by position.
std::vector<Px> PixelsOf(const TImageData& img) {
    std::vector<Px> out;
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
            const std::uint8_t* p = img.Pixel(x, y);
            out.push_back({p[0], p[1], p[2], p[3]});
        }
    return out;
}

// Takes the first operand by value, so a header can be joined with pixel bytes without changing
// the caller's Bytes.
Bytes Cat(Bytes a, const Bytes& b) {
    a.s += b.s;
    return a;
}

std::vector<DecodeCase> Cases() {
    std::vector<DecodeCase> c;
    // TGA, every type and depth.
    c.push_back({"tga grey 8",
                 Cat(TgaHeader(3, 2, 1, 8), Bytes().raw({0x10, 0xF0})),
                 2,
                 1,
                 {{16, 16, 16, 255}, {240, 240, 240, 255}}});
    // In 16-bit grey the first byte is the level and the second the alpha: 0x80 gives grey 128 and
    // 0x40 gives alpha 64.
    c.push_back({"tga grey 16 carries alpha",
                 Cat(TgaHeader(3, 1, 1, 16), Bytes().raw({0x80, 0x40})),
                 1,
                 1,
                 {{128, 128, 128, 64}}});
    // Descriptor 0x21 declares one alpha bit. 0x7C00 has all five red bits and a clear top bit, so
    // it reads as red with alpha 0. 0x83E0 has the top bit and all five green bits, so it reads as
    // green with alpha 255.
    c.push_back({"tga 16 bit 1-5-5-5 with alpha bit",
                 Cat(TgaHeader(2, 2, 1, 16, 0x21), Bytes().u16(0x7C00).u16(0x83E0)),
                 2,
                 1,
                 {{255, 0, 0, 0}, {0, 255, 0, 255}}});
    // Descriptor 0x20 declares no alpha bits, so 0x001F, all five blue bits, comes out opaque
    // blue.
    c.push_back({"tga 16 bit without alpha bits is opaque",
                 Cat(TgaHeader(2, 1, 1, 16, 0x20), Bytes().u16(0x001F)),
                 1,
                 1,
                 {{0, 0, 255, 255}}});
    // Descriptor 0 stores the bottom row first and pixels are BGR. The first stored triple 0,0,255
    // is red and becomes the second row of the output.
    c.push_back({"tga 24 bottom-up",
                 Cat(TgaHeader(2, 1, 2, 24, 0x00), Bytes().raw({0, 0, 255, 255, 0, 0})),
                 1,
                 2,
                 {{0, 0, 255, 255}, {255, 0, 0, 255}}});
    // BGRA order: the stored bytes 1,2,3,4 become R 3, G 2, B 1, A 4.
    c.push_back({"tga 32",
                 Cat(TgaHeader(2, 1, 1, 32, 0x28), Bytes().raw({1, 2, 3, 4})),
                 1,
                 1,
                 {{3, 2, 1, 4}}});
    // Packet 0x81 is a run of 0x01 + 1 = 2 copies of the triple 0,255,0 (green). Packet 0x00 is
    // one raw pixel, white.
    c.push_back({"tga rle 24",
                 Cat(TgaHeader(10, 3, 1, 24), Bytes().raw({0x81, 0, 255, 0, 0x00, 255, 255, 255})),
                 3,
                 1,
                 {{0, 255, 0, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}}});
    // Run header 0x85 repeats 0x20 six times, which fills the first row of four and two pixels of
    // the second. Raw header 0x01 then gives two literal pixels, 0x40 and 0x60.
    c.push_back({"tga rle grey, a run across rows",
                 Cat(TgaHeader(11, 4, 2, 8), Bytes().raw({0x85, 0x20, 0x01, 0x40, 0x60})),
                 4,
                 2,
                 {{32, 32, 32, 255},
                  {32, 32, 32, 255},
                  {32, 32, 32, 255},
                  {32, 32, 32, 255},
                  {32, 32, 32, 255},
                  {32, 32, 32, 255},
                  {64, 64, 64, 255},
                  {96, 96, 96, 255}}});
    // A raw packet of one BGRA pixel is followed by a run of one. With descriptor 0x08 the bottom
    // row is stored first, so the second stored pixel becomes the top row.
    c.push_back(
        {"tga rle 32 bottom-up",
         Cat(TgaHeader(10, 1, 2, 32, 0x08), Bytes().raw({0x00, 1, 2, 3, 4, 0x80, 5, 6, 7, 8})),
         1,
         2,
         {{7, 6, 5, 8}, {3, 2, 1, 4}}});
    // Descriptor 0x30 adds the right-to-left bit, so the stored pair comes out swapped.
    c.push_back({"tga right to left",
                 Cat(TgaHeader(3, 2, 1, 8, 0x30), Bytes().raw({0x10, 0xF0})),
                 2,
                 1,
                 {{240, 240, 240, 255}, {16, 16, 16, 255}}});
    {
        Bytes b = TgaHeader(3, 1, 1, 8);
        // The first header byte gives the image id length, so the three 9s are skipped and 0x55 is
        // read as the pixel, grey 85.
        b.s[0] = 3;  // an image id of three bytes comes before the pixels
        c.push_back({"tga image id skipped",
                     Cat(b, Bytes().raw({9, 9, 9, 0x55})),
                     1,
                     1,
                     {{85, 85, 85, 255}}});
    }
    // BMP: indexed depths, 5-5-5 and bit fields, 24 and 32 bits, both row orders, core header.
    {
        // Palette entry 0 is black and entry 1 white. Each row of three one-bit pixels takes one
        // byte, padded to four, and the file is stored bottom-up.
        Bytes b = BmpHeader(3, 2, 1, 2);
        b.u32(0x000000).u32(0xFFFFFF);
        b.raw({0xA0, 0, 0, 0, 0x40, 0, 0, 0});  // bottom row 1 0 1, top row 0 1 0
        c.push_back({"bmp 1 bit",
                     b,
                     3,
                     2,
                     {{0, 0, 0, 255},
                      {255, 255, 255, 255},
                      {0, 0, 0, 255},
                      {255, 255, 255, 255},
                      {0, 0, 0, 255},
                      {255, 255, 255, 255}}});
    }
    {
        // 4-bit indices take the high nibble first: 0x12 gives entries 1 (red) and 2 (blue), and
        // 0x30 gives entry 3 (green). The trailing 0 nibble lies past the width of three.
        Bytes b = BmpHeader(3, 1, 4, 16);
        b.u32(0).u32(0xFF0000).u32(0x0000FF);
        for (int i = 3; i < 16; ++i) b.u32(0x00FF00);
        b.raw({0x12, 0x30, 0, 0});
        c.push_back({"bmp 4 bit", b, 3, 1, {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}}});
    }
    {
        // Palette entries are little-endian u32, so 0x405060 reads as blue 0x60, green 0x50, red
        // 0x40. The out-of-range index 7 reads as opaque black.
        Bytes b = BmpHeader(2, 1, 8, 2);
        b.u32(0x102030).u32(0x405060);
        b.raw({1, 7, 0, 0});  // index 7 lies beyond the palette of two
        c.push_back({"bmp 8 bit", b, 2, 1, {{0x40, 0x50, 0x60, 255}, {0, 0, 0, 255}}});
    }
    // With compression 0, 16-bit pixels are 5-5-5: 0x7C00 is full red and 0x001F full blue, both
    // opaque.
    c.push_back({"bmp 15 bit",
                 Cat(BmpHeader(2, 1, 16, 0), Bytes().u16(0x7C00).u16(0x001F)),
                 2,
                 1,
                 {{255, 0, 0, 255}, {0, 0, 255, 255}}});
    // Compression 3, with 12 extra bytes before the pixels for the three 5-6-5 masks. 0x07E0 is
    // all six green bits and 0xF800 all five red bits.
    c.push_back({"bmp 16 bit 5-6-5 bit fields",
                 Cat(BmpHeader(2, 1, 16, 0, 3, 12),
                     Bytes().u32(0xF800).u32(0x07E0).u32(0x001F).u16(0x07E0).u16(0xF800)),
                 2,
                 1,
                 {{0, 255, 0, 255}, {255, 0, 0, 255}}});
    // A negative height stores the top row first. Each 3-byte row is padded to 4 bytes, so the 0
    // after each BGR triple is skipped.
    c.push_back({"bmp 24 top-down, rows padded",
                 Cat(BmpHeader(1, -2, 24, 0), Bytes().raw({1, 2, 3, 0, 4, 5, 6, 0})),
                 1,
                 2,
                 {{3, 2, 1, 255}, {6, 5, 4, 255}}});
    // Without masks, the fourth byte of a 32-bit pixel is not read as alpha, so the pixel stays
    // opaque.
    c.push_back({"bmp 32 without masks is opaque",
                 Cat(BmpHeader(1, 1, 32, 0), Bytes().raw({1, 2, 3, 0})),
                 1,
                 1,
                 {{3, 2, 1, 255}}});
    {
        Bytes b;
        // A 12-byte core header with 16-bit width and height, one plane and 24 bits, so the pixels
        // start at 14 + 12 = 26. The BGR bytes 7,8,9 give R 9.
        b.str("BM").u32(0).u32(0).u32(26).u32(12).u16(1).u16(1).u16(1).u16(24).raw({7, 8, 9, 0});
        c.push_back({"bmp core header", b, 1, 1, {{9, 8, 7, 255}}});
    }
    {
        // Runs, literals (odd ones padded), a run past the right edge, delta, end of line and
        // end of bitmap; what the codes skip keeps palette entry 0.
        Bytes b = BmpHeader(4, 3, 8, 4, 1);
        b.u32(0x000000).u32(0xFF0000).u32(0x00FF00).u32(0x0000FF);
        b.raw({3, 1, 0, 3, 2, 3, 2, 0, 0, 0});  // bottom row
        b.raw({0, 2, 1, 0, 2, 3, 0, 0});        // middle row, after a delta of one
        b.raw({0, 3, 1, 2, 3, 0, 0, 1});        // top row, ended by the end of bitmap
        const Px k{0, 0, 0, 255}, r{255, 0, 0, 255}, g{0, 255, 0, 255}, u{0, 0, 255, 255};
        // Traced through the bytes. The bottom row is a run of three reds and then the literal
        // 2,3,2, whose last two entries fall past the edge. The middle row skips one pixel by the
        // delta, runs two blues and ends. The top row's literal leaves its fourth pixel at entry
        // 0.
        c.push_back({"bmp rle8", b, 4, 3, {r, g, u, k, k, u, u, k, r, r, r, g}});
    }
    {
        // With compression 2, the run 3,0x12 gives the alternating nibbles 1,2,1 (red, green,
        // red). The literal of three takes the nibbles 3,2,1 from 0x32,0x10, but only blue and
        // green fit the width of five.
        Bytes b = BmpHeader(5, 1, 4, 16, 2);
        b.u32(0x000000).u32(0xFF0000).u32(0x00FF00).u32(0x0000FF);
        for (int i = 4; i < 16; ++i) b.u32(0xFFFFFF);
        b.raw({3, 0x12, 0, 3, 0x32, 0x10, 0, 1});  // run of alternating nibbles, 3 literals
        const Px r{255, 0, 0, 255}, g{0, 255, 0, 255}, u{0, 0, 255, 255};
        c.push_back({"bmp rle4", b, 5, 1, {r, g, r, u, g}});
    }
    // DDS: uncompressed kinds and the three block codings.
    c.push_back({"dds a8r8g8b8",
                 Cat(DdsHeader(1, 1, 0x41, "", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
                     Bytes().raw({1, 2, 3, 4})),
                 1,
                 1,
                 {{3, 2, 1, 4}}});
    // Unlike the case above, the flags lack 0x1 and the alpha mask is 0. The low-first bytes 1,2,3
    // under the red mask 0xFF0000 give R 3 and B 1, opaque.
    c.push_back(
        {"dds r8g8b8",
         Cat(DdsHeader(1, 1, 0x40, "", 24, 0xFF0000, 0xFF00, 0xFF, 0), Bytes().raw({1, 2, 3})),
         1,
         1,
         {{3, 2, 1, 255}}});
    // 0x07E0 under the green mask 0x07E0 sets all six bits, so green is 255.
    c.push_back({"dds r5g6b5",
                 Cat(DdsHeader(1, 1, 0x40, "", 16, 0xF800, 0x07E0, 0x1F, 0), Bytes().u16(0x07E0)),
                 1,
                 1,
                 {{0, 255, 0, 255}}});
    // The single byte is copied to all three colours, and the pixel stays opaque.
    c.push_back({"dds luminance",
                 Cat(DdsHeader(1, 1, 0x20000, "", 8, 0xFF, 0, 0, 0), Bytes().raw({0x42})),
                 1,
                 1,
                 {{0x42, 0x42, 0x42, 255}}});
    // The colour stays white and the byte becomes the alpha.
    c.push_back({"dds alpha only",
                 Cat(DdsHeader(1, 1, 0x2, "", 8, 0, 0, 0, 0xFF), Bytes().raw({0x42})),
                 1,
                 1,
                 {{255, 255, 255, 0x42}}});
    {
        // A 4x1 image still reads one whole 4x4 block. c0 is red and c1 is blue, and since c0 >
        // c1, entries 2 and 3 are thirds blends: 2 * 255 / 3 = 170 red with 85 blue, and the
        // reverse.
        Bytes b = DdsHeader(4, 1, 0x4, "DXT1", 0, 0, 0, 0, 0);
        b.u16(0xF800).u16(0x001F).u32(0b11100100);  // texels 0..3 take palette entries 0..3
        c.push_back({"dds dxt1, four colours",
                     b,
                     4,
                     1,
                     {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}});
    }
    {
        Bytes b = DdsHeader(2, 2, 0x4, "DXT1", 0, 0, 0, 0, 0);
        // Two index bits per texel, lowest first. Byte 0b0011 gives texel 0 entry 3 and texel 1
        // entry 0 (blue). Byte 0b1011 gives entries 3 and 2, where entry 2 is the midpoint 255 / 2
        // = 127. Only the top-left 2x2 of the block is kept.
        b.u16(0x001F).u16(0xF800).u32(0b0011 | (0b1011u << 8));  // c0 <= c1: entry 3 is transparent
        c.push_back({"dds dxt1 punch-through, cropped to 2x2",
                     b,
                     2,
                     2,
                     {{0, 0, 0, 0}, {0, 0, 255, 255}, {0, 0, 0, 0}, {127, 0, 127, 255}}});
    }
    {
        Bytes b = DdsHeader(2, 1, 0x4, "DXT3", 0, 0, 0, 0, 0);
        // Alpha is 4 bits per texel, lowest nibble first, so 0x0F gives texel 0 alpha 15 * 17 =
        // 255 and texel 1 alpha 0. Both colour endpoints are white with index 0.
        b.raw({0x0F, 0, 0, 0, 0, 0, 0, 0}).u16(0xFFFF).u16(0xFFFF).u32(0);
        c.push_back({"dds dxt3", b, 2, 1, {{255, 255, 255, 255}, {255, 255, 255, 0}}});
    }
    {
        Bytes b = DdsHeader(3, 1, 0x4, "DXT5", 0, 0, 0, 0, 0);
        // The alpha endpoints are 255 and 0, and 0b010001000 holds the 3-bit indices 000, 001 and
        // 010. Index 2 is (6 * 255 + 1 * 0) / 7 = 218.
        b.raw({255, 0, 0b010001000, 0, 0, 0, 0, 0})
            .u16(0xFFFF)
            .u16(0xFFFF)
            .u32(0);  // indices 0, 1, 2
        c.push_back({"dds dxt5",
                     b,
                     3,
                     1,
                     {{255, 255, 255, 255}, {255, 255, 255, 0}, {255, 255, 255, 218}}});
    }
    return c;
}

TEST(ImageReaders, EveryKindAndDepthDecodesToTheRightPixels) {
    for (const DecodeCase& c : Cases()) {
        // All cases share one test, so the trace names the case that failed.
        SCOPED_TRACE(c.name);
        const TImageData img = DecodeImage(c.file.vec());
        // ASSERT returns from the whole test, so a size mismatch stops the remaining cases too.
        ASSERT_EQ(img.Width, c.w);
        ASSERT_EQ(img.Height, c.h);
        EXPECT_EQ(PixelsOf(img), c.pixels);
    }
}

struct RefusalCase {
    const char* name;
    Bytes file;
    std::string message;
};

// The message expected when a file ends before the data its header promises.
const std::string kStreamRead = "Stream-Read-Fehler";

TEST(ImageReaders, BadContentIsRefusedWithItsMessage) {
    // Kinds the loader does not take (PNG, JPEG, colour maps, DX10, RLE at the wrong depth or
    // stored top-down) give the unknown-stream message. Headers that promise more bytes than
    // follow give the stream-read error. Sizes past the limits give a message naming the size.
    std::vector<RefusalCase> cases = {
        {"empty", Bytes(), kUnknownStreamMessage},
        {"png", Bytes().raw({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}),
         kUnknownStreamMessage},
        {"jpeg", Bytes().raw({0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F',
                              0,    1,    1,    0,    0, 1,  0,   1,   0,   0}),
         kUnknownStreamMessage},
        {"tga with colour map", Cat(TgaHeader(2, 1, 1, 24, 0x20, 1), Bytes().raw({1, 2, 3})),
         kUnknownStreamMessage},
        {"tga colour-mapped type", Cat(TgaHeader(1, 1, 1, 8), Bytes().raw({1})),
         kUnknownStreamMessage},
        {"tga 15 bits", Cat(TgaHeader(2, 1, 1, 15), Bytes().raw({1, 2})), kTgaDepthMessage},
        {"tga rle 4 bits", Cat(TgaHeader(11, 1, 1, 4), Bytes().raw({0, 1})), kTgaDepthMessage},
        {"bmp rle8 at 4 bits", Cat(BmpHeader(1, 1, 4, 1, 1), Bytes().u32(0).raw({1, 0, 0, 1})),
         kUnknownStreamMessage},
        {"bmp rle top-down", Cat(BmpHeader(1, -1, 8, 1, 1), Bytes().u32(0).raw({1, 0, 0, 1})),
         kUnknownStreamMessage},
        {"bmp rle without its end", Cat(BmpHeader(2, 2, 8, 1, 1), Bytes().u32(0).raw({2, 0})),
         kStreamRead},
        {"bmp rle literal beyond the end",
         Cat(BmpHeader(200, 1, 8, 1, 1), Bytes().u32(0).raw({0, 200, 1})), kStreamRead},
        {"bmp unknown header size", Bytes().str("BM").u32(0).u32(0).u32(0).u32(7).u32(0),
         kUnknownStreamMessage},
        {"dds dx10", Cat(DdsHeader(1, 1, 0x4, "DX10", 0, 0, 0, 0, 0), Bytes().u32(0)),
         kUnknownStreamMessage},
        // Lying headers: sizes that the data does not hold.
        {"tga cut short", Cat(TgaHeader(2, 2, 2, 24), Bytes().raw({1, 2, 3, 4, 5})), kStreamRead},
        {"tga rle cut short", Cat(TgaHeader(10, 4, 1, 24), Bytes().raw({0x83})), kStreamRead},
        {"tga rle raw packet beyond the end",
         Cat(TgaHeader(10, 200, 1, 8), Bytes().raw({0x7F, 1, 0x7F, 2})), kStreamRead},
        {"tga of 65535 x 65535 in a few bytes",
         Cat(TgaHeader(10, 65535, 65535, 32), Bytes().raw({0xFF, 1, 2, 3, 4})), kStreamRead},
        {"bmp cut short", Cat(BmpHeader(4, 4, 24, 0), Bytes().raw({1, 2, 3})), kStreamRead},
        {"bmp pixel offset beyond the end",
         Bytes()
             .str("BM")
             .u32(0)
             .u32(0)
             .u32(1u << 30)
             .u32(40)
             .u32(1)
             .u32(1)
             .u16(1)
             .u16(24)
             .u32(0)
             .u32(0)
             .u32(0)
             .u32(0)
             .u32(0)
             .u32(0),
         kStreamRead},
        {"bmp of 2^31 rows", Cat(BmpHeader(1, -2147483647, 24, 0), Bytes().raw({1, 2, 3, 0})),
         "TglBitmap - image size 1x2147483647 is beyond the loader's limits."},
        {"bmp palette cut short", Cat(BmpHeader(1, 1, 8, 0), Bytes().u32(0)), kStreamRead},
        {"dds header cut short", Bytes().str("DDS ").u32(124).u32(0), kStreamRead},
        {"dds dxt5 cut short",
         Cat(DdsHeader(8, 8, 0x4, "DXT5", 0, 0, 0, 0, 0), Bytes().raw({1, 2, 3})), kStreamRead},
        {"dds wider than the loader takes",
         DdsHeader(70000, 1, 0x41, "", 32, 0xFF0000, 0xFF00, 0xFF, 0),
         "TglBitmap - image size 70000x1 is beyond the loader's limits."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Any Exception is caught, so only the message decides whether the case passes.
        try {
            DecodeImage(c.file.vec());
            ADD_FAILURE() << "decoded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(ImageReaders, BmpBitFieldsDecodeOnlyWithMasksThatFitThePixels) {
    const Px red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    // Masks after a 40-byte header: bit fields, the three masks, then one row of 16-bit pixels.
    const auto info16 = [](std::uint32_t r, std::uint32_t g, std::uint32_t b, const Bytes& row) {
        // The 12 extra bytes make room for the three masks, so the pixels start at 14 + 40 + 12 =
        // 66, right after the masks.
        return Cat(Cat(BmpHeader(3, 1, 16, 0, 3, 12), Bytes().u32(r).u32(g).u32(b)), row);
    };
    // Red, green and blue in 5-5-5, plus a zero pixel that pads the 6-byte row to 8.
    const Bytes rgb16 = Bytes().u16(0x7C00).u16(0x03E0).u16(0x001F).u16(0);
    Bytes noMasks = BmpHeader(4, 2, 16, 0, 3);  // pixels at byte 54, where the masks would be
    // With no extra bytes before the pixel offset, no masks can be read, so this file must be
    // refused.
    for (int i = 0; i < 8; ++i) noMasks.u16(0x7C00);
    // Its pixels would make sound 5-5-5 masks: only where they lie tells them apart.
    const Bytes masksAsPixels =
        Cat(BmpHeader(2, 3, 16, 0, 3), Bytes().u32(0x7C00).u32(0x03E0).u32(0x001F));

    // Empty pixel lists mark refusals. For example, 0x7C00 & 0x07E0 = 0x0400 overlaps, 0x0520 is
    // not one run of bits, and 0x1F0000 reaches past a 16-bit pixel. In the V4 32-bit case, red in
    // the low byte makes bytes 1,2,3,4 read R 1.
    const std::vector<DecodeCase> cases = {
        {"5-5-5 masks after the header",
         info16(0x7C00, 0x03E0, 0x001F, rgb16),
         3,
         1,
         {red, green, blue}},
        {"5-6-5 masks after the header",
         info16(0xF800, 0x07E0, 0x001F, Bytes().u16(0xF800).u16(0x07E0).u16(0x001F).u16(0)),
         3,
         1,
         {red, green, blue}},
        {"all-zero colour masks read black",
         info16(0, 0, 0, rgb16),
         3,
         1,
         {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}},
        {"v4 16 bits with an alpha bit",
         Cat(BmpV4Header(2, 1, 16, 0x7C00, 0x03E0, 0x001F, 0x8000),
             Bytes().u16(0xFC00).u16(0x03E0)),
         2,
         1,
         {{255, 0, 0, 255}, {0, 255, 0, 0}}},
        {"v4 32 bits, red in the low byte, with alpha",
         Cat(BmpV4Header(1, 1, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000), Bytes().raw({1, 2, 3, 4})),
         1,
         1,
         {{1, 2, 3, 4}}},
        {"no room for the masks before the pixels", noMasks, 4, 2, {}},
        {"masks where the pixels are", masksAsPixels, 2, 3, {}},
        {"red overlaps green", info16(0x7C00, 0x07E0, 0x001F, rgb16), 3, 1, {}},
        {"alpha overlaps red",
         Cat(BmpV4Header(1, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF800000), Bytes().raw({1, 2, 3, 4})),
         1,
         1,
         {}},
        {"green has gaps", info16(0xF800, 0x0520, 0x001F, rgb16), 3, 1, {}},
        {"red above 16 bits", info16(0x1F0000, 0x03E0, 0x001F, rgb16), 3, 1, {}},
        {"alpha above 16 bits",
         Cat(BmpV4Header(1, 1, 16, 0x7C00, 0x03E0, 0x001F, 0x18000), Bytes().u16(0x7C00).u16(0)),
         1,
         1,
         {}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pixels.empty()) {
            try {
                DecodeImage(c.file.vec());
                ADD_FAILURE() << "decoded";
            } catch (const EglBitmapError& e) {
                EXPECT_EQ(e.Message(), kUnknownStreamMessage);
            }
            continue;
        }
        const TImageData img = DecodeImage(c.file.vec());
        ASSERT_EQ(img.Width, c.w);
        ASSERT_EQ(img.Height, c.h);
        EXPECT_EQ(PixelsOf(img), c.pixels);
    }
}

TEST(ImageReaders, TheOldCoreHeaderSizesAreUnsigned) {
    // 1 x 32768, stored bottom row first: the first stored row is the last one.
    Bytes b;
    // Core header sizes are 16-bit. 0x8000 is 32768 rows read unsigned, stored bottom-up; read
    // signed it would be -32768.
    b.str("BM").u32(0).u32(0).u32(26).u32(12).u16(1).u16(0x8000).u16(1).u16(24);
    // The first stored row, with red in its third byte, must land at y = 32767.
    b.raw({0, 0, 255, 0});
    // The remaining 32767 rows take 4 bytes each (3 bytes plus padding), all zero.
    b.s.append(4 * 32767, '\0');
    const TImageData img = DecodeImage(b.vec());
    ASSERT_EQ(img.Width, 1);
    ASSERT_EQ(img.Height, 32768);
    EXPECT_EQ(img.Pixel(0, 32767)[0], 255);
    EXPECT_EQ(img.Pixel(0, 0)[0], 0);
}

TEST(ImageFiles, AFolderOrAMissingFileCannotBeOpened) {
    vxtest::TempDir tmp;
    const std::string folder = tmp.mkdir("Sky.img").string();
    const std::string missing = (tmp.path() / "None.tga").string();
    // A directory and a missing path must both raise EFOpenError naming the path, while a real
    // 3-byte file reads back whole.
    for (const std::string& path : {folder, missing}) {
        try {
            ReadImageFile(path);
            ADD_FAILURE() << path;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Datei " + path + " kann nicht geöffnet werden");
        }
    }
    EXPECT_EQ(ReadImageFile(tmp.write("a.bin", "xyz").string()).size(), 3u);
}

TEST(ImageReaders, HeaderLimitsStopHugeAllocations) {
    // 16384 x 16384 texels of plain data would need a gigabyte: the size check comes first.
    EXPECT_THROW(AllocateImage(16384, 16384), EglBitmapError);
    // A zero side is refused, and so is one past kMaxImageSide.
    EXPECT_THROW(AllocateImage(0, 5), EglBitmapError);
    EXPECT_THROW(AllocateImage(kMaxImageSide + 1, 1), EglBitmapError);
    // 3 x 2 texels at four bytes each gives 24.
    EXPECT_EQ(AllocateImage(3, 2).Pixels.size(), 24u);
}

TEST(ImageReaders, BrightnessWeighsRedGreenBlue) {
    const std::uint8_t white[] = {255, 255, 255, 0}, red[] = {255, 0, 0, 0},
                       green[] = {0, 255, 0, 0}, blue[] = {0, 0, 255, 0};
    // The weights 0.30, 0.59 and 0.11 sum to 1, so white stays 255. Results round to the nearest
    // value, and alpha 0 does not lower them.
    EXPECT_EQ(Brightness(white), 255);
    EXPECT_EQ(Brightness(red), 77);     // 0.30 x 255 = 76.5
    EXPECT_EQ(Brightness(green), 150);  // 0.59 x 255 = 150.45
    EXPECT_EQ(Brightness(blue), 28);    // 0.11 x 255 = 28.05
}

}  // namespace
