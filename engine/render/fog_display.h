#pragma once
// The fog of war as the local player sees it: the fog image rewritten and uploaded once per
// frame, and the cloud veil laid over the visible map at the end of each 3-D pass.
#include <cstdint>

// The fog window of the last DrawFogLayer: first map column and row the veil covers, and its
// width and height in cells. Drawing only: never read by the simulation.
extern int FogX0;
extern int FogY0;
extern int FogW;
extern int FogH;

// The fog byte of a cell's visibility value: 255 never seen, 127 seen before, 0 in sight now.
constexpr std::uint8_t FogByte(std::uint16_t visibility) {
    return visibility == 0 ? 0xFF : visibility == 1 ? 0x7F : 0;
}

// Rewrites every map cell of FogBitmap from the local player's visibility and uploads the whole
// image (mipmaps, GL_CLAMP), leaving it bound on the active unit; skipped unless the previous
// view's VisibleMaxX and VisibleMaxY are both above 0. Raises the texture platform's size error
// for an image beyond the implementation's maximum texture size.
void UpdateFogTexture();
// The veil over the visible part of the map: the fog texture on unit 0, the repeating cloud
// image TexFog on unit 1. Leaves unit 0 active, texturing off on both units with nothing bound,
// blending off with source alpha, one minus source alpha, and the colour (1, 1, 1, 0.75).
void DrawFogLayer();

// The fog texture's name in the current context, 0 before the first upload into it.
unsigned FogTextureName();
// Enables two-dimensional texturing and binds the fog texture; disables it and binds none.
void BindFogTexture();
void UnbindFogTexture();
