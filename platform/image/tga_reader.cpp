// Truevision TGA without colour map: types 2 and 3 (plain), 10 and 11 (run-length coded).
#include <algorithm>
#include <cstring>

#include "platform/image/byte_reader.h"
#include "platform/image/image_readers.h"

namespace {

// The layout of one texel. bytesPerPixel comes from the header depth: 1, 2, 3 or 4.
struct TgaFormat {
    int bytesPerPixel;
    bool grey;
    bool alpha1555;  // 16-bit colour with its top bit as alpha
};

// One byte is grey and opaque. Two bytes are either grey and alpha or 5-5-5 colour. Three bytes
// are blue, green and red, and four add alpha.
void ToRgba(const TgaFormat& f, const std::uint8_t* src, std::uint8_t* dst) {
    switch (f.bytesPerPixel) {
        case 1:
            dst[0] = dst[1] = dst[2] = src[0];
            dst[3] = 255;
            break;
        case 2:
            if (f.grey) {
                dst[0] = dst[1] = dst[2] = src[0];
                dst[3] = src[1];
            } else {
                const unsigned v = src[0] | (src[1] << 8);
                // Widens 5 bits to 8 by repeating the top bits in the low ones; 31 gives 255 and
                // 16 gives 128 | 4 = 132.
                auto five = [](unsigned c) {
                    return static_cast<std::uint8_t>((c << 3) | (c >> 2));
                };
                dst[0] = five((v >> 10) & 31);
                dst[1] = five((v >> 5) & 31);
                dst[2] = five(v & 31);
                // The top bit counts as alpha only when the descriptor claims exactly one
                // attribute bit; other 16-bit images are opaque.
                dst[3] = f.alpha1555 && !(v & 0x8000) ? 0 : 255;
            }
            break;
        case 3:
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 255;
            break;
        default:
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = src[3];
            break;
    }
}

}  // namespace

std::optional<TImageData> ReadTga(std::span<const std::uint8_t> bytes) {
    // 18 bytes is the fixed header; anything shorter is not taken as a TGA.
    if (bytes.size() < 18) return std::nullopt;
    const std::uint8_t idLength = bytes[0], colorMapType = bytes[1], imageType = bytes[2];
    if (colorMapType != 0) return std::nullopt;
    if (imageType != 2 && imageType != 3 && imageType != 10 && imageType != 11) return std::nullopt;

    ByteReader in(bytes);
    // Width and height start at offset 12, after the colour-map fields, which must be unused here.
    in.Skip(12);
    const int width = in.U16();
    const int height = in.U16();
    const int bits = in.U8();
    const std::uint8_t descriptor = in.U8();
    // Unlike a wrong type, a wrong depth raises, because the file has already been accepted as a
    // TGA.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) throw EglBitmapError(kTgaDepthMessage);
    const bool grey = imageType == 3 || imageType == 11;
    const TgaFormat format{bits / 8, grey, (descriptor & 0x0F) == 1};
    in.Skip(idLength);

    // Every packet of run-length data covers at most 128 texels, plain data holds them all:
    // a header that promises more texels than the file can hold fails before any allocation.
    const std::size_t texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const bool rle = imageType >= 10;
    const std::size_t bpp = static_cast<std::size_t>(format.bytesPerPixel);
    // For a 256 x 256 run-length image at 4 bytes a texel, the minimum is 65536 / 128 = 512
    // packets of 5 bytes, so 2560 bytes.
    in.Need(rle ? (texels + 127) / 128 * (1 + bpp) : texels * bpp);
    TImageData image = AllocateImage(width, height);

    // Texels come in file order; the origin bits of the descriptor say where each row goes.
    const bool topDown = descriptor & 0x20;
    const bool rightToLeft = descriptor & 0x10;
    int x = 0, row = 0;
    // The first texel goes to the corner named by the origin bits: bottom-left by default.
    std::uint8_t* dst = image.Pixel(rightToLeft ? width - 1 : 0, topDown ? 0 : height - 1);
    // Moves dst to the next texel in file order. After the last texel of the last row, dst is left
    // unchanged, so the final call writes nothing.
    auto next = [&]() {
        if (++x < width) {
            dst += rightToLeft ? -4 : 4;
            return;
        }
        x = 0;
        if (++row < height)
            dst = image.Pixel(rightToLeft ? width - 1 : 0, topDown ? row : height - 1 - row);
    };
    if (!rle) {
        const std::uint8_t* src = in.Take(texels * bpp);
        for (std::size_t i = 0; i < texels; ++i, src += bpp, next()) ToRgba(format, src, dst);
    } else {
        std::size_t done = 0;
        while (done < texels) {
            const std::uint8_t header = in.U8();
            // A packet that reaches past the last texel is cut to what remains, so it cannot write
            // outside the image.
            const std::size_t count = std::min<std::size_t>((header & 0x7F) + 1u, texels - done);
            // A set top bit means one texel repeated count times; otherwise count texels follow as
            // they are.
            if (header & 0x80) {
                std::uint8_t px[4];
                ToRgba(format, in.Take(bpp), px);
                for (std::size_t i = 0; i < count; ++i, next()) std::memcpy(dst, px, 4);
            } else {
                const std::uint8_t* src = in.Take(count * bpp);
                for (std::size_t i = 0; i < count; ++i, src += bpp, next())
                    ToRgba(format, src, dst);
            }
            done += count;
        }
    }
    return image;
}
