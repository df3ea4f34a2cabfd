#pragma once
// A bitmap font: glyphs cut from one font image by the rectangles of a glyph table file, drawn
// as textured quads.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/image/gl_bitmap.h"

struct TBmpGlyph {
    bool Defined = false;
    float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
    std::uint16_t Width = 0;
};

class TBmpFont {
public:
    TBmpFont();
    // Create, then LoadFont(fontName).
    static std::unique_ptr<TBmpFont> CreateNamed(const std::string& fontName);
    ~TBmpFont();

    // Loads "Graphics\Fonts\<fontName>.img" and ".bmf" and uploads the font texture.
    void LoadFont(const std::string& fontName);
    // Enters the records of a glyph table for an image of texW x texH pixels.
    void ReadGlyphTable(std::span<const std::uint8_t> table, int texW, int texH);
    // Draws text with the pen starting at (x, y); leaves blending and texturing on.
    void TextOut(int x, int y, const std::string& text) const;

    std::unique_ptr<TglBitmap2D> Bitmap;
    std::array<TBmpGlyph, 256> Glyphs{};
    std::uint16_t LineHeight = 0;
};

// One record of the glyph table file: 9 bytes, packed, little-endian words.
inline constexpr std::size_t kGlyphRecordSize = 9;
// 256 records make a whole glyph table, and records beyond only replace earlier ones: a larger
// file is no table.
inline constexpr std::uint64_t MaxGlyphTableSize = std::uint64_t{1} << 20;
