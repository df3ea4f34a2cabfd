#pragma once
// Number texts as the editor reads and writes them.
#include <cstdint>
#include <optional>
#include <string>

namespace cindrel {

// Nearest integer, a half going to the even neighbour (2.5 gives 2, 1.5 gives 2).
double RoundHalfEven(double value);

// Reads a decimal number written with the given decimal separator: optional blanks, sign,
// digits with at most one separator, an optional exponent. Raises the class library's
// "'%s' ist kein gültiger Gleitkommawert" for anything else, the empty text included.
double StrToFloat(const std::string& text, const std::string& decimalSeparator);

// The same without raising: empty when the text is not such a number.
std::optional<double> TryStrToFloat(const std::string& text, const std::string& decimalSeparator);

// The user's decimal separator (Qt's system locale), read once at start like the class library.
std::string SystemDecimalSeparator();

// Map units for a view pixel coordinate: pixel / 10, rounded half to even.
int64_t PixelToMap(int pixel);

}  // namespace cindrel
