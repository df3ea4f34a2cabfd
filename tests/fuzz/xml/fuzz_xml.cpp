// Arbitrary bytes into the document reader, then load-save-load round trips: whatever loads
// must save, what was saved must load to the same tree, and from the first save on the bytes
// must not change. A CR LF in a value is saved as "<br/>" and then reads as that text, so only
// a first save without one must already equal the second.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/xml/xml_document.h"
#include "platform/xml/xml_text.h"

namespace {

// A text as it reads back after a save: line breaks as "<br/>", ISO-8859-1 only.
std::string Saved(const std::string& text) {
    std::string s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            s += "<br/>";
            ++i;
        } else {
            s += text[i];
        }
    }
    return xmltext::Latin1ToUtf8(xmltext::Utf8ToLatin1(s));
}

bool SameTree(const TXMLItem& loaded, const TXMLItem& reread) {
    if (Saved(loaded.Name()) != reread.Name() || Saved(loaded.Text()) != reread.Text())
        return false;
    const TXMLParams& a = loaded.Params();
    const TXMLParams& b = reread.Params();
    if (a.Count() != b.Count() || loaded.Count() != reread.Count()) return false;
    for (int i = 0; i < a.Count(); ++i)
        if (Saved(a.Names(i)) != b.Names(i) || Saved(a.ValueFromIndex(i)) != b.ValueFromIndex(i))
            return false;
    for (int i = 0; i < loaded.Count(); ++i)
        if (!SameTree(loaded.Items(i), reread.Items(i))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TECXMLParser doc;
    try {
        doc.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const EXMLError&) {
        // What was read before the error stays, and must save or be refused cleanly.
    }
    std::string first;
    try {
        first = doc.SaveToBytes("fuzz.cdm");
    } catch (const EXMLError&) {
        return 0;  // e.g. the unnamed root left by a document without any element
    }
    TECXMLParser second;
    second.LoadFromBytes(first, "first save");
    if (!SameTree(doc.Root(), second.Root())) std::abort();
    const bool styleSheetSaved = !xmltext::Trim(doc.StyleSheet()).empty();
    if (second.StyleSheet() != (styleSheetSaved ? Saved(doc.StyleSheet()) : "")) std::abort();
    const std::string again = second.SaveToBytes("fuzz.cdm");
    if (first.find("<br/>") == std::string::npos && again != first) std::abort();

    TECXMLParser third;
    third.LoadFromBytes(again, "second save");
    if (third.SaveToBytes("fuzz.cdm") != again) std::abort();
    return 0;
}
