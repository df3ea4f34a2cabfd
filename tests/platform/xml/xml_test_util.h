#pragma once
#include <string>

#include "platform/xml/xml_document.h"

// A document parsed from bytes; the root element of the document.
inline TECXMLParser Parse(const std::string& bytes) {
    TECXMLParser doc;
    doc.LoadFromBytes(bytes);
    return doc;
}
