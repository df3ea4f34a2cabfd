#pragma once
// Number, angle and key helpers, and the single step of the state checksum.
#include <cstdint>
#include <string_view>

// S as a decimal number ("." as separator, optional sign and exponent, blanks around), or Default.
// A value beyond the range of a double ("1e999") gives Default; one too small for it gives 0.
long double ParseFloatDef(std::string_view s, long double defaultValue);

// Direction from point 1 to point 2 in radians, 0 along +X, growing towards +Y; 0 for one point.
double AngleTo(double x1, double y1, double x2, double y2);
// A in (-pi, pi].
double NormalizeAngle(double a);
double PolarX(double angle, double radius);
double PolarY(double angle, double radius);
// Current turned towards Target by at most MaxStep along the shorter way (not normalised).
double TurnTowards(double current, double target, double maxStep);

// Synchronous: down in the processed key events. Otherwise down now or pressed since last asked.
bool IsKeyDown(int key, bool synchronous);

// Hash += (first 4 bytes of Value, little-endian) XOR Key, modulo 2^32. "HashError" when Size is
// not a multiple of 4.
void HashAdd(std::uint32_t& hash, const void* value, int size, std::uint32_t key);
