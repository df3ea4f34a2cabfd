#include "foundation/translation.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/data_folders.h"
#include "platform/core/errors.h"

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
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFOpenError(fileName);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EReadError();
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);

    LanguageStrings.clear();
    std::size_t start = 0;
    while (start < text.size()) {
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
    auto at =
        std::lower_bound(LanguageStrings.begin(), LanguageStrings.end(), prefix, LessIgnoringCase);
    if (at != LanguageStrings.end() && at->compare(0, prefix.size(), prefix) == 0)
        return at->substr(prefix.size());
    throw Exception("String not translated: \"" + key + "\"");
}

std::string TranslateFmt(const std::string& key, std::initializer_list<FormatArg> args) {
    return Format(Translate(key), std::vector<FormatArg>(args));
}

std::string Format(const std::string& format, const std::vector<FormatArg>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (++i >= format.size()) FormatError(format);
        const char type = static_cast<char>(LowerAscii(static_cast<unsigned char>(format[i])));
        if (type == '%') {
            out += '%';
            continue;
        }
        if (next >= args.size()) FormatError(format);
        const FormatArg& arg = args[next++];
        if (type == 's' && std::holds_alternative<std::string>(arg)) {
            out += std::get<std::string>(arg);
        } else if ((type == 'd' || type == 'u') && std::holds_alternative<std::int64_t>(arg)) {
            out += std::to_string(std::get<std::int64_t>(arg));
        } else {
            FormatError(format);
        }
    }
    return out;
}
