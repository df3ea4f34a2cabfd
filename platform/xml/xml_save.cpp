// Writing documents in the byte format both programs read back.
#include <fstream>

#include "platform/xml/xml_document.h"
#include "platform/xml/xml_text.h"

namespace {

bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A name that would not read back as the same name fails the save rather than the next load.
// Checked in the bytes written: a character beyond ISO-8859-1 would become '?', no name char.
void CheckName(const std::string& name, const char* what) {
    const std::string bytes = xmltext::Utf8ToLatin1(name);
    bool ok = !bytes.empty() && IsNameStart(static_cast<unsigned char>(bytes.front()));
    for (const char c : bytes) ok = ok && IsNameChar(static_cast<unsigned char>(c));
    if (!ok) throw EXMLError(std::string("Ungültiger ") + what + " \"" + name + "\"");
}

// A value or text that ISO-8859-1 cannot hold would be written with '?' in its place: the save
// is refused instead, naming the value, before any file is touched.
void CheckLatin1(const std::string& value, const std::string& where) {
    if (!xmltext::FitsLatin1(value))
        throw EXMLError("Der Wert \"" + value + "\" " + where +
                        " enthält Zeichen außerhalb von ISO-8859-1 und kann nicht gespeichert "
                        "werden");
}

void WriteItem(std::string& out, const TXMLItem& item, std::size_t indent, int depth) {
    if (depth > TECXMLParser::MaxDepth)
        throw EXMLError("Elemente tiefer als " + std::to_string(TECXMLParser::MaxDepth) +
                        " Ebenen verschachtelt");
    CheckName(item.Name(), "Elementname");
    out.append(indent, ' ');
    out += '<';
    out += item.Name();
    const TXMLParams& params = item.Params();
    for (int i = 0; i < params.Count(); ++i) {
        CheckName(params.Names(i), "Attributname");
        CheckLatin1(params.ValueFromIndex(i),
                    "des Attributs " + params.Names(i) + " von <" + item.Name() + ">");
        out += ' ';
        out += params.Names(i);
        out += "=\"";
        out += xmltext::EscapeForSave(params.ValueFromIndex(i));
        out += '"';
    }
    const bool hasText = !xmltext::Trim(item.Text()).empty();
    if (hasText) CheckLatin1(item.Text(), "im Text von <" + item.Name() + ">");
    if (item.Count() == 0 && !hasText) {
        out += "/>\r\n";
        return;
    }
    out += ">\r\n";
    if (hasText) {
        out.append(indent + 2, ' ');
        out += xmltext::EscapeForSave(item.Text());
        out += "\r\n";
    }
    for (const TXMLItem& child : item.Children()) WriteItem(out, child, indent + 2, depth + 1);
    out.append(indent, ' ');
    out += "</";
    out += item.Name();
    out += ">\r\n";
}

// From the last '.' of the last path component, or empty.
std::string_view Extension(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return fileName.substr(dot);
}

}  // namespace

std::string TECXMLParser::SaveToBytes(std::string_view fileName) const {
    std::string out = "<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>\r\n";
    if (!xmltext::Trim(styleSheet_).empty() && !SameText(Extension(fileName), ".xsl")) {
        CheckLatin1(styleSheet_, "des Stylesheet-Verweises");
        out += "<?xml-stylesheet type=\"text/xsl\" href=\"";
        out += xmltext::EscapeForSave(styleSheet_);
        out += "\"?>\r\n";
    }
    WriteItem(out, *root_, 2, 1);
    return xmltext::Utf8ToLatin1(out);
}

void TECXMLParser::SaveToFile(const std::string& fileName) const {
    // Built first: a tree that cannot be written leaves an existing file untouched.
    const std::string bytes = SaveToBytes(fileName);
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw EFCreateError(fileName);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw EWriteError();
}
