#pragma once
// Language-dependent texts looked up by key in "Language\<code>.lang".
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

// The table's lines, sorted ignoring letter case, without lines that compare equal that way.
extern std::vector<std::string> LanguageStrings;

// A translation table is a few kilobytes of lines; a larger file is no table.
inline constexpr std::uint64_t MaxLanguageFileSize = std::uint64_t{4} << 20;

// Replaces the table with the lines of the resolved "Language\" + code + ".lang", read as UTF-8
// when it is valid UTF-8 and as ISO-8859-1 otherwise; the table holds UTF-8.
void LoadLanguage(const std::string& code);
// The value of the line "Key=value" or "String not translated: \"Key\"".
std::string Translate(const std::string& key);

// One argument of TranslateFmt: a text for %s, a 64-bit integer for %d, %u and %x.
using FormatArg = std::variant<std::string, std::int64_t>;
// Translate(key) with its placeholders filled from args, in the class library's syntax
// "%[index:][-][width][.precision]type" with the types s, d, u, x (hex in capitals), and "%%".
// The index picks the argument and the next ones follow it; "-" pads on the right; the
// precision is the least number of digits, or the most characters of a text. Any other
// placeholder, an argument of another kind, or one beyond the arguments raises the format
// error "Format '...' ungültig oder nicht kompatibel mit Argument".
std::string TranslateFmt(const std::string& key, std::initializer_list<FormatArg> args);
// The formatting step on its own.
std::string Format(const std::string& format, const std::vector<FormatArg>& args);
