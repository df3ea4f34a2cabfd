#pragma once
// The text rules of the XML layer, shared by its reader and writer.
#include <string>
#include <string_view>

namespace xmltext {

// "&lt;", "&gt;", "&quot;", "&amp;" decoded in this order, each everywhere before the next.
std::string DecodeEntities(std::string_view s);
// An attribute value as held to the value read: one leading and one trailing '"' dropped only
// when it is longer than two characters, then decoded.
std::string ReadValue(std::string_view held);
// Raw character data to element text: trimmed, CR LF and LF CR pairs removed (until none is
// left), runs of blanks folded to one, then decoded.
std::string ReadText(std::string_view raw);

// "&" first, then "<", ">", '"' as entities; the inverse of DecodeEntities.
std::string EscapeEntities(std::string_view s);
// EscapeEntities, and a CR LF pair becomes "<br/>": the form values and text take on disk.
std::string EscapeForSave(std::string_view s);

// Without leading and trailing characters up to the blank (control characters included).
std::string_view Trim(std::string_view s);

// Encodings: ISO-8859-1 bytes to UTF-8; UTF-8 to ISO-8859-1 with '?' for what it cannot hold.
std::string Latin1ToUtf8(std::string_view s);
std::string Utf8ToLatin1(std::string_view s);
bool IsValidUtf8(std::string_view s);
// True when every character of the UTF-8 text is one of ISO-8859-1 (U+0000 to U+00FF).
bool FitsLatin1(std::string_view s);
// Invalid sequences replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view s);

}  // namespace xmltext
