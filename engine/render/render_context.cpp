/*
 * Creates and tears down the game's OpenGL context on a Qt window, together with the objects tied
 * to it: the resource manager, the nine textures and the main font. InitGraphics shapes the window
 * surface, creates the context and makes it current, sets the fixed state, loads the resources and
 * then installs the object draw hooks. DeinitGraphics undoes this with the context current,
 * clearing the hooks first. SetFullscreen runs the pair around a display-mode and window-state
 * change. The globals defined here are the shared state that the drawing code reads.
 */
#include "engine/render/render_context.h"

#include <GL/gl.h>

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWindow>

#include "engine/game/draw_hooks.h"
#include "engine/render/display_mode.h"
#include "engine/render/object_drawing.h"
#include "engine/resources/bmp_font.h"
#include "engine/resources/resource_manager.h"
#include "engine/resources/texture.h"
#include "foundation/eventlog.h"

// RenderDC is only borrowed and is never deleted here; RenderRC, the manager and the font are
// created by InitGraphics and deleted by DeinitGraphics.
QWindow* RenderDC = nullptr;
QOpenGLContext* RenderRC = nullptr;
TResourceManager* ResourceManager = nullptr;

TTexture* TexNebula = nullptr;
TTexture* TexLaser = nullptr;
TTexture* TexOrion = nullptr;
TTexture* TexAura = nullptr;
TTexture* TexSelection = nullptr;
TTexture* TexKristallmond = nullptr;
TTexture* TexInterface = nullptr;
TTexture* TexBlueExplosion = nullptr;
TTexture* TexFog = nullptr;
TBmpFont* MainFont = nullptr;

namespace {

// Double buffered, 32-bit colour, 24-bit depth, no stencil, the compatibility profile.
QSurfaceFormat GameSurfaceFormat() {
    // The same format is set on the window and on the context, and PrepareSurface compares against
    // it, so all three must come from this one function.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(0);
    format.setStereo(false);
    return format;
}

// Turns the window into an OpenGL surface with our format; a native window made for another
// kind of surface is made anew.
void PrepareSurface(QWindow* window) {
    const QSurfaceFormat format = GameSurfaceFormat();
    // The surface type and format can only be set while no native window exists, so a mismatched
    // window is destroyed, set up again and recreated. Its earlier visibility is then restored.
    if (window->handle() &&
        (window->surfaceType() != QSurface::OpenGLSurface || window->requestedFormat() != format)) {
        const bool visible = window->isVisible();
        window->destroy();
        window->setSurfaceType(QSurface::OpenGLSurface);
        window->setFormat(format);
        window->create();
        if (visible) window->setVisible(true);
    } else if (!window->handle()) {
        window->setSurfaceType(QSurface::OpenGLSurface);
        window->setFormat(format);
        window->create();
    }
}

// The static_cast assumes the name resolves to a texture resource. The texture type is registered
// on the manager before any call.
TTexture* RequireTexture(const char* name) {
    return static_cast<TTexture*>(ResourceManager->Require(name));
}

// Taking the pointer by reference clears the global, so a second release of the same global does
// nothing.
void ReleaseTexture(TTexture*& texture) {
    if (texture) texture->Release();
    texture = nullptr;
}

}  // namespace

void InitGraphics(QWindow* window) {
    CurrentStep = "Init";
    if (!window) throw Exception("InitGraphics: no window to draw on");
    RenderDC = window;
    PrepareSurface(window);

    RenderRC = new QOpenGLContext();
    RenderRC->setFormat(GameSurfaceFormat());
    // Each failure deletes and clears the context before throwing, but RenderDC stays set.
    if (!RenderRC->create()) {
        delete RenderRC;
        RenderRC = nullptr;
        throw Exception("InitGraphics: the OpenGL rendering context could not be created");
    }
    if (!RenderRC->makeCurrent(window)) {
        delete RenderRC;
        RenderRC = nullptr;
        throw Exception("InitGraphics: the OpenGL rendering context could not be made current");
    }

    // Face culling runs with GL's default winding and culled face. GL_LEQUAL lets a fragment at
    // equal depth pass, so anything drawn again at the same depth still shows.
    glClearColor(0.1f, 0.1f, 0.2f, 0.0f);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);

    ResourceManager = new TResourceManager();
    // Registration has to come before the first Require, which resolves the texture files.
    TTexture::RegisterType(ResourceManager);

    TexNebula = RequireTexture("Graphics\\Nebula.img");
    TexLaser = RequireTexture("Graphics\\Textures\\Laser.img");
    TexOrion = RequireTexture("Graphics\\Background\\Orion.img");
    TexAura = RequireTexture("Graphics\\Textures\\Aura1.img");
    TexSelection = RequireTexture("Graphics\\Textures\\Selection.img");
    TexKristallmond = RequireTexture("Graphics\\Textures\\Kristallmond.img");
    TexInterface = RequireTexture("Graphics\\Interfaces\\Interface3b.img");
    TexBlueExplosion = RequireTexture("Graphics\\Textures\\BlueExplosion.img");
    TexFog = RequireTexture("Graphics\\Textures\\Fog.img");

    // release() hands ownership to the raw global, which DeinitGraphics deletes.
    MainFont = TBmpFont::CreateNamed("Verdana14B").release();
    // The hooks come last, once every texture they draw with has been loaded.
    InstallObjectDrawHooks();
}

void DeinitGraphics() {
    // The drawing bodies use the textures released below.
    ObjectDrawHooks = {};
    // Every OpenGL texture must be deleted in the context that made it.
    if (RenderRC && RenderDC) RenderRC->makeCurrent(RenderDC);

    // The textures come from the manager, so they are released only while it exists, and before it
    // is deleted.
    if (ResourceManager) {
        ReleaseTexture(TexNebula);
        ReleaseTexture(TexOrion);
        ReleaseTexture(TexInterface);
        ReleaseTexture(TexBlueExplosion);
        ReleaseTexture(TexLaser);
        ReleaseTexture(TexAura);
        ReleaseTexture(TexKristallmond);
        ReleaseTexture(TexSelection);
        ReleaseTexture(TexFog);
    }
    delete MainFont;
    MainFont = nullptr;
    delete ResourceManager;
    ResourceManager = nullptr;

    // The context is released from current before it is deleted.
    if (RenderRC) {
        RenderRC->doneCurrent();
        delete RenderRC;
        RenderRC = nullptr;
    }
    RenderDC = nullptr;
}

void SetFullscreen(std::uint16_t width, std::uint16_t height, std::uint16_t bitsPerPixel,
                   std::uint16_t frequency) {
    // The window is saved first because DeinitGraphics clears RenderDC.
    QWindow* window = RenderDC;
    DeinitGraphics();
    ChangeDisplayModeFullscreen(
        TDisplayMode{width, height, bitsPerPixel, frequency});  // result unused
    // With no window the display mode still changes, and InitGraphics then throws.
    if (window) {
        // The window manager's full-screen state, not maximised: on X11 desktops a maximised
        // window gets only the work area, and panels and top bars stay in view beside it.
        window->setWindowStates(Qt::WindowFullScreen);
        window->setFlag(Qt::FramelessWindowHint, true);
    }
    InitGraphics(window);
}

void ClearScreen() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void PresentFrame() {
    // Does nothing before InitGraphics or after DeinitGraphics.
    if (RenderRC && RenderDC) RenderRC->swapBuffers(RenderDC);
}
