/*
 * Checks WriteGraphicCardInfo against the live context. The report's CR LF lines must equal the
 * renderer strings, limits and flags read back from that same context, then the extension string
 * cut by ExtensionPieces between two dashed rules. Since the expected values come from the context
 * itself, only the texture unit count is pinned. A path that cannot be written as a file gives
 * false.
 */
#include "engine/render/graphic_card_info.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "tests/platform/image/gl_test_context.h"
#include "tests/support/temp_dir.h"

namespace {

// Splits at each CR LF and drops the terminators. Text after the last CR LF is not returned, so
// the check below fails on an unterminated last line: "a\r\nb" gives {"a"}, with start 3 against
// size 4.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

// glGetString gives null on error, which becomes an empty string instead of a null pointer handed
// to std::string.
std::string Str(GLenum e) {
    const GLubyte* s = glGetString(e);
    return s ? reinterpret_cast<const char*>(s) : "";
}
std::string Int(GLenum e) {
    GLint v = 0;
    glGetIntegerv(e, &v);
    return std::to_string(v);
}

TEST(GraphicCardInfo, ReportsTheLiveContext) {
    gltest::Context gl;
    ASSERT_TRUE(gl.ok());
    vxtest::TempDir tmp;
    const std::string file = (tmp.path() / "GraphicCardInfo.txt").string();
    // A long file is put in place first, so appended output would begin with these x's and fail
    // the comparison.
    tmp.write("GraphicCardInfo.txt", std::string(100000, 'x'));  // replaced, not appended to
    ASSERT_TRUE(WriteGraphicCardInfo(file));
    const auto lines = Lines(vxtest::readFile(file));

    GLint vp[2];
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, vp);
    const std::string extensions = Str(GL_EXTENSIONS);
    std::vector<std::string> expected = {
        "Renderer " + Str(GL_RENDERER),
        "Vendor " + Str(GL_VENDOR),
        "Version " + Str(GL_VERSION),
        "",
        "#Lights " + Int(GL_MAX_LIGHTS),
        "#Clipplanes " + Int(GL_MAX_CLIP_PLANES),
        "#Modelview stack depth " + Int(GL_MAX_MODELVIEW_STACK_DEPTH),
        "#Projection stack depth " + Int(GL_MAX_PROJECTION_STACK_DEPTH),
        "#Texture stack depth " + Int(GL_MAX_TEXTURE_STACK_DEPTH),
        "Max texture size " + Int(GL_MAX_TEXTURE_SIZE),
        "Max list nesting " + Int(GL_MAX_LIST_NESTING),
        "Max viewport dims " + std::to_string(vp[0]) + "x" + std::to_string(vp[1]),
        "#Textureunits " + Int(GL_MAX_TEXTURE_UNITS),
        "#Aux buffers " + Int(GL_AUX_BUFFERS),
        "Doublebuffer [x] ",
        "Stereo [ ] ",
    };
    // The combiner count appears only when the extension string names GL_NV_register_combiners.
    if (extensions.find("GL_NV_register_combiners") != std::string::npos)
        expected.push_back("#Registercombiners " + Int(0x854D));
    expected.insert(expected.end(), {"", "OpenGL extensions", "-----------------"});
    for (const std::string& piece : ExtensionPieces(extensions)) expected.push_back(piece);
    expected.push_back("-----------------");
    EXPECT_EQ(lines, expected);
    EXPECT_GT(ExtensionPieces(extensions).size(), 20u);
    // Counting the Renderer line as 0, index 12 is the texture unit line.
    EXPECT_EQ(lines[12], "#Textureunits 8") << "what Mesa gives a compatibility context";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GraphicCardInfo, UnwritableFolderGivesFalse) {
    gltest::Context gl;
    ASSERT_TRUE(gl.ok());
    vxtest::TempDir tmp;
    EXPECT_FALSE(WriteGraphicCardInfo((tmp.path() / "missing" / "GraphicCardInfo.txt").string()));
    EXPECT_FALSE(WriteGraphicCardInfo(tmp.path().string()));  // a folder, not a file
}

// Each blank ends a piece and stays with it. A second blank is therefore a piece of its own, and a
// trailing blank stays on the last piece; an empty string gives no pieces.
TEST(GraphicCardInfo, ExtensionStringIsCutBehindEveryBlank) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ExtensionPieces("GL_A GL_B"), (V{"GL_A ", "GL_B"}));
    EXPECT_EQ(ExtensionPieces("GL_A GL_B "), (V{"GL_A ", "GL_B "}));
    EXPECT_EQ(ExtensionPieces("GL_A  GL_B"), (V{"GL_A ", " ", "GL_B"}));
    EXPECT_EQ(ExtensionPieces(" "), (V{" "}));
    EXPECT_EQ(ExtensionPieces(""), V{});
}

}  // namespace
