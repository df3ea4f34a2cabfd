/*
 * Converts between the editor's locale-dependent number texts and doubles, and between view pixels
 * and map units. TryStrToFloat rewrites the text into the C form with a '.' separator and parses
 * that with from_chars, and StrToFloat raises where it gives none. RoundHalfEven pins the rounding
 * mode around nearbyint, and PixelToMap relies on it to send halves to the even neighbour.
 */
#include "editor/editor_numbers.h"

#include <QLocale>
#include <cfenv>
#include <charconv>
#include <cmath>

#include "platform/core/errors.h"

namespace cindrel {

double RoundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which this program never changes from
    // round-to-nearest-even; state it anyway so a stray fesetround cannot skew placement.
    const int saved = std::fegetround();
    // The saved mode is restored after the call, so callers see no change to the floating-point
    // environment.
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(saved);
    return rounded;
}

std::optional<double> TryStrToFloat(const std::string& text, const std::string& decimalSeparator) {
    // Trimming only moves i and end inward, and only spaces count as blanks, not tabs.
    size_t i = 0, end = text.size();
    while (i < end && text[i] == ' ') ++i;
    while (end > i && text[end - 1] == ' ') --end;

    // Rebuild the number in the C form that from_chars reads, validating on the way.
    std::string plain;
    plain.reserve(end - i);
    // A plus sign is dropped rather than copied, because from_chars accepts only a minus.
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') plain += '-';
        ++i;
    }
    int digits = 0;
    bool separatorSeen = false;
    while (i < end) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            plain += c;
            ++digits;
            ++i;
        } else if (!separatorSeen && !decimalSeparator.empty() &&
                   text.compare(i, decimalSeparator.size(), decimalSeparator) == 0) {
            // The separator, which may be several bytes, becomes '.': "1,5" with "," gives "1.5".
            // A second separator stops the loop and then fails the end check.
            plain += '.';
            separatorSeen = true;
            i += decimalSeparator.size();
        } else {
            break;
        }
    }
    // A sign or a separator alone, such as "-" or ",", has no digits and is refused.
    if (digits == 0) return std::nullopt;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        int expDigits = 0;
        while (i < end && text[i] >= '0' && text[i] <= '9') {
            plain += text[i++];
            ++expDigits;
        }
        if (expDigits == 0) return std::nullopt;
    }
    // Anything left over, such as trailing letters or a second separator, makes the whole text
    // invalid.
    if (i != end) return std::nullopt;

    double value = 0;
    const auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // from_chars also reports result_out_of_range, so an exponent too large for a double gives no
    // value.
    if (ec != std::errc() || ptr != plain.data() + plain.size()) return std::nullopt;
    return value;
}

double StrToFloat(const std::string& text, const std::string& decimalSeparator) {
    if (auto value = TryStrToFloat(text, decimalSeparator)) return *value;
    throw EConvertError::InvalidFloat(text);
}

std::string SystemDecimalSeparator() {
    return QLocale::system().decimalPoint().toStdString();
}

int64_t PixelToMap(int pixel) {
    // Dividing by 10.0 keeps the fraction, so rounding decides rather than truncation: pixel 25
    // gives 2, 35 gives 4, and -15 gives -2.
    return static_cast<int64_t>(RoundHalfEven(pixel / 10.0));
}

}  // namespace cindrel
