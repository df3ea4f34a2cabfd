#pragma once
// Language-dependent texts looked up by key in "Language\<code>.lang".
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

// The table's lines, sorted ignoring letter case, without lines that compare equal that way.
extern std::vector<std::string> LanguageStrings;

// Replaces the table with the lines of the resolved "Language\" + code + ".lang".
void LoadLanguage(const std::string& code);
// The value of the line "Key=value" or "String not translated: \"Key\"".
std::string Translate(const std::string& key);

// One argument of TranslateFmt: a text for %s, a number for %d.
using FormatArg = std::variant<std::string, std::int64_t>;
// Translate(key) with its printf-style placeholders (%s, %d, %%) filled from args. A placeholder
// without a matching argument raises the format error instead of reading past the arguments.
std::string TranslateFmt(const std::string& key, std::initializer_list<FormatArg> args);
// The formatting step on its own.
std::string Format(const std::string& format, const std::vector<FormatArg>& args);
