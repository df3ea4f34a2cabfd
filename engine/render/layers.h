#pragma once
// The fixed layers of every frame: in the 3-D views the background band, the map grid and the
// selection rectangle; in the overlay the minimap, the interface panel and the minimap markers.
// OpenGL state passes from one layer to the next; each comment says what the layer leaves.
#include <cmath>
#include <cstdint>

// Eye-space band of the background panorama at the current ViewPitch. Leaves the depth test and
// depth writes on, texturing off with nothing bound and the colour (0.5, 0.5, 0.5).
void DrawBackground();
// A line every 3 cells over the visible part of the map, light at multiples of 6, dark between;
// untextured, just below the ground. Leaves texturing off. The caller switches depth off.
void DrawGrid();
// The rectangle being dragged (Selecting), outline and, with FillSelection, a blended fill.
void DrawSelectionRect();
// The minimap square: the background image, then the fog image over it. Leaves blending on
// with source alpha, one minus source alpha, texturing off and the colour (1, 1, 1, 0.75).
void DrawMinimap();
// The interface panel image over the window's bottom. Leaves blending and texturing off.
void DrawInterfacePanel();
// The main view's footprint and the units the local player sees, on the minimap. Leaves
// blending off.
void DrawMinimapMarkers();

// Floor and ceil to 32-bit integers for the layers' view bounds: a value beyond the range gives
// the nearest end of it, and NaN gives 0, so a degenerate view draws an empty range.
inline std::int32_t FloorClamped(double v) {
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(std::floor(v));
}
inline std::int32_t CeilClamped(double v) {
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(std::ceil(v));
}
