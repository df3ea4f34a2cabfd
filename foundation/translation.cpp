/*
 * Loads a language table into LanguageStrings and formats its texts with placeholders.
 * LoadLanguage keeps the lines sorted and unique ignoring case, so Translate can find "key=" by
 * binary search. Format walks the text and hands each placeholder to ReadPlaceholder. It then
 * converts the chosen argument with Convert and pads the result to the width. Every syntax or
 * argument problem ends in FormatError, which throws.
 */
#include "foundation/translation.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "foundation/data_folders.h"
#include "platform/core/errors.h"
#include "platform/core/read_file.h"
#include "platform/xml/xml_text.h"

std::vector<std::string> LanguageStrings;

namespace {

unsigned char LowerAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// Whole-line order ignoring letter case.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return LowerAscii(static_cast<unsigned char>(x)) <
               LowerAscii(static_cast<unsigned char>(y));
    });
}

void AddSortedUnique(std::vector<std::string>& lines, std::string line) {
    // Keeps the vector sorted by inserting each line at its place; of lines equal ignoring case,
    // the first one loaded wins.
    auto at = std::lower_bound(lines.begin(), lines.end(), line, LessIgnoringCase);
    if (at != lines.end() && !LessIgnoringCase(line, *at)) return;  // equal ignoring case
    lines.insert(at, std::move(line));
}

[[noreturn]] void FormatError(const std::string& format) {
    throw EConvertError("Format '" + format + "' ungültig oder nicht kompatibel mit Argument");
}

}  // namespace

void LoadLanguage(const std::string& code) {
    const std::string fileName = ResolveDataFile("Language\\" + code + ".lang");
    std::string text = ReadWholeFile(fileName, MaxLanguageFileSize);
    // Text after a NUL byte is dropped.
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    // Read as the XML data files are: UTF-8 when it is valid UTF-8, else ISO-8859-1.
    if (!xmltext::IsValidUtf8(text)) text = xmltext::Latin1ToUtf8(text);

    LanguageStrings.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        // CR, LF and CR LF each end a line. Empty lines add one empty entry, and only once, since
        // duplicates are dropped.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        AddSortedUnique(LanguageStrings, text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

std::string Translate(const std::string& key) {
    const std::string prefix = key + "=";
    // lower_bound finds the first line not below "key=" ignoring case. That line is the match only
    // when it begins with "key=" exactly, letter case included.
    auto at =
        std::lower_bound(LanguageStrings.begin(), LanguageStrings.end(), prefix, LessIgnoringCase);
    if (at != LanguageStrings.end() && at->compare(0, prefix.size(), prefix) == 0)
        return at->substr(prefix.size());
    throw Exception("String not translated: \"" + key + "\"");
}

std::string TranslateFmt(const std::string& key, std::initializer_list<FormatArg> args) {
    return Format(Translate(key), std::vector<FormatArg>(args));
}

namespace {

// One placeholder "%[index:][-][width][.precision]type" after its '%'.
struct Placeholder {
    std::optional<std::size_t> index;
    bool left = false;
    std::size_t width = 0;
    std::optional<std::size_t> precision;
    char type = 0;  // lower case
};

// Widths and precisions beyond this are refused: a hostile translation must not make us
// allocate gigabytes of blanks.
constexpr std::size_t kMaxFieldWidth = 4096;

// Reads a decimal number at format[i]; nothing when there is no digit.
std::optional<std::size_t> ReadNumber(const std::string& format, std::size_t& i) {
    // Stopping as soon as the total passes the limit also keeps n from overflowing. Worked:
    // "%5000d" fails at its fourth digit.
    if (i >= format.size() || format[i] < '0' || format[i] > '9') return std::nullopt;
    std::size_t n = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        n = n * 10 + static_cast<std::size_t>(format[i++] - '0');
        if (n > kMaxFieldWidth) FormatError(format);
    }
    return n;
}

Placeholder ReadPlaceholder(const std::string& format, std::size_t& i) {
    Placeholder p;
    std::size_t at = i;
    // An index is read on a copy of the position and kept only if ':' follows; otherwise the same
    // digits are read again as the width. Worked: "%1:-5.2d" gives index 1, left, width 5,
    // precision 2 and type d.
    if (auto n = ReadNumber(format, at); n && at < format.size() && format[at] == ':') {
        p.index = *n;
        i = at + 1;
    }
    if (i < format.size() && format[i] == '-') {
        p.left = true;
        ++i;
    }
    if (auto n = ReadNumber(format, i)) p.width = *n;
    if (i < format.size() && format[i] == '.') {
        ++i;
        // A point with no digits after it means precision 0.
        p.precision = ReadNumber(format, i).value_or(0);
    }
    // A placeholder cut off by the end of the format is an error. i is left on the type letter,
    // which the caller's loop steps past.
    if (i >= format.size()) FormatError(format);
    // Lower-casing lets "%X" act as "%x"; the hex digits are capitals either way.
    p.type = static_cast<char>(LowerAscii(static_cast<unsigned char>(format[i])));
    return p;
}

// Digits of a magnitude, at least `minDigits` of them.
std::string Digits(std::uint64_t value, unsigned base, std::size_t minDigits) {
    std::string digits;
    // The do-while gives "0" for zero. Worked: 255 in base 16 with four digits is "00FF".
    do {
        digits.insert(digits.begin(), "0123456789ABCDEF"[value % base]);
        value /= base;
    } while (value != 0);
    if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), '0');
    return digits;
}

std::string Convert(const std::string& format, const Placeholder& p, const FormatArg& arg) {
    if (p.type == 's') {
        if (!std::holds_alternative<std::string>(arg)) FormatError(format);
        const std::string& text = std::get<std::string>(arg);
        // For text, the precision cuts it to at most that many bytes.
        return p.precision ? text.substr(0, *p.precision) : text;
    }
    if (!std::holds_alternative<std::int64_t>(arg)) FormatError(format);
    // A number is a 64-bit integer: "u" and "x" show its two's complement bits unsigned.
    const std::int64_t value = std::get<std::int64_t>(arg);
    const auto bits = static_cast<std::uint64_t>(value);
    const std::size_t minDigits = p.precision.value_or(0);
    switch (p.type) {
        case 'd':
            // ~bits + 1 is the magnitude as an unsigned value, which also holds for the lowest
            // int64 value, whose magnitude is 2^63. For -1, "u" gives 18446744073709551615 and "x"
            // gives FFFFFFFFFFFFFFFF.
            return value < 0 ? "-" + Digits(~bits + 1, 10, minDigits) : Digits(bits, 10, minDigits);
        case 'u':
            return Digits(bits, 10, minDigits);
        case 'x':
            return Digits(bits, 16, minDigits);
        default:
            // FormatError never returns, so no value is needed after the switch.
            FormatError(format);
    }
}

}  // namespace

std::string Format(const std::string& format, const std::vector<FormatArg>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // A '%' at the very end has no type and fails.
        if (++i >= format.size()) FormatError(format);
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        const Placeholder p = ReadPlaceholder(format, i);
        // An index sets where counting resumes. Worked: with arguments a, b, c, "%1:s %s" gives "b
        // c".
        if (p.index) next = *p.index;
        if (next >= args.size()) FormatError(format);
        std::string field = Convert(format, p, args[next++]);
        // Blanks go before the field, or after it with '-'. Worked: "%-5d" with 42 gives "42"
        // followed by three blanks.
        if (field.size() < p.width)
            field.insert(p.left ? field.size() : 0, p.width - field.size(), ' ');
        out += field;
    }
    return out;
}
