#include "engine/render/hud_space.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Round half to even; a value that is not finite or out of the 32-bit range gives INT32_MIN.
double RoundHud(double v) {
    if (!(v >= -2147483648.0 && v < 2147483648.0)) return INT32_MIN;
    return std::nearbyint(v);  // the default rounding mode: nearest, ties to even
}

}  // namespace

THudPoint PixelToHud(int X, int Y, int clientWidth, int clientHeight) {
    const double w = clientWidth;
    const double hx = X / w * 1024;
    const double hy = (static_cast<double>(clientHeight) - Y) / w * 1024;
    const double rx = RoundHud(hx), ry = RoundHud(hy);
    if (rx == INT32_MIN || ry == INT32_MIN) return {INT32_MIN, INT32_MIN};
    return {rx, ry};
}

THudPoint MapToHud(double x, double y, std::int32_t Width, std::int32_t Height) {
    const double m = std::max(Width, Height);
    const double s = 200 / m;
    const double dx = std::max(0.0, static_cast<double>(Height) - Width) / 2.0;
    const double dy = std::max(0.0, static_cast<double>(Width) - Height) / 2.0;
    return {28 + (x + dx) * s, 228 - (y + dy) * s};
}

void HudToMap(double hx, double hy, std::int32_t Width, std::int32_t Height, double& x, double& y) {
    // The input's form of the inverse: M x u and M x (1 - v) with u, v the shares of the square.
    const double u = (hx - 28) / 200;
    const double v = (hy - 28) / 200;
    const double m = std::max(Width, Height);
    x = m * u - std::max(0.0, static_cast<double>(Height) - Width) * 0.5;
    y = m * (1 - v) - std::max(0.0, static_cast<double>(Width) - Height) * 0.5;
}
