/*
 * Tests the bitmap font in four ways: reading a binary glyph table into per-character texture
 * coordinates, widths and a line height; loading a named font from an image and a table under
 * Graphics/Fonts; drawing text; and refusing odd file kinds. The fixture checks the GL context,
 * starts the data folders, and writes a 16 x 8 grey TGA and a two-glyph table with PutFont. The
 * font is then created with CreateNamed. Feedback sets up a one-unit-per-pixel orthographic view
 * and runs TextOut in OpenGL feedback mode, so each test compares the exact quad corners and
 * texture coordinates drawn.
 */
#include "engine/resources/bmp_font.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "tests/engine/resources/data_fixture.h"
#include "tests/platform/image/gl_test_context.h"
#include "tests/platform/image/image_bytes.h"
#include "tests/support/odd_files.h"

namespace {

using namespace imgbytes;

// One 9-byte glyph record: a byte for the character, then x, y, width and height as four 16-bit
// fields in the order Bytes writes them.
Bytes Record(unsigned ch, unsigned x, unsigned y, unsigned w, unsigned h) {
    return Bytes().u8(ch).u16(x).u16(y).u16(w).u16(h);
}

// Joins whole records and then appends `extra` bytes of 0x7F; any extra count from 1 to 8 is
// shorter than one 9-byte record and forms a trailing partial record.
std::vector<std::uint8_t> Table(std::initializer_list<Bytes> records, std::size_t extra = 0) {
    std::string s;
    for (const Bytes& r : records) s += r.s;
    s.append(extra, '\x7F');
    return {s.begin(), s.end()};
}

TEST(BmpFontTable, RecordsGiveTextureCoordinatesWidthAndLineHeight) {
    TBmpFont font;
    EXPECT_EQ(font.LineHeight, 0);
    font.ReadGlyphTable(Table({Record('A', 0, 0, 8, 16)}), 256, 256);
    const TBmpGlyph& a = font.Glyphs['A'];
    EXPECT_TRUE(a.Defined);
    EXPECT_EQ(a.U0, 0.0f);
    EXPECT_EQ(a.V0, 0.0f);
    // U1 is (x + width) / texture width and V1 is (y + height) / texture height: 8 / 256 = 0.03125
    // and 16 / 256 = 0.0625.
    EXPECT_EQ(a.U1, 0.03125f);
    EXPECT_EQ(a.V1, 0.0625f);
    EXPECT_EQ(a.Width, 8);
    EXPECT_EQ(font.LineHeight, 16);
    EXPECT_FALSE(font.Glyphs['B'].Defined);

    // A later record replaces an earlier one; the last record's height is the line height;
    // a partial record at the end is ignored.
    font.ReadGlyphTable(
        Table({Record('A', 100, 20, 10, 18), Record('A', 65535, 65535, 65535, 12)}, 8), 200, 100);
    EXPECT_EQ(font.Glyphs['A'].U0, static_cast<float>(65535.0 / 200));
    // 65535 + 65535 = 131070 does not fit 16 bits, so the right edge comes out as 131070 / 200 =
    // 655.35 and not a wrapped value.
    EXPECT_EQ(font.Glyphs['A'].U1, static_cast<float>(131070.0 / 200))
        << "the sum is formed as an integer";
    EXPECT_EQ(font.LineHeight, 12);

    TBmpFont empty;
    // Eight stray bytes are less than one record, so nothing is defined.
    empty.ReadGlyphTable(Table({}, 8), 256, 256);
    for (const TBmpGlyph& g : empty.Glyphs) EXPECT_FALSE(g.Defined);
    // Character codes above 127 index the glyph array too; the one byte after the record is
    // ignored.
    empty.ReadGlyphTable(Table({Record(200, 1, 2, 3, 4)}, 1), 256, 256);
    EXPECT_TRUE(empty.Glyphs[200].Defined);
}

class BmpFontTest : public restest::DataFixture {
protected:
    // Its 128 x 64 size matches the viewport that Feedback sets.
    gltest::Context gl{128, 64};
    void SetUp() override {
        // ASSERT_TRUE returns from SetUp, so with no GL context the data folders are never started
        // for this test.
        ASSERT_TRUE(gl.ok());
        DataFixture::SetUp();
    }
    // A 16 x 8 grey font image with two glyphs, "A" at (0, 0) 4 wide and "B" at (4, 0) 6 wide.
    void PutFont(const std::string& name) {
        // TGA image type 3 is uncompressed greyscale: 16 x 8 pixels at 8 bits each.
        Bytes img = TgaHeader(3, 16, 8, 8);
        // The 128 pixel values run 0, 2, ..., 254, so the load test can expect alpha i * 2 at
        // texel i.
        for (int i = 0; i < 128; ++i) img.u8(i * 2);
        PutData("Graphics/Fonts/" + name + ".tga", img.s);
        // With the 16-pixel-wide image, "B" spans U 4 / 16 = 0.25 to 10 / 16 = 0.625.
        const auto t = Table({Record('A', 0, 0, 4, 8), Record('B', 4, 0, 6, 8)});
        PutData("Graphics/Fonts/" + name + ".bmf", std::string(t.begin(), t.end()));
    }
};

TEST_F(BmpFontTest, LoadMakesAWhiteTextureWithTheBrightnessAsAlpha) {
    PutFont("T");
    // The line height 8 comes from the records' height and "B"'s U0 from 4 / 16.
    auto font = TBmpFont::CreateNamed("T");
    EXPECT_EQ(font->LineHeight, 8);
    EXPECT_EQ(font->Glyphs['B'].U0, 0.25f);
    font->Bitmap->Bind();
    const auto texels = gltest::BoundTexels();
    // One RGBA texel per image pixel: 16 * 8 * 4 values.
    ASSERT_EQ(texels.size(), 16u * 8 * 4);
    for (std::size_t i = 0; i < 128; ++i) {
        ASSERT_EQ(texels[i * 4], 255);
        ASSERT_EQ(texels[i * 4 + 2], 255);
        ASSERT_EQ(texels[i * 4 + 3], i * 2) << i;
    }
}

TEST_F(BmpFontTest, MissingFilesRaiseTheOpenError) {
    try {
        // With neither file present, the image fails first, and the message names the .img name
        // mapped into the user folder.
        TBmpFont::CreateNamed("None");
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(),
                  "Datei " + User("Graphics/Fonts/None.img") + " kann nicht geöffnet werden");
    }
    PutFont("T");
    // Now the image resolves and only the table is missing, so the error names the .bmf path.
    std::filesystem::remove(Data("Graphics/Fonts/T.bmf"));
    try {
        TBmpFont::CreateNamed("T");
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(),
                  "Datei " + User("Graphics/Fonts/T.bmf") + " kann nicht geöffnet werden");
    }
}

// The vertices that TextOut sends, in pixels of an orthographic view, with their texture
// coordinates, collected with OpenGL's feedback mode.
using Vertex = std::tuple<float, float, float, float>;
std::set<Vertex> Feedback(const TBmpFont& font, int x, int y, const std::string& text) {
    glViewport(0, 0, 128, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel with y upward, so feedback coordinates equal the pen positions TextOut
    // uses.
    glOrtho(0, 128, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<GLfloat> buffer(4096);
    // GL_3D_COLOR_TEXTURE writes 11 floats per vertex: x, y, z, four colour values and four
    // texture coordinates.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    font.TextOut(x, y, text);
    // Leaving feedback mode returns how many floats were written.
    const GLint n = glRenderMode(GL_RENDER);
    std::set<Vertex> out;
    for (GLint i = 0; i < n;) {
        const GLfloat token = buffer[static_cast<std::size_t>(i++)];
        // Only polygon records are expected; anything else ends the walk.
        if (token != GL_POLYGON_TOKEN) break;
        const int count = static_cast<int>(buffer[static_cast<std::size_t>(i++)]);
        for (int k = 0; k < count; ++k, i += 11) {
            const GLfloat* v = &buffer[static_cast<std::size_t>(i)];
            // Offsets 7 and 8 are the s and t texture coordinates. The set drops order and
            // repeated corners.
            out.insert({v[0], v[1], v[7], v[8]});
        }
    }
    return out;
}

TEST_F(BmpFontTest, TextOutDrawsLineHighQuadsAndLeavesBlendingOn) {
    PutFont("T");
    auto font = TBmpFont::CreateNamed("T");
    // Both are switched off first so the checks below show TextOut turning them on.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    // "A", an undefined "x" that does not move the pen, a carriage return back to x = 10 one
    // line up, then "B".
    const auto v = Feedback(*font, 10, 20, "Ax\rB");
    const std::set<Vertex> expected = {
        {10, 28, 0, 0},     {10, 20, 0, 1},     {14, 20, 0.25f, 1},  {14, 28, 0.25f, 0},   // A
        {10, 36, 0.25f, 0}, {10, 28, 0.25f, 1}, {16, 28, 0.625f, 1}, {16, 36, 0.625f, 0},  // B
    };
    EXPECT_EQ(v, expected);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // TextOut leaves the font's texture bound.
    EXPECT_EQ(static_cast<GLuint>(bound), font->Bitmap->ID());

    glDisable(GL_BLEND);
    EXPECT_TRUE(Feedback(*font, 0, 0, "").empty());
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "an empty text still enables blending";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BmpFontTest, CarriageReturnInANewFontDoesNotMove) {
    // A default font has line height 0. The fields are Defined, U0, V0, U1, V1 and Width.
    TBmpFont font;
    font.Glyphs['A'] = {true, 0, 0, 1, 1, 4};
    const auto v = Feedback(font, 5, 5, "\rA");
    // With line height 0, the "\r" leaves the pen at (5, 5), and "A" draws as a flat quad 4 wide
    // at y = 5.
    EXPECT_EQ(v, (std::set<Vertex>{{5, 5, 0, 0}, {5, 5, 0, 1}, {9, 5, 1, 1}, {9, 5, 1, 0}}));
}

}  // namespace

namespace {

// The font image and the glyph table in the user folder, where their names resolve when the
// data folder has none, as every kind of thing that may stand there.
TEST_F(BmpFontTest, OnlyRegularFilesWithinTheirBoundsAreReadForAFont) {
    using vxtest::TFileKind;
    // PutFont gives the reference bytes that each odd file kind is built from.
    PutFont("Src");
    const std::string image = vxtest::readFile(Data("Graphics/Fonts/Src.tga"));
    const std::string table = vxtest::readFile(Data("Graphics/Fonts/Src.bmf"));
    struct Reader {
        const char* name;
        const char* file;       // below the user folder
        const char* otherFile;  // the font's other file, in the data folder
        const std::string& other;
        std::uint64_t bound;
        const std::string& content;
    };
    // Each row puts one file of the font in the user folder as an odd kind while the font's other
    // file sits whole in the data folder.
    const Reader readers[] = {
        {"font image", "Graphics/Fonts/Odd.img", "Graphics/Fonts/Odd.bmf", table, kMaxImageFileSize,
         image},
        {"glyph table", "Graphics/Fonts/Odd.bmf", "Graphics/Fonts/Odd.tga", image,
         MaxGlyphTableSize, table},
    };
    for (const Reader& r : readers) {
        PutData(r.otherFile, r.other);
        for (const TFileKind kind : vxtest::AllFileKinds) {
            vxtest::PutFileKind(User(r.file), kind, r.bound, r.content);
            int lineHeight = -1;
            const auto result = vxtest::WatchedRead(
                r.name, kind, [&] { lineHeight = TBmpFont::CreateNamed("Odd")->LineHeight; });
            vxtest::PrintRow(r.name, kind, result);
            SCOPED_TRACE(std::string(r.name) + ", " + vxtest::KindName(kind));
            // Only a regular file loads, giving line height 8. Every other kind raises the open
            // error on the user path.
            if (kind == TFileKind::Regular) {
                EXPECT_FALSE(result.Raised) << result.Message;
                EXPECT_EQ(lineHeight, 8);
            } else {
                EXPECT_EQ(result.Message, "Datei " + User(r.file) + " kann nicht geöffnet werden");
            }
            // remove_all clears both files and folders before the next kind is placed.
            std::filesystem::remove_all(User(r.file));
        }
        // Clears this row's data-folder file so the next row's pair is the only one present.
        std::filesystem::remove(Data(r.otherFile));
    }
}

}  // namespace
