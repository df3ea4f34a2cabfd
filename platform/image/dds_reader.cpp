// DirectDraw surfaces: the first level of an uncompressed (RGB, luminance, alpha) or a DXT1,
// DXT3 or DXT5 surface. Our mipmaps are built at upload, so further levels are not read.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/image/byte_reader.h"
#include "platform/image/image_readers.h"
#include "platform/image/mask_channel.h"

namespace {

// Bits of the pixel-format flags word: whether alpha is carried, whether a four-character code
// names a compressed format, and which kind of uncompressed data follows.
constexpr std::uint32_t kAlphaPixels = 0x1;
constexpr std::uint32_t kAlpha = 0x2;
constexpr std::uint32_t kFourCc = 0x4;
constexpr std::uint32_t kRgb = 0x40;
constexpr std::uint32_t kLuminance = 0x20000;

// Packs the characters in file byte order, so FourCc("DXT1") equals the value U32 reads from those
// four bytes.
constexpr std::uint32_t FourCc(const char (&s)[5]) {
    return static_cast<std::uint32_t>(s[0]) | (static_cast<std::uint32_t>(s[1]) << 8) |
           (static_cast<std::uint32_t>(s[2]) << 16) | (static_cast<std::uint32_t>(s[3]) << 24);
}

// Scales each 5- or 6-bit field to 0..255 with truncating division; red 31 gives 255, and red 16
// gives 16 * 255 / 31 = 131.
void Rgb565(unsigned v, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(((v >> 11) & 31) * 255 / 31);
    out[1] = static_cast<std::uint8_t>(((v >> 5) & 63) * 255 / 63);
    out[2] = static_cast<std::uint8_t>((v & 31) * 255 / 31);
    out[3] = 255;
}

// The colour half of a DXT block: 16 texels in `colors`, RGBA.
void DecodeColorBlock(const std::uint8_t* b, bool allowPunchThrough, std::uint8_t colors[16][4]) {
    // The block is two little-endian 5-6-5 endpoint colours followed by 32 bits of 2-bit palette
    // indices.
    const unsigned c0 = b[0] | (b[1] << 8), c1 = b[2] | (b[3] << 8);
    std::uint8_t palette[4][4];
    Rgb565(c0, palette[0]);
    Rgb565(c1, palette[1]);
    for (int ch = 0; ch < 3; ++ch) {
        // With c0 > c1, or always in DXT3 and DXT5, entries 2 and 3 lie a third and two thirds of
        // the way between the endpoints; red endpoints 255 and 0 give 170 and 85. DXT1 with c0 <=
        // c1 instead gets the midpoint and a transparent black entry.
        if (c0 > c1 || !allowPunchThrough) {
            palette[2][ch] = static_cast<std::uint8_t>((2 * palette[0][ch] + palette[1][ch]) / 3);
            palette[3][ch] = static_cast<std::uint8_t>((palette[0][ch] + 2 * palette[1][ch]) / 3);
        } else {
            palette[2][ch] = static_cast<std::uint8_t>((palette[0][ch] + palette[1][ch]) / 2);
            palette[3][ch] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = c0 > c1 || !allowPunchThrough ? 255 : 0;
    const std::uint32_t bits =
        b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<std::uint32_t>(b[7]) << 24);
    // Texel i uses bits 2i and 2i+1, so the lowest index byte holds the top row from left to
    // right.
    for (int i = 0; i < 16; ++i) std::memcpy(colors[i], palette[(bits >> (2 * i)) & 3], 4);
}

// Sets only the alpha of each texel, so it must run after the colour half has filled the texels.
// The first two bytes are the endpoints and the next six hold 3-bit indices; with 255 and 0, a[2]
// = 6 * 255 / 7 = 218.
void DecodeDxt5Alpha(const std::uint8_t* b, std::uint8_t colors[16][4]) {
    std::uint8_t a[8];
    a[0] = b[0];
    a[1] = b[1];
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i)
            a[i + 1] = static_cast<std::uint8_t>(((7 - i) * a[0] + i * a[1]) / 7);
    } else {
        for (int i = 1; i < 5; ++i)
            a[i + 1] = static_cast<std::uint8_t>(((5 - i) * a[0] + i * a[1]) / 5);
        // In the six-step mode, indices 6 and 7 are fixed at fully transparent and fully opaque.
        a[6] = 0;
        a[7] = 255;
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(b[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) colors[i][3] = a[(bits >> (3 * i)) & 7];
}

}  // namespace

std::optional<TImageData> ReadDds(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "DDS ", 4) != 0) return std::nullopt;
    ByteReader in(bytes);
    in.Skip(4);
    const std::uint32_t headerSize = in.U32();
    // 124 is the only header size read; other content returns nothing, so the next reader gets a
    // try.
    if (headerSize != 124) return std::nullopt;
    in.Skip(4);  // flags
    const std::uint32_t height = in.U32();
    const std::uint32_t width = in.U32();
    in.Skip(4 * 3 + 4 * 11);  // pitch, depth, mipmap count, reserved
    in.Skip(4);               // pixel format size
    const std::uint32_t pfFlags = in.U32();
    const std::uint32_t fourCc = in.U32();
    const std::uint32_t bitCount = in.U32();
    std::uint32_t masks[4];
    for (auto& m : masks) m = in.U32();
    // 128 is the magic plus the header, which skips the pixel format's trailing fields and the
    // capability words that are not read.
    in.Seek(128);

    // Only called for its exception: AllocateImage throws on these sizes.
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide)
        AllocateImage(width, height);  // raises with the size
    const std::size_t w = width, h = height;

    if (pfFlags & kFourCc) {
        int blockBytes;
        if (fourCc == FourCc("DXT1"))
            blockBytes = 8;
        else if (fourCc == FourCc("DXT3") || fourCc == FourCc("DXT5"))
            blockBytes = 16;
        else
            return std::nullopt;
        // Partial blocks count as whole ones; a 5 x 3 image takes 2 x 1 blocks.
        const std::size_t bw = (w + 3) / 4, bh = (h + 3) / 4;
        // The block data is checked against the file before anything is allocated, so a header
        // that claims too large a size fails cheaply.
        in.Need(bw * bh * static_cast<std::size_t>(blockBytes));
        TImageData image = AllocateImage(width, height);
        for (std::size_t by = 0; by < bh; ++by) {
            for (std::size_t bx = 0; bx < bw; ++bx) {
                const std::uint8_t* block = in.Take(static_cast<std::size_t>(blockBytes));
                std::uint8_t texels[16][4];
                if (blockBytes == 8) {
                    DecodeColorBlock(block, true, texels);
                } else {
                    DecodeColorBlock(block + 8, false, texels);
                    if (fourCc == FourCc("DXT3")) {
                        for (int i = 0; i < 16; ++i) {
                            // DXT3 stores sixteen 4-bit alphas, low nibble first; multiplying by
                            // 17 maps 15 to 255.
                            const unsigned nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
                            texels[i][3] = static_cast<std::uint8_t>(nibble * 17);
                        }
                    } else {
                        DecodeDxt5Alpha(block, texels);
                    }
                }
                for (int i = 0; i < 16; ++i) {
                    const std::size_t x = bx * 4 + static_cast<std::size_t>(i % 4);
                    const std::size_t y = by * 4 + static_cast<std::size_t>(i / 4);
                    // Texels of edge blocks that fall outside the image are dropped.
                    if (x < w && y < h)
                        std::memcpy(image.Pixel(static_cast<int>(x), static_cast<int>(y)),
                                    texels[i], 4);
                }
            }
        }
        return image;
    }

    // Needs at least one of the uncompressed kinds; any other layout returns nothing rather than
    // raising.
    if (!(pfFlags & (kRgb | kLuminance | kAlpha))) return std::nullopt;
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return std::nullopt;
    const std::size_t bpp = bitCount / 8;
    in.Need(w * h * bpp);
    TImageData image = AllocateImage(width, height);
    // The alpha mask counts only when a flag says alpha is present; otherwise every pixel is
    // opaque.
    const std::uint32_t alphaMask = (pfFlags & (kAlphaPixels | kAlpha)) ? masks[3] : 0;
    const MaskChannel r(masks[0]), g(masks[1]), b(masks[2]), a(alphaMask);
    std::uint8_t* dst = image.Pixels.data();
    for (std::size_t i = 0; i < w * h; ++i, dst += 4) {
        const std::uint8_t* p = in.Take(bpp);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < bpp; ++k) v |= static_cast<std::uint32_t>(p[k]) << (8 * k);
        if (pfFlags & kRgb) {
            dst[0] = r.Get(v, 0);
            dst[1] = g.Get(v, 0);
            dst[2] = b.Get(v, 0);
        } else if (pfFlags & kLuminance) {
            // Luminance surfaces keep their grey value under the red mask.
            dst[0] = dst[1] = dst[2] = r.Get(v, 0);
        } else {
            dst[0] = dst[1] = dst[2] = 255;  // alpha-only surface
        }
        dst[3] = a.Get(v, 255);
    }
    return image;
}
