/*
 * Encodes a Canvas into TGA, BMP and DDS files and writes them, along with raw bytes and text, to
 * disk. Each writer builds the whole file in an Out buffer: a format header, then pixel rows in
 * the order the format expects. The bytes are then handed to WriteBytes, which creates missing
 * directories and throws on failure. TGA can be raw or run-length coded. BMP pads each row to four
 * bytes. DDS is either uncompressed ARGB or DXT5 blocks of 4x4 pixels.
 */
#include "tools/artgen/image_writers.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// Growing byte buffer: multi-byte values are appended least significant byte first, as TGA, BMP
// and DDS all require.
class Out {
public:
    void U8(unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
    void U16(unsigned v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    std::vector<std::uint8_t> b;
};

// Writes one pixel in TGA order: blue, green, red, then alpha for Rgba32. Grey8 takes only the red
// channel.
void Pixel(const Color& c, TgaKind kind, std::uint8_t* out) {
    if (kind == TgaKind::Grey8) {
        out[0] = ToByte(c.r);
        return;
    }
    out[0] = ToByte(c.b);
    out[1] = ToByte(c.g);
    out[2] = ToByte(c.r);
    if (kind == TgaKind::Rgba32) out[3] = ToByte(c.a);
}

}  // namespace

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Creates the parent folders first so a nested output path can be opened.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    // The stream state is checked only after the write, so a failed open or a short write both
    // raise.
    if (!f) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void WriteTga(const std::string& path, const Canvas& c, TgaKind kind, bool rle, bool topDown) {
    // Bytes per pixel; the header's bit depth and every put() use it.
    const int bpp = kind == TgaKind::Grey8 ? 1 : kind == TgaKind::Rgb24 ? 3 : 4;
    Out o;
    o.U8(0);
    o.U8(0);
    // Image type 3 is grey and 2 is truecolour; adding 8 selects the run-length variants 11 and
    // 10.
    o.U8((kind == TgaKind::Grey8 ? 3 : 2) + (rle ? 8 : 0));
    // Five zero bytes describe the absent colour map, followed by the x and y origins.
    for (int i = 0; i < 5; ++i) o.U8(0);
    o.U16(0);
    o.U16(0);
    o.U16(static_cast<unsigned>(c.w));
    o.U16(static_cast<unsigned>(c.h));
    o.U8(static_cast<unsigned>(bpp * 8));
    // Bit 5 marks the first stored row as the top; the low bits give 8 alpha bits for Rgba32.
    o.U8((topDown ? 0x20 : 0) | (kind == TgaKind::Rgba32 ? 8 : 0));

    std::vector<std::array<std::uint8_t, 4>> pixels;
    pixels.reserve(c.px.size());
    for (int row = 0; row < c.h; ++row) {
        // Without topDown the rows go out bottom first, so y runs from h-1 to 0.
        const int y = topDown ? row : c.h - 1 - row;
        for (int x = 0; x < c.w; ++x) {
            std::array<std::uint8_t, 4> p{};
            Pixel(c.at(x, y), kind, p.data());
            pixels.push_back(p);
        }
    }
    auto put = [&](const std::array<std::uint8_t, 4>& p) {
        o.b.insert(o.b.end(), p.begin(), p.begin() + bpp);
    };
    if (!rle) {
        for (const auto& p : pixels) put(p);
    } else {
        std::size_t i = 0;
        while (i < pixels.size()) {
            std::size_t run = 1;
            while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
            if (run >= 2) {
                o.U8(0x80 | static_cast<unsigned>(run - 1));
                put(pixels[i]);
                i += run;
                continue;
            }
            std::size_t raw = 1;
            // A raw packet stops before any pixel that equals its successor, so that pair can
            // start a run. For A A A B C C the output is 0x82 A, then 0x00 B, then 0x81 C.
            while (i + raw < pixels.size() && raw < 128 &&
                   !(i + raw + 1 < pixels.size() && pixels[i + raw] == pixels[i + raw + 1]))
                ++raw;
            o.U8(static_cast<unsigned>(raw - 1));
            for (std::size_t k = 0; k < raw; ++k) put(pixels[i + k]);
            i += raw;
        }
    }
    WriteBytes(path, o.b);
}

namespace {

void BmpHeaders(Out& o, int w, int h, int bits, int paletteEntries, std::size_t stride) {
    // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
    // palette entry.
    const std::uint32_t offBits = 14 + 40 + static_cast<std::uint32_t>(paletteEntries) * 4;
    o.U8('B');
    o.U8('M');
    o.U32(offBits + static_cast<std::uint32_t>(stride * static_cast<std::size_t>(h)));
    o.U32(0);
    o.U32(offBits);
    o.U32(40);
    o.U32(static_cast<std::uint32_t>(w));
    // A positive height means bottom-up rows, which is why both BMP writers loop y downward.
    o.U32(static_cast<std::uint32_t>(h));
    o.U16(1);
    o.U16(static_cast<unsigned>(bits));
    // Compression 0 means uncompressed; the two 2835 values are the resolution in pixels per
    // metre.
    o.U32(0);
    o.U32(static_cast<std::uint32_t>(stride * static_cast<std::size_t>(h)));
    o.U32(2835);
    o.U32(2835);
    o.U32(static_cast<std::uint32_t>(paletteEntries));
    o.U32(0);
}

}  // namespace

void WriteBmp24(const std::string& path, const Canvas& c) {
    // Each row is padded to a multiple of four bytes, so a width of 5 gives 15 bytes and a stride
    // of 16.
    const std::size_t stride = (static_cast<std::size_t>(c.w) * 3 + 3) / 4 * 4;
    Out o;
    BmpHeaders(o, c.w, c.h, 24, 0, stride);
    for (int y = c.h - 1; y >= 0; --y) {
        for (int x = 0; x < c.w; ++x) {
            const Color& p = c.at(x, y);
            o.U8(ToByte(p.b));
            o.U8(ToByte(p.g));
            o.U8(ToByte(p.r));
        }
        for (std::size_t k = static_cast<std::size_t>(c.w) * 3; k < stride; ++k) o.U8(0);
    }
    WriteBytes(path, o.b);
}

void WriteBmp8(const std::string& path, const Canvas& c, const std::vector<Color>& palette) {
    const std::size_t stride = (static_cast<std::size_t>(c.w) + 3) / 4 * 4;
    Out o;
    BmpHeaders(o, c.w, c.h, 8, 256, stride);
    // Reads exactly 256 entries, so the palette must hold at least that many.
    for (int i = 0; i < 256; ++i) {
        const Color& p = palette[static_cast<std::size_t>(i)];
        o.U8(ToByte(p.b));
        o.U8(ToByte(p.g));
        o.U8(ToByte(p.r));
        o.U8(0);
    }
    for (int y = c.h - 1; y >= 0; --y) {
        for (int x = 0; x < c.w; ++x) o.U8(ToByte(c.at(x, y).r));
        for (std::size_t k = static_cast<std::size_t>(c.w); k < stride; ++k) o.U8(0);
    }
    WriteBytes(path, o.b);
}

namespace {

void DdsHeader(Out& o, int w, int h, std::uint32_t pfFlags, std::uint32_t fourCc,
               std::uint32_t bits, std::array<std::uint32_t, 4> masks, std::uint32_t pitchOrSize,
               std::uint32_t flags) {
    o.b.insert(o.b.end(), {'D', 'D', 'S', ' '});
    // 124 is the header size and 32 (below) the pixel-format size; the reader checks both.
    o.U32(124);
    o.U32(flags);
    o.U32(static_cast<std::uint32_t>(h));
    o.U32(static_cast<std::uint32_t>(w));
    o.U32(pitchOrSize);
    o.U32(0);
    o.U32(0);
    // Depth, mipmap count and the eleven reserved words are zero.
    for (int i = 0; i < 11; ++i) o.U32(0);
    o.U32(32);
    o.U32(pfFlags);
    o.U32(fourCc);
    o.U32(bits);
    for (std::uint32_t m : masks) o.U32(m);
    o.U32(0x1000);  // texture
    for (int i = 0; i < 4; ++i) o.U32(0);
}

unsigned To565(const Color& c) {
    return (static_cast<unsigned>(std::lround(Clamp01(c.r) * 31)) << 11) |
           (static_cast<unsigned>(std::lround(Clamp01(c.g) * 63)) << 5) |
           static_cast<unsigned>(std::lround(Clamp01(c.b) * 31));
}

// Expands the quantised endpoints back to floats, so the palette used for matching is the one the
// decoder rebuilds.
Color From565(unsigned v) {
    return {((v >> 11) & 31) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1};
}

}  // namespace

void WriteDdsDxt5(const std::string& path, const Canvas& c) {
    Out o;
    // Sixteen bytes per 4x4 block, with partial blocks rounded up: 5x5 pixels gives 2*2*16 = 64
    // bytes.
    const std::uint32_t size = static_cast<std::uint32_t>((c.w + 3) / 4 * ((c.h + 3) / 4) * 16);
    // pfFlags 0x4 means a FourCC is used; 0x81007 flags caps, height, width, pixel format and
    // linear size.
    DdsHeader(o, c.w, c.h, 0x4, 'D' | ('X' << 8) | ('T' << 16) | ('5' << 24), 0, {0, 0, 0, 0}, size,
              0x81007);
    for (int by = 0; by < c.h; by += 4) {
        for (int bx = 0; bx < c.w; bx += 4) {
            Color block[16];
            for (int i = 0; i < 16; ++i)
                block[i] = c.at(std::min(c.w - 1, bx + i % 4), std::min(c.h - 1, by + i / 4));
            // Alpha: eight steps between the block's extremes.
            float amin = 1, amax = 0;
            for (const Color& p : block) {
                amin = std::min(amin, Clamp01(p.a));
                amax = std::max(amax, Clamp01(p.a));
            }
            unsigned a0 = ToByte(amax), a1 = ToByte(amin);
            // Equal endpoints are pulled one apart so a0 > a1 keeps the eight-value alpha mode. A
            // fully transparent block becomes a0 = 1, a1 = 0.
            if (a0 == a1) a1 = a0 > 0 ? a0 - 1 : (a0 = 1, 0u);
            unsigned values[8] = {a0, a1};
            // Fills values[2..7] by interpolation; with a0 = 255 and a1 = 0, values[2] is 6*255/7
            // = 218.
            for (int i = 1; i < 7; ++i) values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
            std::uint64_t abits = 0;
            for (int i = 0; i < 16; ++i) {
                const int a = ToByte(block[i].a);
                int best = 0;
                for (int k = 1; k < 8; ++k)
                    if (std::abs(static_cast<int>(values[k]) - a) <
                        std::abs(static_cast<int>(values[best]) - a))
                        best = k;
                abits |= static_cast<std::uint64_t>(best) << (3 * i);
            }
            o.U8(a0);
            o.U8(a1);
            // Sixteen 3-bit indices make 48 bits, written as six bytes with the lowest first.
            for (int i = 0; i < 6; ++i) o.U8(static_cast<unsigned>((abits >> (8 * i)) & 0xFF));
            // Colour: four steps along the block's extremes by brightness.
            Color lo = block[0], hi = block[0];
            auto lum = [](const Color& p) { return p.r * 0.3f + p.g * 0.59f + p.b * 0.11f; };
            for (const Color& p : block) {
                if (lum(p) < lum(lo)) lo = p;
                if (lum(p) > lum(hi)) hi = p;
            }
            unsigned c0 = To565(hi), c1 = To565(lo);
            // Keeping c0 >= c1 selects the four-colour block mode that pal[2] and pal[3] assume.
            if (c0 < c1) std::swap(c0, c1);
            Color pal[4] = {From565(c0), From565(c1)};
            pal[2] = Mix(pal[0], pal[1], 1.0f / 3);
            pal[3] = Mix(pal[0], pal[1], 2.0f / 3);
            std::uint32_t cbits = 0;
            for (int i = 0; i < 16; ++i) {
                int best = 0;
                float bestD = 1e9f;
                for (int k = 0; k < 4; ++k) {
                    const float dr = pal[k].r - block[i].r, dg = pal[k].g - block[i].g,
                                db = pal[k].b - block[i].b;
                    const float d = dr * dr + dg * dg + db * db;
                    if (d < bestD) bestD = d, best = k;
                }
                // When the endpoints quantise to the same value every index is 0.
                cbits |= static_cast<std::uint32_t>(c0 == c1 ? 0 : best) << (2 * i);
            }
            o.U16(c0);
            o.U16(c1);
            o.U32(cbits);
        }
    }
    WriteBytes(path, o.b);
}

void WriteDdsArgb32(const std::string& path, const Canvas& c) {
    Out o;
    // pfFlags 0x41 means RGB with alpha; the masks match bytes B,G,R,A read as a little-endian
    // word. 0x100F flags a pitch of w*4.
    DdsHeader(o, c.w, c.h, 0x41, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
              static_cast<std::uint32_t>(c.w * 4), 0x100F);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const Color& p = c.at(x, y);
            o.U8(ToByte(p.b));
            o.U8(ToByte(p.g));
            o.U8(ToByte(p.r));
            o.U8(ToByte(p.a));
        }
    WriteBytes(path, o.b);
}
