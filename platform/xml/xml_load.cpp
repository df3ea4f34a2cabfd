// Reading documents: pugixml tokenizes, with its own decoding switched off; our rules build the
// tree from the raw text it hands back.
#include <algorithm>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "platform/core/read_file.h"
#include "platform/xml/xml_document.h"
#include "platform/xml/xml_text.h"

namespace {

// Raw values and text, no end-of-line or whitespace conversion, no entity decoding; keep what
// lies between tags even when it is blank, CDATA, and processing instructions (stylesheets).
constexpr unsigned ParseFlags = pugi::parse_pi | pugi::parse_cdata | pugi::parse_ws_pcdata;

const char* Describe(pugi::xml_parse_status status) {
    switch (status) {
        case pugi::status_out_of_memory:
            return "Zu wenig Arbeitsspeicher";
        case pugi::status_unrecognized_tag:
            return "Unbekannte Auszeichnung";
        case pugi::status_bad_pi:
            return "Fehlerhafte Deklaration";
        case pugi::status_bad_comment:
            return "Fehlerhafter Kommentar";
        case pugi::status_bad_cdata:
            return "Fehlerhafter CDATA-Abschnitt";
        case pugi::status_bad_doctype:
            return "Fehlerhafte Dokumenttyp-Deklaration";
        case pugi::status_bad_pcdata:
            return "Fehlerhafter Text";
        case pugi::status_bad_start_element:
            return "Fehlerhaftes Start-Tag";
        case pugi::status_bad_attribute:
            return "Fehlerhaftes Attribut";
        case pugi::status_bad_end_element:
            return "Fehlerhaftes End-Tag";
        case pugi::status_end_element_mismatch:
            return "End-Tag fehlt oder passt nicht zum Start-Tag";
        case pugi::status_no_document_element:
            return "Kein Wurzelelement";
        default:
            return "Fehlerhaftes XML";
    }
}

std::string Where(const std::string& source) {
    return source.empty() ? "XML-Fehler" : "XML-Fehler in " + source;
}

std::string LineOf(std::string_view text, std::ptrdiff_t offset) {
    const auto end = static_cast<std::size_t>(
        std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size())));
    return std::to_string(
        std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n') + 1);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The value of pseudo-attribute Wanted in the text of a declaration, as written; empty if absent.
std::string PseudoAttribute(std::string_view s, std::string_view wanted) {
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsSpace(s[i])) ++i;
        const std::size_t nameStart = i;
        while (i < s.size() && !IsSpace(s[i]) && s[i] != '=') ++i;
        const std::string_view name = s.substr(nameStart, i - nameStart);
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (i >= s.size() || s[i] != '=') return {};
        ++i;
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return {};
        const char quote = s[i++];
        const std::size_t end = s.find(quote, i);
        if (end == std::string_view::npos) return {};
        if (SameText(name, wanted)) return std::string(s.substr(i, end - i));
        i = end + 1;
    }
    return {};
}

// The encoding named by an XML declaration at the very start, lower-cased; empty when none.
std::string DeclaredEncoding(std::string_view s) {
    if (!s.starts_with("<?xml") || s.size() < 6 || !IsSpace(s[5])) return {};
    const std::size_t end = s.find("?>");
    if (end == std::string_view::npos) return {};
    return LowerCase(PseudoAttribute(s.substr(5, end - 5), "encoding"));
}

// The bytes as UTF-8. Our writer declares ISO-8859-1; UTF-8 is taken when the file says so, or
// says nothing and is valid UTF-8.
std::string ToUtf8(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return xmltext::SanitizeUtf8(bytes.substr(3));
    const std::string encoding = DeclaredEncoding(bytes);
    if (encoding == "utf-8" || encoding == "utf8") return xmltext::SanitizeUtf8(bytes);
    if (encoding.empty() && xmltext::IsValidUtf8(bytes)) return std::string(bytes);
    return xmltext::Latin1ToUtf8(bytes);
}

class TreeBuilder {
public:
    bool styleSheetSeen = false;
    std::string styleSheet;
    bool tooDeep = false;
    std::ptrdiff_t tooDeepAt = 0;  // offset of the first element beyond MaxDepth

    void Instruction(pugi::xml_node node) {
        if (!SameText(node.name(), "xml-stylesheet")) return;
        styleSheetSeen = true;
        styleSheet = xmltext::DecodeEntities(PseudoAttribute(node.value(), "href"));
    }

    // Element and everything in it into Item, without recursion: nesting depth is the input's.
    void Build(pugi::xml_node element, TXMLItem& item) {
        struct Frame {
            pugi::xml_node next;
            TXMLItem* item;
            std::string raw;
        };
        std::vector<Frame> stack;
        Start(element, item);
        stack.push_back({element.first_child(), &item, {}});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (!top.next) {
                top.item->SetText(xmltext::ReadText(top.raw));
                stack.pop_back();
                continue;
            }
            const pugi::xml_node node = top.next;
            top.next = node.next_sibling();
            switch (node.type()) {
                case pugi::node_element: {
                    if (stack.size() >= static_cast<std::size_t>(TECXMLParser::MaxDepth)) {
                        tooDeep = true;
                        tooDeepAt = node.offset_debug();
                        for (; !stack.empty(); stack.pop_back())
                            stack.back().item->SetText(xmltext::ReadText(stack.back().raw));
                        return;
                    }
                    TXMLItem& child = top.item->New();
                    Start(node, child);
                    stack.push_back({node.first_child(), &child, {}});
                    break;
                }
                case pugi::node_pcdata:
                    top.raw += node.value();
                    break;
                // Literal by definition: escaped so that reading the text decodes it back.
                case pugi::node_cdata:
                    top.raw += xmltext::EscapeEntities(node.value());
                    break;
                case pugi::node_pi:
                    Instruction(node);
                    break;
                default:
                    break;
            }
        }
    }

private:
    static void Start(pugi::xml_node element, TXMLItem& item) {
        item.SetName(element.name());
        int count = 0;
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) ++count;
        item.Params().Reserve(count);
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            // The value as the file holds it, quotation marks included.
            std::string held;
            held.reserve(std::char_traits<char>::length(a.value()) + 2);
            held += '"';
            held += a.value();
            held += '"';
            item.Params().Add(a.name(), held);
        }
    }
};

}  // namespace

void TECXMLParser::LoadFromBytes(std::string_view bytes, const std::string& sourceName) {
    if (bytes.size() > MaxFileSize)
        throw EXMLError(Where(sourceName) + ": größer als " + std::to_string(MaxFileSize >> 20) +
                        " MiB");
    if (bytes.find('\0') != std::string_view::npos)
        throw EXMLError(Where(sourceName) + ": enthält Nullzeichen, keine XML-Textdatei");

    const std::string text = ToUtf8(bytes);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), ParseFlags, pugi::encoding_utf8);

    // After an error pugixml keeps what it read before it, and so does the document.
    auto root = std::make_unique<TXMLItem>();
    TreeBuilder builder;
    for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_pi) {
            builder.Instruction(node);
        } else if (node.type() == pugi::node_element) {
            builder.Build(node, *root);
            break;  // the first element is the root; what follows it is not read
        }
    }
    root_ = std::move(root);
    if (builder.styleSheetSeen) styleSheet_ = std::move(builder.styleSheet);

    if (builder.tooDeep)
        throw EXMLError(Where(sourceName) + ", Zeile " + LineOf(text, builder.tooDeepAt) +
                        ": Elemente tiefer als " + std::to_string(MaxDepth) +
                        " Ebenen verschachtelt");
    if (!parsed)
        throw EXMLError(Where(sourceName) + ", Zeile " + LineOf(text, parsed.offset) + ": " +
                        Describe(parsed.status));
}

void TECXMLParser::LoadFromFile(const std::string& fileName) {
    std::string bytes;
    try {
        bytes = ReadWholeFile(fileName, MaxFileSize);
    } catch (const EFileTooLarge&) {
        throw EXMLError(Where(fileName) + ": größer als " + std::to_string(MaxFileSize >> 20) +
                        " MiB");
    }
    LoadFromBytes(bytes, fileName);
}
