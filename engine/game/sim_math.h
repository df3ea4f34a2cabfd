#pragma once
// Small numeric helpers of the simulation.
#include <cmath>
#include <cstdint>

#include "platform/core/errors.h"

// Floor of V as a 32-bit integer; the range error when V is not a number or out of range.
inline std::int32_t FloorToInt32(double v) {
    const double f = std::floor(v);
    if (!(f >= -2147483648.0 && f <= 2147483647.0)) throw ERangeError();
    return static_cast<std::int32_t>(f);
}

// Ceil of V as a 32-bit integer; the range error when V is not a number or out of range.
inline std::int32_t CeilToInt32(double v) {
    const double f = std::ceil(v);
    if (!(f >= -2147483648.0 && f <= 2147483647.0)) throw ERangeError();
    return static_cast<std::int32_t>(f);
}

// Floor of V saturated to the 32-bit range, a NaN giving the lowest value: for the bounds of an
// area query, where any out-of-map value is clamped afterwards.
inline std::int32_t FloorSaturated(double v) {
    const double f = std::floor(v);
    if (!(f >= -2147483648.0)) return INT32_MIN;
    if (f > 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(f);
}
