#pragma once
// Sine, cosine and two-argument arc tangent made of IEEE basic operations only, so that every
// peer computes bit-identical results whatever C library or compiler built it.
namespace detmath {

double sin(double x);
double cos(double x);
// atan2(y, x) with the C library's conventions for signs, zeros and infinities.
double atan2(double y, double x);

}  // namespace detmath
