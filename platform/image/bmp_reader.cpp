// Windows bitmaps: core and info headers (up to version 5), 1, 4, 8, 16, 24 and 32 bits,
// uncompressed or with bit-field masks, and run-length coded with 8 or 4 bits.
#include <algorithm>
#include <array>
#include <bit>

#include "platform/image/byte_reader.h"
#include "platform/image/image_readers.h"
#include "platform/image/mask_channel.h"

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;

using Palette = std::array<std::array<std::uint8_t, 4>, 256>;

// Run-length coded indices (8 or 4 bits), stored bottom row first. Pixels that the codes skip
// (end of line, delta, end of bitmap) keep palette entry 0, as in a zeroed index buffer; runs
// past the right edge are cut off, codes beyond the top row end the image. Every code consumes
// input, so hostile data ends with the input at the latest; data that ends before the
// end-of-bitmap code is cut short.
void DecodeRle(ByteReader& in, int bits, const Palette& palette, TImageData& image) {
    const long long width = image.Width, height = image.Height;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) std::copy_n(palette[0].data(), 4, image.Pixel(x, y));
    long long x = 0, y = 0;
    const auto put = [&](unsigned index) {
        if (x < width && y < height)
            std::copy_n(palette[index].data(), 4,
                        image.Pixel(static_cast<int>(x), static_cast<int>(height - 1 - y)));
        ++x;
    };
    while (y < height) {
        const unsigned count = in.U8();
        const unsigned code = in.U8();
        if (count > 0) {  // a run of `count` pixels of one index, or of two alternating nibbles
            for (unsigned i = 0; i < count && x < width; ++i)
                put(bits == 8 ? code : (i % 2 == 0 ? code >> 4 : code & 0x0F));
        } else if (code == 0) {  // end of line
            x = 0;
            ++y;
        } else if (code == 1) {  // end of bitmap
            return;
        } else if (code == 2) {  // delta: right and up
            x += in.U8();
            y += in.U8();
        } else {  // `code` literal indices, padded to a 16-bit boundary
            const std::size_t bytes = bits == 8 ? code : (code + 1) / 2;
            const std::uint8_t* p = in.Take(bytes + bytes % 2);
            for (unsigned i = 0; i < code; ++i)
                put(bits == 8 ? p[i] : (i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 0x0F));
        }
    }
}

// Each mask one run of bits within the pixel, no two sharing a bit; a zero mask is a channel
// the pixels do not carry.
bool ValidMasks(const std::uint32_t (&masks)[4], int bits) {
    std::uint32_t used = 0;
    for (const std::uint32_t m : masks) {
        if (m == 0) continue;
        const std::uint32_t run = m >> std::countr_zero(m);
        if ((run & (run + 1)) != 0 || (m & used) != 0) return false;
        if (bits < 32 && (m >> bits) != 0) return false;
        used |= m;
    }
    return true;
}

}  // namespace

std::optional<TImageData> ReadBmp(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    ByteReader in(bytes);
    in.Skip(10);
    const std::uint32_t offBits = in.U32();
    const std::uint32_t headerSize = in.U32();

    long long width, height;
    int bits;
    std::uint32_t compression = kBiRgb, colorsUsed = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    bool hasMasks = false;
    int paletteEntrySize = 4;
    if (headerSize == 12) {
        // The old core header's sizes are unsigned: its rows are always stored bottom first.
        width = in.U16();
        height = in.U16();
        if (in.U16() != 1) return std::nullopt;
        bits = in.U16();
        paletteEntrySize = 3;
    } else if (headerSize >= 40 && headerSize <= 124) {
        width = in.I32();
        height = in.I32();
        if (in.U16() != 1) return std::nullopt;
        bits = in.U16();
        compression = in.U32();
        in.Skip(12);  // image size, resolution
        colorsUsed = in.U32();
        in.Skip(4);  // important colours
        if (headerSize >= 52) {
            for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i) masks[i] = in.U32();
            hasMasks = true;
        }
        in.Seek(14 + headerSize);
        if (compression == kBiBitfields && !hasMasks) {
            // Pixels that begin before the masks would end leave no room for them: some writers
            // set bit fields without storing any.
            if (offBits < 14 + headerSize + 12) return std::nullopt;
            for (int i = 0; i < 3; ++i) masks[i] = in.U32();
            hasMasks = true;
        }
    } else {
        return std::nullopt;
    }
    if (compression != kBiRgb && compression != kBiBitfields && compression != kBiRle8 &&
        compression != kBiRle4)
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::nullopt;
    if (compression == kBiBitfields && ((bits != 16 && bits != 32) || !ValidMasks(masks, bits)))
        return std::nullopt;
    const bool runLength = compression == kBiRle8 || compression == kBiRle4;
    if (compression == kBiRle8 && bits != 8) return std::nullopt;
    if (compression == kBiRle4 && bits != 4) return std::nullopt;
    if (runLength && height < 0) return std::nullopt;  // run-length coding is bottom-up only

    const bool topDown = height < 0;
    if (topDown) height = -height;

    // Palette of the indexed depths; an index beyond it reads black.
    Palette palette{};
    for (auto& c : palette) c = {0, 0, 0, 255};
    if (bits <= 8) {
        const std::uint32_t maxColors = 1u << bits;
        const std::uint32_t n = colorsUsed == 0 || colorsUsed > maxColors ? maxColors : colorsUsed;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t* e = in.Take(static_cast<std::size_t>(paletteEntrySize));
            palette[i] = {e[2], e[1], e[0], 255};
        }
    }

    // Masks of the direct depths; without any, 16 bits are 5-5-5 and 32 bits carry no alpha.
    MaskChannel r, g, b, a;
    if (bits == 16 || bits == 32) {
        if (compression == kBiBitfields) {
            r = MaskChannel(masks[0]);
            g = MaskChannel(masks[1]);
            b = MaskChannel(masks[2]);
            a = MaskChannel(masks[3]);
        } else if (bits == 16) {
            r = MaskChannel(0x7C00);
            g = MaskChannel(0x03E0);
            b = MaskChannel(0x001F);
        } else {
            r = MaskChannel(0x00FF0000);
            g = MaskChannel(0x0000FF00);
            b = MaskChannel(0x000000FF);
        }
    }

    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        AllocateImage(width, height);  // raises with the size
    if (runLength) {
        TImageData image = AllocateImage(width, height);
        in.Seek(offBits);
        DecodeRle(in, bits, palette, image);
        return image;
    }
    const std::size_t stride =
        (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    in.Seek(offBits);
    in.Need(stride * static_cast<std::size_t>(height));
    TImageData image = AllocateImage(width, height);

    for (long long row = 0; row < height; ++row) {
        const std::uint8_t* src = in.Take(stride);
        std::uint8_t* dst = image.Pixel(0, static_cast<int>(topDown ? row : height - 1 - row));
        for (long long x = 0; x < width; ++x, dst += 4) {
            switch (bits) {
                case 1:
                case 4:
                case 8: {
                    const std::size_t bit =
                        static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
                    const unsigned index =
                        (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    std::copy_n(palette[index].data(), 4, dst);
                    break;
                }
                case 24: {
                    const std::uint8_t* p = src + x * 3;
                    dst[0] = p[2];
                    dst[1] = p[1];
                    dst[2] = p[0];
                    dst[3] = 255;
                    break;
                }
                default: {
                    const std::uint8_t* p = src + x * (bits / 8);
                    std::uint32_t v = p[0] | (p[1] << 8);
                    if (bits == 32)
                        v |= (static_cast<std::uint32_t>(p[2]) << 16) |
                             (static_cast<std::uint32_t>(p[3]) << 24);
                    dst[0] = r.Get(v, 0);
                    dst[1] = g.Get(v, 0);
                    dst[2] = b.Get(v, 0);
                    dst[3] = a.Get(v, 255);
                    break;
                }
            }
        }
    }
    return image;
}
