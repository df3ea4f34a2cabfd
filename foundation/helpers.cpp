/*
 * Parses decimal text strictly, does angle arithmetic through detmath so that every peer gets the
 * same bits, reads key state and adds one word to the state checksum. ParseFloatDef checks the
 * whole syntax itself before it hands the unsigned part to from_chars. It uses LeadingDecade only
 * to tell overflow from underflow. TurnTowards relies on NormalizeAngle to find the shorter signed
 * difference.
 */
#include "foundation/helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/detmath.h"
#include "platform/core/errors.h"
#include "platform/core/keystate.h"

namespace {

constexpr double Pi = 3.141592653589793238462643383279502884;
constexpr double TwoPi = 2.0 * Pi;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Power of ten of the first significant digit of a checked decimal number ("0.05e3" -> 1).
long long LeadingDecade(const std::string& number) {
    const std::size_t e = number.find_first_of("eE");
    const std::string mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string::npos) {
        std::size_t i = e + 1;
        const bool negative = number[i] == '-';
        if (number[i] == '+' || number[i] == '-') ++i;
        // Each exponent digit is capped at 10^9, so a long run of exponent digits cannot overflow
        // the total.
        for (; i < number.size(); ++i)
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    // With no point, the point is taken to sit after the last digit. Worked: "0.05e3" has its
    // point at 1 and its first nonzero digit at 3, so the decade is -(3-1) = -2, and adding the
    // exponent 3 gives 1. A number with only zeros gives 0.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string::npos) return 0;
    const long long decade = first < point ? static_cast<long long>(point - first - 1)
                                           : -static_cast<long long>(first - point);
    return decade + exponent;
}

}  // namespace

long double ParseFloatDef(std::string_view s, long double defaultValue) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);

    // Check the whole syntax first: from_chars alone would accept a prefix, "inf" or hex.
    std::size_t i = 0;
    bool negative = false;
    // The sign is kept apart and applied at the end, since from_chars takes no leading '+'.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t numberStart = i;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    // Digits on both sides of the point count together, so "." or "-" alone gives the default, but
    // ".5" and "5." pass.
    if (digits == 0) return defaultValue;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const std::size_t expStart = i;
        while (i < s.size() && IsDigit(s[i])) ++i;
        if (i == expStart) return defaultValue;
    }
    // Trailing text, as in "1.5x" or "0x10", fails here.
    if (i != s.size()) return defaultValue;

    std::string number(s.substr(numberStart));
    // A digit is put on each bare side of the point, so ".5" becomes "0.5" and "5.e3" becomes
    // "5.0e3".
    if (number.front() == '.') number.insert(number.begin(), '0');
    if (auto e = number.find_first_of("eE"); e != std::string::npos && number[e - 1] == '.')
        number.insert(e, "0");
    long double value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (end != number.data() + number.size()) return defaultValue;
    if (ec == std::errc::result_out_of_range) {
        // Underflow gives zero, as a plain conversion would. Out of range happens only
        // thousands of decades away from 1, so the leading digit's decade tells the two apart.
        if (LeadingDecade(number) > 0) return defaultValue;
        value = 0.0L;
    } else if (ec != std::errc()) {
        return defaultValue;
    }
    // Every caller keeps the value as a double: one beyond a double's range is no number.
    if (std::isinf(static_cast<double>(value))) return defaultValue;
    return negative ? -value : value;
}

double AngleTo(double x1, double y1, double x2, double y2) {
    const double dy = y2 - y1;
    const double dx = x2 - x1;
    // Coincident points have no direction; they give 0 without reaching atan2.
    if (dx == 0 && dy == 0) return 0;
    return detmath::atan2(dy, dx);
}

double NormalizeAngle(double a) {
    // Only the fraction of a whole turn is kept, then moved into (-pi, pi]. Worked: a = -1 gives a
    // fraction of -0.159, so b = -1; adding 2pi gives 5.283, which is above pi, so subtracting 2pi
    // gives -1 again.
    const double turns = a * (1.0 / TwoPi);
    double b = (turns - std::trunc(turns)) * TwoPi;
    if (b < 0) b = b + TwoPi;
    if (b > Pi) b = b - TwoPi;
    return b;
}

double PolarX(double angle, double radius) {
    return detmath::cos(angle) * radius;
}
double PolarY(double angle, double radius) {
    return detmath::sin(angle) * radius;
}

double TurnTowards(double current, double target, double maxStep) {
    // d is the signed shorter way round. Worked: current 3.0, target -3.0, step 0.1: -6.0
    // normalises to about 0.283, so the result is 3.1, turning through pi rather than back through
    // 0.
    const double d = NormalizeAngle(target - current);
    if (std::fabs(d) > maxStep) return d >= 0 ? current + maxStep : current - maxStep;
    return target;
}

bool IsKeyDown(int key, bool synchronous) {
    // Only the high bit of the synchronous state means down.
    if (synchronous) return (keystate::SyncState(key) & 0x80) != 0;
    return keystate::AsyncState(key) != 0;
}

void HashAdd(std::uint32_t& hash, const void* value, int size, std::uint32_t key) {
    if (size % 4 != 0) throw Exception("HashError");
    unsigned char b[4];
    // The bytes are copied and joined little-endian by hand, so the word is the same on any host
    // byte order and value needs no alignment; only the first four bytes count, whatever size is.
    std::memcpy(b, value, 4);
    const std::uint32_t word = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                               std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    hash += word ^ key;
}
