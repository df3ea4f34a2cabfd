/*
 * Gathers the capability report as lines from OpenGL queries, then writes them through a file
 * wrapper that owns the handle. A write that fails stops the report, and the wrapper's destructor
 * still closes the file.
 */
#include "engine/render/graphic_card_info.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

namespace {

// A null result from glGetString becomes an empty string, so the report line keeps its label.
std::string GlString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// A limit the implementation rejects leaves 0.
std::string GlInteger(GLenum name) {
    // Two slots, so a name that reports a pair, as GL_MAX_VIEWPORT_DIMS does, cannot write past
    // the buffer; only the first value is printed.
    GLint v[2] = {0, 0};
    glGetIntegerv(name, v);
    return std::to_string(v[0]);
}

bool GlBoolean(GLenum name) {
    GLboolean v = GL_FALSE;
    glGetBooleanv(name, &v);
    return v == GL_TRUE;
}

class TReportFile {
public:
    // Binary mode writes the CR LF ends exactly as given, with no text-mode translation.
    explicit TReportFile(const std::string& fileName) : file_(std::fopen(fileName.c_str(), "wb")) {}
    ~TReportFile() { Close(); }
    bool IsOpen() const { return file_ != nullptr; }
    bool Line(const std::string& text) {
        const std::string line = text + "\r\n";
        return std::fwrite(line.data(), 1, line.size(), file_) == line.size();
    }
    bool Close() {
        if (!file_) return true;
        // Close runs only once: later calls, and the destructor after it, find no handle and
        // report true. The fclose result also catches a buffered write that fails on flush.
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    std::FILE* file_;
};

}  // namespace

// Example: "A  B" gives "A ", " " and "B"; an empty string gives no pieces, and a trailing blank
// stays on the last piece.
std::vector<std::string> ExtensionPieces(const std::string& extensions) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < extensions.size()) {
        const std::size_t blank = extensions.find(' ', start);
        const std::size_t end = blank == std::string::npos ? extensions.size() : blank + 1;
        pieces.push_back(extensions.substr(start, end - start));
        start = end;
    }
    return pieces;
}

bool WriteGraphicCardInfo(const std::string& fileName) {
    try {
        const std::string extensions = GlString(GL_EXTENSIONS);
        TReportFile file(fileName);
        if (!file.IsOpen()) return false;

        GLint viewport[2] = {0, 0};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        std::vector<std::string> lines = {
            "Renderer " + GlString(GL_RENDERER),
            "Vendor " + GlString(GL_VENDOR),
            "Version " + GlString(GL_VERSION),
            "",
            "#Lights " + GlInteger(GL_MAX_LIGHTS),
            "#Clipplanes " + GlInteger(GL_MAX_CLIP_PLANES),
            "#Modelview stack depth " + GlInteger(GL_MAX_MODELVIEW_STACK_DEPTH),
            "#Projection stack depth " + GlInteger(GL_MAX_PROJECTION_STACK_DEPTH),
            "#Texture stack depth " + GlInteger(GL_MAX_TEXTURE_STACK_DEPTH),
            "Max texture size " + GlInteger(GL_MAX_TEXTURE_SIZE),
            "Max list nesting " + GlInteger(GL_MAX_LIST_NESTING),
            "Max viewport dims " + std::to_string(viewport[0]) + "x" + std::to_string(viewport[1]),
            "#Textureunits " + GlInteger(GL_MAX_TEXTURE_UNITS),
            "#Aux buffers " + GlInteger(GL_AUX_BUFFERS),
            std::string("Doublebuffer ") + (GlBoolean(GL_DOUBLEBUFFER) ? "[x] " : "[ ] "),
            std::string("Stereo ") + (GlBoolean(GL_STEREO) ? "[x] " : "[ ] "),
        };
        // The register-combiner limit is only queried when the extension string names it.
        if (extensions.find("GL_NV_register_combiners") != std::string::npos)
            lines.push_back("#Registercombiners " + GlInteger(GL_MAX_GENERAL_COMBINERS_NV));
        lines.push_back("");
        lines.push_back("OpenGL extensions");
        lines.push_back("-----------------");
        for (const std::string& piece : ExtensionPieces(extensions)) lines.push_back(piece);
        lines.push_back("-----------------");
        while (glGetError() != GL_NO_ERROR) {
        }  // a rejected limit must not surface in the frame's error text

        for (const std::string& line : lines)
            if (!file.Line(line)) return false;
        return file.Close();
    } catch (...) {
        // Any exception, such as a failed allocation while building the lines, becomes false.
        return false;
    }
}
