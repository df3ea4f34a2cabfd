/*
 * Creates a window and a compatibility-profile OpenGL context made current on it, then pins the GL
 * driver so leak reports can name its frames. BoundTexels and TexParam query whatever 2-D texture
 * is bound in the current context, so a Context must exist and be current before they are called.
 */
#pragma once
// A small window with a current compatibility-profile context, for tests that upload textures.
#include <GL/gl.h>

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWindow>
#include <memory>

#include "tests/platform/image/gl_driver_pin.h"

namespace gltest {

class Context {
public:
    Context(int w = 64, int h = 64) {
        QSurfaceFormat f;
        f.setProfile(QSurfaceFormat::CompatibilityProfile);
        f.setDepthBufferSize(24);
        window_.setSurfaceType(QSurface::OpenGLSurface);
        window_.setFormat(f);
        window_.resize(w, h);
        window_.create();
        context_.setFormat(f);
        // ok_ is false if either the context cannot be created or cannot be made current; tests
        // should check ok() before any GL call.
        ok_ = context_.create() && context_.makeCurrent(&window_);
        // Runs after the context is created, when the driver library is loaded and dl_iterate_phdr
        // can find it.
        PinDriverLibraries();
    }
    ~Context() { context_.doneCurrent(); }
    bool ok() const { return ok_; }
    QWindow& window() { return window_; }

private:
    QWindow window_;
    QOpenGLContext context_;
    bool ok_ = false;
};

// The RGBA texels of level `level` of the bound 2-D texture.
inline std::vector<std::uint8_t> BoundTexels(int level = 0) {
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    // Four bytes per texel, for example a 3x2 level needs 3 * 2 * 4 = 24 bytes.
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // Alignment 1 makes the layout glGetTexImage writes match the tightly packed w*h*4 buffer,
    // whatever alignment was set before.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

inline GLint TexParam(GLenum name) {
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
    return v;
}

}  // namespace gltest
