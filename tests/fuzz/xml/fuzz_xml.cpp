// Arbitrary bytes into the document reader, then load-save-load round trips: whatever loads
// must save, what was saved must load, and from the first save on the bytes must not change.
// A CR LF in a value is saved as "<br/>" and then reads as that text, so only a first save
// without one must already equal the second.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/xml/xml_document.h"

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
    const std::string again = second.SaveToBytes("fuzz.cdm");
    if (first.find("<br/>") == std::string::npos && again != first) std::abort();

    TECXMLParser third;
    third.LoadFromBytes(again, "second save");
    if (third.SaveToBytes("fuzz.cdm") != again) std::abort();
    return 0;
}
