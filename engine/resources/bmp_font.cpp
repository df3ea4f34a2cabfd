/*
 * Builds a bitmap font from two data files and draws strings with it. LoadFont clears every glyph
 * and loads the font image, fills it with colour 255,255,255,255 and takes its alpha from the same
 * image. It notes the pixel size, uploads the texture, and then passes the glyph table bytes to
 * ReadGlyphTable. ReadGlyphTable turns each 9-byte record into texture coordinates between 0 and
 * 1. TextOut walks the string byte by byte and emits one quad per defined glyph inside a single
 * glBegin/glEnd.
 */
#include "engine/resources/bmp_font.h"

#include <vector>

#include "foundation/data_folders.h"
#include "platform/core/read_file.h"

TBmpFont::TBmpFont() : Bitmap(std::make_unique<TglBitmap2D>()) {}

TBmpFont::~TBmpFont() = default;

std::unique_ptr<TBmpFont> TBmpFont::CreateNamed(const std::string& fontName) {
    auto font = std::make_unique<TBmpFont>();
    font->LoadFont(fontName);
    return font;
}

void TBmpFont::LoadFont(const std::string& fontName) {
    // Clears the glyphs of any earlier font, so a code that the new table lacks stays undefined.
    Glyphs.fill(TBmpGlyph{});
    const std::string imageName = "Graphics\\Fonts\\" + fontName + ".img";
    Bitmap->LoadFromFile(ResolveDataFile(imageName));
    Bitmap->FillWithColor(255, 255, 255, 255);
    Bitmap->AddAlphaFromFile(ResolveDataFile(imageName));
    // The pixel size divides the glyph rectangles in ReadGlyphTable.
    const int texW = Bitmap->Width(), texH = Bitmap->Height();
    Bitmap->GenTexture(true);
    // Read while no other program may write it.
    ReadGlyphTable(ReadWholeFileBytes(ResolveDataFile("Graphics\\Fonts\\" + fontName + ".bmf"),
                                      MaxGlyphTableSize, TReadFile::TShare::DenyWrite),
                   texW, texH);
}

void TBmpFont::ReadGlyphTable(std::span<const std::uint8_t> table, int texW, int texH) {
    const auto word = [](const std::uint8_t* p) {
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    };
    // Only whole records are read, and a trailing partial record is ignored. Byte 0 is the
    // character code, followed by x, y, w and h as little-endian 16-bit words at offsets 1, 3, 5
    // and 7.
    for (std::size_t i = 0; i + kGlyphRecordSize <= table.size(); i += kGlyphRecordSize) {
        const std::uint8_t* r = table.data() + i;
        const int x = word(r + 1), y = word(r + 3), w = word(r + 5), h = word(r + 7);
        // A later record for the same code replaces the earlier one.
        TBmpGlyph& g = Glyphs[r[0]];
        g.Defined = true;
        // Example: x 32 and w 16 on a 256-pixel-wide image give U0 0.125 and U1 0.1875.
        g.U0 = static_cast<float>(static_cast<double>(x) / texW);
        g.V0 = static_cast<float>(static_cast<double>(y) / texH);
        g.U1 = static_cast<float>(static_cast<double>(x + w) / texW);
        g.V1 = static_cast<float>(static_cast<double>(y + h) / texH);
        g.Width = static_cast<std::uint16_t>(w);
        // Every glyph shares one height, taken from the last record read.
        LineHeight = static_cast<std::uint16_t>(h);
    }
}

void TBmpFont::TextOut(int x, int y, const std::string& text) const {
    glEnable(GL_BLEND);
    Bitmap->Bind(true);
    glBegin(GL_QUADS);
    float px = static_cast<float>(x), py = static_cast<float>(y);
    const float lh = LineHeight;
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        // Code 13 puts the pen back at x and moves it one line height along y without drawing.
        if (code == 13) {
            px = static_cast<float>(x);
            py += lh;
            continue;
        }
        const TBmpGlyph& g = Glyphs[code];
        // An undefined code draws nothing and leaves the pen where it is.
        if (!g.Defined) continue;
        glTexCoord2f(g.U0, g.V0);
        glVertex3f(px, py + lh, 0);
        glTexCoord2f(g.U0, g.V1);
        glVertex3f(px, py, 0);
        glTexCoord2f(g.U1, g.V1);
        glVertex3f(px + g.Width, py, 0);
        glTexCoord2f(g.U1, g.V0);
        glVertex3f(px + g.Width, py + lh, 0);
        // The pen advances by the glyph width alone, with no extra spacing.
        px += g.Width;
    }
    glEnd();
}
