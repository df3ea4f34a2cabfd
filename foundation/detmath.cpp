// Placeholder until the IEEE-only implementation lands.
#include "foundation/detmath.h"

#include <cmath>

namespace detmath {
double sin(double x) { return std::sin(x); }
double cos(double x) { return std::cos(x); }
double atan2(double y, double x) { return std::atan2(y, x); }
}  // namespace detmath
