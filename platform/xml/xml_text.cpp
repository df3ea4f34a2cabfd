/*
 * Converts text between the forms the XML layer holds and writes: entity decoding and escaping,
 * reading attribute values and character data, trimming, and conversion between ISO-8859-1 and
 * UTF-8. SequenceLength is the one UTF-8 check here; Utf8ToLatin1, FitsLatin1, IsValidUtf8 and
 * SanitizeUtf8 all step through text by its result and differ only in how they treat a length of 0
 * or a character above U+00FF. Escape serves both EscapeEntities and EscapeForSave. No state is
 * shared between calls.
 */
#include "platform/xml/xml_text.h"

#include <array>
#include <cstdint>

namespace xmltext {

namespace {

// Builds the result in a fresh string and searches only the original, so text produced by one
// replacement is never matched again; with no match, S is left unchanged without a copy.
void ReplaceAll(std::string& s, std::string_view from, char to) {
    std::string::size_type pos = s.find(from);
    if (pos == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    std::string::size_type start = 0;
    while (pos != std::string::npos) {
        out.append(s, start, pos - start);
        out.push_back(to);
        start = pos + from.size();
        pos = s.find(from, start);
    }
    out.append(s, start, std::string::npos);
    s = std::move(out);
}

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// Length of the valid UTF-8 sequence at S[i], or 0.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t n;
    std::uint32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4, min = 0x10000;
    } else {
        // C0, C1, F5 to FF and lone continuation bytes 80 to BF cannot start a sequence.
        return 0;
    }
    // A sequence cut off by the end of S is invalid rather than read past the end.
    if (i + n > s.size()) return 0;
    // The lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    std::uint32_t cp = b0 & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b & 0x3F);
    }
    // Overlong forms, code points past U+10FFFF and surrogates are rejected: E0 80 80 decodes to
    // 0, below 0x800; ED A0 80 is U+D800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// "&" first, then "<", ">", '"' as entities; with LineBreaks a CR LF pair becomes "<br/>".
std::string Escape(std::string_view s, bool lineBreaks) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\r':
                // A lone CR, or any CR when LineBreaks is false, falls through and is kept as it
                // is; ++i skips the LF taken with the CR.
                if (lineBreaks && i + 1 < s.size() && s[i + 1] == '\n') {
                    out += "<br/>";
                    ++i;
                    break;
                }
                [[fallthrough]];
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string DecodeEntities(std::string_view s) {
    std::string out(s);
    if (out.find('&') == std::string::npos) return out;
    ReplaceAll(out, "&lt;", '<');
    ReplaceAll(out, "&gt;", '>');
    ReplaceAll(out, "&quot;", '"');
    // "&amp;" goes last, so "&amp;lt;" becomes "&lt;" and not "<".
    ReplaceAll(out, "&amp;", '&');
    return out;
}

std::string ReadValue(std::string_view held) {
    // A held value of two characters or fewer keeps its quotes: `""` reads back as two quotation
    // marks, not as empty.
    if (held.size() > 2) {
        if (held.front() == '"') held.remove_prefix(1);
        if (held.back() == '"') held.remove_suffix(1);
    }
    return DecodeEntities(held);
}

// Every byte up to 0x20 is cut, so CR, LF and tabs too; bytes from 0x80 are kept, and UTF-8
// sequences stay whole.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

std::string ReadText(std::string_view raw) {
    const std::string_view trimmed = Trim(raw);
    // Matching each line break against the last kept character removes the pairs that a removal
    // brings together ("\r\r\n\n") and folds the blanks it joins, so text read back stays as is.
    std::string out;
    out.reserve(trimmed.size());
    for (const char c : trimmed) {
        // Trace of "a\r\r\n\nb": "a", "a\r", "a\r\r" (same break kept), the LF pops one CR, the
        // next LF pops the other, giving "ab"; a plain "a\r\nb" also gives "ab".
        if (IsLineBreak(c) && !out.empty() && IsLineBreak(out.back()) && out.back() != c) {
            out.pop_back();
        } else if (c == ' ' && !out.empty() && out.back() == ' ') {
            // folded
        } else {
            out.push_back(c);
        }
    }
    return DecodeEntities(out);
}

std::string EscapeEntities(std::string_view s) {
    return Escape(s, false);
}

std::string EscapeForSave(std::string_view s) {
    return Escape(s, true);
}

std::string Latin1ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // Only a lead of C2 or C3 can result: 0xE9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string Utf8ToLatin1(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = SequenceLength(s, i);
        if (n == 1) {
            out.push_back(s[i]);
        } else if (n == 2 && static_cast<unsigned char>(s[i]) <= 0xC3) {
            const auto b0 = static_cast<unsigned char>(s[i]);
            const auto b1 = static_cast<unsigned char>(s[i + 1]);
            out.push_back(static_cast<char>((b0 & 0x1F) << 6 | (b1 & 0x3F)));
        } else {
            // A character above U+00FF becomes a single '?'.
            out.push_back('?');
        }
        // An invalid byte advances by one, so each bad byte gives its own '?'.
        i += n == 0 ? 1 : n;
    }
    return out;
}

bool FitsLatin1(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = SequenceLength(s, i);
        // A length of 0 also fails, so invalid UTF-8 never fits.
        if (n != 1 && !(n == 2 && static_cast<unsigned char>(s[i]) <= 0xC3)) return false;
        i += n;
    }
    return true;
}

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = SequenceLength(s, i);
        if (n == 0) {
            // The UTF-8 bytes of U+FFFD, once for each invalid byte.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace xmltext
