#pragma once
// The game's OpenGL rendering context on a window and the renderer resources that live exactly
// as long as it: the resource cache, the nine shared textures and the main font.
#include <cstdint>
#include <string>

class QWindow;
class QOpenGLContext;
class TResourceManager;
class TTexture;
class TBmpFont;

// The drawing surface (the game window) and the context on it; empty until InitGraphics.
extern QWindow* RenderDC;
extern QOpenGLContext* RenderRC;
extern TResourceManager* ResourceManager;

extern TTexture* TexNebula;
extern TTexture* TexLaser;
extern TTexture* TexOrion;
extern TTexture* TexAura;
extern TTexture* TexSelection;
extern TTexture* TexKristallmond;
extern TTexture* TexInterface;
extern TTexture* TexBlueExplosion;
extern TTexture* TexFog;
extern TBmpFont* MainFont;

// Creates the context on `window` and makes it current, sets the fixed GL state, creates the
// resource cache, requires the nine textures and loads "Verdana14B". A window that is not yet
// an OpenGL surface is made one. Raises when the context cannot be made or a file fails to
// load; what was made before the failure stays.
void InitGraphics(QWindow* window);
// Releases everything InitGraphics made, with the context current, and deletes the context.
void DeinitGraphics();
// Switches to the display mode (recorded; see display_mode.h) and the window to a borderless
// one in the window manager's full-screen state, rebuilding the context and reloading every
// texture and the font. There is no way back to a framed window.
void SetFullscreen(std::uint16_t width, std::uint16_t height, std::uint16_t bitsPerPixel,
                   std::uint16_t frequency);

// Clears the colour and depth buffers of the whole window.
void ClearScreen();
// Swaps the front and back buffers.
void PresentFrame();
