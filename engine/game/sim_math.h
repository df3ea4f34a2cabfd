#pragma once
// Small numeric helpers of the simulation. Floor and ceil by truncation: exact for every value
// in the 32-bit range, and without the library call that the baseline instruction set needs.
#include <cstdint>

#include "platform/core/errors.h"

namespace simdetail {

// V lies in the open range (-2^31 - 1, 2^31): truncation toward zero is exact.
inline std::int64_t FloorInRange(double v) {
    const auto t = static_cast<std::int64_t>(v);
    return static_cast<double>(t) > v ? t - 1 : t;
}

inline std::int64_t CeilInRange(double v) {
    const auto t = static_cast<std::int64_t>(v);
    return static_cast<double>(t) < v ? t + 1 : t;
}

}  // namespace simdetail

// Floor of V as a 32-bit integer; the range error when V is not a number or out of range.
inline std::int32_t FloorToInt32(double v) {
    if (!(v >= -2147483648.0 && v < 2147483648.0)) throw ERangeError();
    return static_cast<std::int32_t>(simdetail::FloorInRange(v));
}

// Ceil of V as a 32-bit integer; the range error when V is not a number or out of range.
inline std::int32_t CeilToInt32(double v) {
    if (!(v > -2147483649.0 && v <= 2147483647.0)) throw ERangeError();
    return static_cast<std::int32_t>(simdetail::CeilInRange(v));
}

// Floor of V saturated to the 32-bit range, a NaN giving the lowest value: for the bounds of an
// area query, where any out-of-map value is clamped afterwards.
inline std::int32_t FloorSaturated(double v) {
    if (!(v >= -2147483648.0)) return INT32_MIN;
    if (v >= 2147483648.0) return INT32_MAX;
    return static_cast<std::int32_t>(simdetail::FloorInRange(v));
}
