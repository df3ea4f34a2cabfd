#pragma once
// HudSpace: the overlay's reference space. 1024 units span the game window's client width, one
// unit is ClientWidth / 1024 pixels on both axes, the origin is the client area's bottom-left
// corner and y grows upwards. No GL here: the input's hit tests use it too.
#include <cstdint>

struct THudPoint {
    double X = 0, Y = 0;
};

// A rectangle of HudSpace: left, bottom, width, height.
struct THudRect {
    double Left, Bottom, Width, Height;
    // Left and bottom edges inside, right and top edges outside.
    constexpr bool Contains(double hx, double hy) const {
        return Left <= hx && hx < Left + Width && Bottom <= hy && hy < Bottom + Height;
    }
};

inline constexpr THudRect MinimapRect{28, 28, 200, 200};
inline constexpr THudRect MiniSceneRect{607, 26, 150, 150};
inline constexpr THudRect InterfacePanelRect{0, 0, 1024, 256};
// The main 3-D view begins this high above the client area's bottom edge.
inline constexpr double MainViewBottom = 180;

// Pixels per HudSpace unit for a client width.
inline double HudScale(int clientWidth) {
    return clientWidth / 1024.0;
}

// A client pixel (origin top-left, y down) in HudSpace, each axis rounded to the nearest integer,
// halves to even. Both axes scale by the client width. A client width of 0 gives no finite
// point: such a result is (INT32_MIN, INT32_MIN), outside every rectangle.
THudPoint PixelToHud(int X, int Y, int clientWidth, int clientHeight);

// The minimap mapping for a map of Width x Height: the longer side fills MinimapRect's 200
// units, the shorter one is centred across it, map y grows downwards.
THudPoint MapToHud(double x, double y, std::int32_t Width, std::int32_t Height);
// The map point under a HudSpace point of the minimap square, not clamped to the map.
void HudToMap(double hx, double hy, std::int32_t Width, std::int32_t Height, double& x, double& y);
