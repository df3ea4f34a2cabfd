#include "editor/property_values.h"

#include <QObject>
#include <algorithm>

namespace cindrel {
namespace {

constexpr size_t kMaxLastEntry = 10000;

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first `count` characters: the catalogue's text is 8-bit on disk, one byte a character, so
// a UTF-8 sequence counts once.
std::string Head(const std::string& s, size_t count) {
    size_t end = 0;
    for (; end < s.size(); ++end) {
        if (IsContinuation(s[end])) continue;
        if (count == 0) break;
        --count;
    }
    return s.substr(0, end);
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::vector<std::string> ParseValues(std::string s) {
    std::vector<std::string> entries;
    for (size_t comma; (comma = s.find(',')) != std::string::npos;) {
        // The entry is what lies between the first '=' and the first comma; a '=' behind the
        // comma (or none at all) makes it start at the front.
        const size_t eq = s.find('=');
        const size_t start = eq == std::string::npos ? 0 : eq + 1;
        entries.push_back(start < comma ? s.substr(start, comma - start) : std::string());
        // The comma and the one character after it, whole even when it is an umlaut.
        size_t next = comma + 2;
        while (next < s.size() && IsContinuation(s[next])) ++next;
        s.erase(0, std::min(s.size(), next));
    }
    const size_t eq = s.find('=');
    entries.push_back(Head(eq == std::string::npos ? s : s.substr(eq + 1), kMaxLastEntry));
    return entries;
}

bool IsValidComponentName(const std::string& name) {
    if (name.empty()) return false;
    auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (!letter(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

bool SameComponentName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

void SetComponentName(QObject& component, const QObject& owner, const std::string& name) {
    if (!IsValidComponentName(name))
        throw EComponentError("''" + name + "'' ist kein gültiger Komponentenname");
    for (const QObject* other : owner.children()) {
        if (other != &component && SameComponentName(other->objectName().toStdString(), name))
            throw EComponentError("Eine Komponente mit der Bezeichnung " + name +
                                  " existiert bereits");
    }
    component.setObjectName(QString::fromStdString(name));
}

}  // namespace cindrel
