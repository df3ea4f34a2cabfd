#pragma once
// XML documents as item trees, read and written by the rules both programs rely on.
//
// Reading (LoadFromFile, LoadFromBytes):
// - The first element is the root. Comments, declarations and everything after the root are
//   dropped; an "xml-stylesheet" declaration (any letter case) sets StyleSheet to its href.
// - Attributes become Name=Value lines in file order. A value is held as in the file, with its
//   quotation marks ("5" for X="5"); TXMLParams::Values reads it: one leading and one trailing
//   double quotation mark are dropped when the held value is longer than two characters, then
//   "&lt;", "&gt;", "&quot;", "&amp;" are decoded in this order. So X="" reads as two quotation
//   marks, and "<br/>" or "&#65;" stay as written.
// - Element text is the element's own character data: trimmed, CR LF / LF CR pairs removed,
//   runs of blanks folded to one, then decoded like attribute values.
// - Text on disk is ISO-8859-1 unless the file says UTF-8 (byte-order mark or declaration);
//   a file with neither is taken as UTF-8 when it is valid UTF-8. Internal strings are UTF-8.
//
// Writing (SaveToFile, SaveToBytes): the declaration, the stylesheet line when one is held and
// the file is not ".xsl", then the tree indented by two blanks per level from the root's two,
// CR LF line ends, ISO-8859-1 bytes ('?' for characters beyond it). Values and text are escaped
// "&" first, then "<", ">", '"', and a CR LF pair becomes "<br/>" (which an attribute value then
// reads back as that text, and element text as an empty child element "br").
//
// Bad input raises EXMLError (or EFOpenError for a file that cannot be opened). After a parse
// error the tree holds what was read before the error; a file that cannot be read at all leaves
// the document unchanged.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/errors.h"

// A malformed, binary, oversized or too deeply nested document, or a tree that cannot be written.
class EXMLError : public Exception {
public:
    using Exception::Exception;
};

// Letter case is ignored for ASCII and the Latin-1 letters.
bool SameText(std::string_view a, std::string_view b);
// ASCII and Latin-1 capitals turned to small letters.
std::string LowerCase(std::string_view s);

// An element's attributes: Name=Value lines in file order, names looked up ignoring case.
class TXMLParams {
public:
    int Count() const { return static_cast<int>(lines_.size()); }
    // Range error outside 0..Count-1.
    const std::string& Names(int index) const;
    const std::string& RawValueFromIndex(int index) const;
    std::string ValueFromIndex(int index) const;  // read by the rules above

    // Index of the first line whose name matches ignoring case, or -1.
    int IndexOfName(std::string_view name) const;
    // The first matching line's value, read by the rules above; empty when absent.
    std::string Values(std::string_view name) const;
    // The first matching line's value as held (with the file's quotation marks); empty when absent.
    std::string RawValues(std::string_view name) const;

    // Replaces the first matching line (name spelling included) where it stands, or appends
    // one; an empty value removes the line. Values(name) then reads back exactly Value.
    void SetValue(std::string_view name, std::string_view value);
    // The same, but holds Raw as it is (as if written so in the file, without decoding).
    void SetRawValue(std::string_view name, std::string_view raw);
    // Appends a line with Raw held as it is, even when the name is there already (files may
    // repeat a name; lookups then find the first).
    void Add(std::string_view name, std::string_view raw);
    void Delete(int index);
    void Clear() { lines_.clear(); }
    // Room for Count lines, so that adding them allocates once.
    void Reserve(int count) { lines_.reserve(static_cast<std::size_t>(count > 0 ? count : 0)); }

    // "Name=Value" lines as held, each ended by CR LF.
    std::string Text() const;

private:
    void Put(std::string_view name, std::string raw);
    std::vector<std::pair<std::string, std::string>> lines_;  // name, held value
};

// One element: a name, attributes, text and child elements in document order.
class TXMLItem {
public:
    explicit TXMLItem(std::string name = {}, TXMLItem* parent = nullptr)
        : name_(std::move(name)), parent_(parent) {}
    TXMLItem(const TXMLItem&) = delete;
    TXMLItem& operator=(const TXMLItem&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // The element text as read (or as set), without markup.
    const std::string& Text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

    TXMLParams& Params() { return params_; }
    const TXMLParams& Params() const { return params_; }

    // Child elements. Items raises the range error outside 0..Count-1.
    int Count() const { return static_cast<int>(items_.size()); }
    TXMLItem& Items(int index);
    const TXMLItem& Items(int index) const;
    TXMLItem* Parent() const { return parent_; }

    // The first child whose name matches ignoring case. When there is none, a new empty child of
    // that name is appended and returned; it belongs to the tree and is saved with it.
    TXMLItem& ItemNamed(std::string_view name);
    // A new empty child appended after the existing ones.
    TXMLItem& New(std::string name = {});

    // Children for range-for. Children stay at their addresses when others are appended, but an
    // append during the loop (ItemNamed, New) invalidates the range: loop by index then.
    template <typename Item, typename Iter>
    class Range {
    public:
        class iterator {
        public:
            using value_type = Item;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            explicit iterator(Iter it) : it_(it) {}
            Item& operator*() const { return **it_; }
            Item* operator->() const { return it_->get(); }
            iterator& operator++() { return ++it_, *this; }
            iterator operator++(int) { return iterator(it_++); }
            bool operator==(const iterator&) const = default;

        private:
            Iter it_{};
        };
        Range(Iter first, Iter last) : first_(first), last_(last) {}
        iterator begin() const { return iterator(first_); }
        iterator end() const { return iterator(last_); }

    private:
        Iter first_, last_;
    };
    using ItemList = std::vector<std::unique_ptr<TXMLItem>>;
    Range<TXMLItem, ItemList::iterator> Children() { return {items_.begin(), items_.end()}; }
    Range<const TXMLItem, ItemList::const_iterator> Children() const {
        return {items_.begin(), items_.end()};
    }

private:
    std::string name_;
    std::string text_;
    TXMLParams params_;
    ItemList items_;
    TXMLItem* parent_;
};

// An XML document: one root element and the stylesheet reference.
class TECXMLParser {
public:
    // Files larger than this are refused unread: data files are a few kilobytes, and the tree of
    // an 8 MiB file of empty elements already takes about 450 MB.
    static constexpr std::size_t MaxFileSize = 8u << 20;
    // Elements nested deeper than this (the root is level 1) are refused.
    static constexpr int MaxDepth = 256;

    // Starts with an unnamed, empty root and no stylesheet reference.
    TECXMLParser();
    // Moving leaves the source with an unnamed, empty root.
    TECXMLParser(TECXMLParser&& other);
    TECXMLParser& operator=(TECXMLParser&& other);

    TXMLItem& Root() { return *root_; }
    const TXMLItem& Root() const { return *root_; }
    // Kept across loads of files that declare none.
    const std::string& StyleSheet() const { return styleSheet_; }
    void SetStyleSheet(std::string reference) { styleSheet_ = std::move(reference); }

    // Replaces the tree by the parsed file. "Datei %s kann nicht geöffnet werden" when the file
    // cannot be opened or is no regular file; EXMLError when it is larger than MaxFileSize or
    // not a well-formed document.
    void LoadFromFile(const std::string& fileName);
    // The same for bytes in memory; SourceName only names the source in error messages.
    void LoadFromBytes(std::string_view bytes, const std::string& sourceName = {});

    // Writes the document file anew: "Datei %s kann nicht erstellt werden" when that fails.
    void SaveToFile(const std::string& fileName) const;
    // The bytes SaveToFile(FileName) writes; FileName only decides the stylesheet line.
    std::string SaveToBytes(std::string_view fileName = {}) const;

private:
    std::unique_ptr<TXMLItem> root_;
    std::string styleSheet_;
};
