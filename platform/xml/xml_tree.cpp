/*
 * Compares names without regard to letter case, and holds the attribute lists and element trees of
 * a document and the parser's move operations. TXMLParams keeps name and raw value pairs in file
 * form, with quotes and entities; ValueFromIndex and Values decode through xmltext::ReadValue, and
 * SetValue encodes the other way, so a value that is set reads back unchanged. Every lookup by
 * name goes through IndexOfName and SameText and takes the first match. TXMLItem owns its children
 * through unique pointers and passes itself to each child it creates.
 */
#include <cstdint>

#include "platform/xml/xml_document.h"
#include "platform/xml/xml_text.h"

namespace {

// The byte at S[i] with letter case folded: ASCII capitals, and the Latin-1 capitals U+00C0 to
// U+00DE but U+00D7, whose UTF-8 forms are C3 80 to C3 9E, like their small letters 0x20 above.
unsigned char FoldAt(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
    // The check on the byte before keeps continuation bytes of other leads unchanged, as in C4 80;
    // "É" (C3 89) folds to C3 A9, "é".
    if (c >= 0x80 && c <= 0x9E && c != 0x97 && i > 0 &&
        static_cast<unsigned char>(s[i - 1]) == 0xC3)
        return static_cast<unsigned char>(c + 0x20);
    return c;
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
    // Folding never changes a byte count, so different lengths can never match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAt(a, i) != FoldAt(b, i)) return false;
    return true;
}

std::string LowerCase(std::string_view s) {
    std::string out(s.size(), '\0');
    // The result has S's byte length; letters beyond Latin-1 keep their case.
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<char>(FoldAt(s, i));
    return out;
}

// --- TXMLParams

const std::string& TXMLParams::Names(int index) const {
    // An index outside 0 to Count()-1 throws ERangeError instead of reading past the list.
    if (index < 0 || index >= Count()) throw ERangeError();
    return lines_[static_cast<std::size_t>(index)].first;
}

const std::string& TXMLParams::RawValueFromIndex(int index) const {
    if (index < 0 || index >= Count()) throw ERangeError();
    return lines_[static_cast<std::size_t>(index)].second;
}

std::string TXMLParams::ValueFromIndex(int index) const {
    return xmltext::ReadValue(RawValueFromIndex(index));
}

int TXMLParams::IndexOfName(std::string_view name) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (SameText(lines_[i].first, name)) return static_cast<int>(i);
    return -1;
}

std::string TXMLParams::Values(std::string_view name) const {
    const int i = IndexOfName(name);
    // A missing name gives the empty string, the same as an empty value.
    return i < 0 ? std::string() : ValueFromIndex(i);
}

std::string TXMLParams::RawValues(std::string_view name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : lines_[static_cast<std::size_t>(i)].second;
}

void TXMLParams::Put(std::string_view name, std::string raw) {
    const int i = IndexOfName(name);
    if (i >= 0) {
        // A replaced entry keeps its position but takes the new name's spelling of its case.
        lines_[static_cast<std::size_t>(i)] = {std::string(name), std::move(raw)};
    } else {
        lines_.emplace_back(std::string(name), std::move(raw));
    }
}

void TXMLParams::SetValue(std::string_view name, std::string_view value) {
    // An empty value removes the attribute, so it cannot be stored empty this way.
    if (value.empty()) {
        if (const int i = IndexOfName(name); i >= 0) Delete(i);
        return;
    }
    // Held as the file would hold it, so that reading gives Value back even when it starts or
    // ends with a quotation mark or holds an entity's text.
    Put(name, '"' + xmltext::EscapeEntities(value) + '"');
}

void TXMLParams::SetRawValue(std::string_view name, std::string_view raw) {
    if (raw.empty()) {
        if (const int i = IndexOfName(name); i >= 0) Delete(i);
        return;
    }
    // Stored unchanged: the caller supplies quotes and entities.
    Put(name, std::string(raw));
}

void TXMLParams::Add(std::string_view name, std::string_view raw) {
    // No check for an existing name: this can add a second entry for the same name.
    lines_.emplace_back(std::string(name), std::string(raw));
}

void TXMLParams::Delete(int index) {
    if (index < 0 || index >= Count()) throw ERangeError();
    lines_.erase(lines_.begin() + index);
}

std::string TXMLParams::Text() const {
    std::string out;
    // One "name=raw" line per attribute, each ended by CR LF, with raw values in their quoted
    // form.
    for (const auto& [name, raw] : lines_) {
        out += name;
        out += '=';
        out += raw;
        out += "\r\n";
    }
    return out;
}

// --- TXMLItem

TXMLItem& TXMLItem::Items(int index) {
    if (index < 0 || index >= Count()) throw ERangeError();
    return *items_[static_cast<std::size_t>(index)];
}

const TXMLItem& TXMLItem::Items(int index) const {
    if (index < 0 || index >= Count()) throw ERangeError();
    return *items_[static_cast<std::size_t>(index)];
}

TXMLItem& TXMLItem::ItemNamed(std::string_view name) {
    for (auto& item : items_)
        if (SameText(item->name_, name)) return *item;
    // With no child of that name, one is appended and returned, so the call always yields an
    // element.
    return New(std::string(name));
}

TXMLItem& TXMLItem::New(std::string name) {
    // References to children stay valid as items_ grows, because each child lives in its own
    // allocation.
    items_.push_back(std::make_unique<TXMLItem>(std::move(name), this));
    return *items_.back();
}

// --- TECXMLParser

TECXMLParser::TECXMLParser() : root_(std::make_unique<TXMLItem>()) {}

TECXMLParser::TECXMLParser(TECXMLParser&& other)
    : root_(std::exchange(other.root_, std::make_unique<TXMLItem>())),
      styleSheet_(std::move(other.styleSheet_)) {
    // Cleared so that the source is left with no stylesheet.
    other.styleSheet_.clear();
}

TECXMLParser& TECXMLParser::operator=(TECXMLParser&& other) {
    if (this != &other) {
        // The fresh root is made first, so if its allocation throws, neither parser has been
        // changed.
        auto fresh = std::make_unique<TXMLItem>();
        root_ = std::exchange(other.root_, std::move(fresh));
        styleSheet_ = std::move(other.styleSheet_);
        other.styleSheet_.clear();
    }
    return *this;
}
