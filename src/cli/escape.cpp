#include "escape.h"

#include <cstdint>
#include <cstring>

#include "cp1251.h"

namespace qev::cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// How a text is shown: in an error message, a TSV field or a JSON string.
enum class Form { Message, Tsv, Json };

// A C0 control or DEL; below 0x80, the byte is the character.
bool IsC0OrDel(char32_t c) {
    return c < 0x20 || c == 0x7F;
}

// A C1 control, U+0080-U+009F: a terminal may take U+009B as CSI, U+009D as OSC.
bool IsC1(char32_t c) {
    return c >= 0x80 && c <= 0x9F;
}

// An ASCII character other than a control that a form writes escaped:
// backslash in TSV and JSON, the quote in JSON.
bool IsQuoted(unsigned char byte, Form form) {
    return (byte == '\\' && form != Form::Message) || (byte == '"' && form == Form::Json);
}

// Whether none of the eight bytes at p needs more than a copy in any form:
// no byte below 0x20, none of 0x22 (quote), 0x5C (backslash) or 0x7F, none
// from 0x80.
bool PlainWord(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const auto hasZeroByte = [](std::uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; };
    if ((word & kHighs) != 0) return false;
    // With no high bit, a byte below 0x20 is one whose bits 5 and 6 are both clear.
    const std::uint64_t bits56 = (word | (word << 1)) & (kOnes * 0x40);
    if (bits56 != kOnes * 0x40) return false;
    return !hasZeroByte(word ^ (kOnes * 0x22)) && !hasZeroByte(word ^ (kOnes * 0x5C)) &&
           !hasZeroByte(word ^ (kOnes * 0x7F));
}

void AppendHex(std::string& out, const char* prefix, unsigned value) {
    out += prefix;
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
}

// The escape of a control character (U+0000-U+001F, U+007F-U+009F): in JSON
// \b \f \n \r \t or \u00hh; elsewhere \t \n \r \0 or \xhh.
void AppendControl(std::string& out, char32_t c, Form form) {
    const bool json = form == Form::Json;
    switch (c) {
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\0': out += json ? "\\u0000" : "\\0"; return;
        case '\b':
        case '\f':
            if (json) {
                out += c == '\b' ? "\\b" : "\\f";
                return;
            }
            break;
    }
    AppendHex(out, json ? "\\u00" : "\\x", static_cast<unsigned>(c));
}

// The escape of an ASCII byte that is no plain character.
void AppendAsciiEscape(std::string& out, unsigned char byte, Form form) {
    if (byte == '\\' || byte == '"')
        (out += '\\') += static_cast<char>(byte);
    else
        AppendControl(out, byte, form);
}

// A byte that is no part of valid UTF-8 as \xhh; in JSON, which holds only
// Unicode, as those four characters (the string "\\xhh").
void AppendStrayByte(std::string& out, unsigned char byte, Form form) {
    AppendHex(out, form == Form::Json ? "\\\\x" : "\\x", byte);
}

// The one loop behind every escape: the text, UTF-8 or (fromCp1251)
// Windows-1251 decoded to UTF-8 as it goes, with C0 and C1 controls, DEL and
// bytes that are no valid UTF-8 escaped, and backslash and quote as the form
// needs. Runs that stay as they are go out in one piece.
template <bool fromCp1251>
void AppendShown(std::string& out, std::string_view text, Form form) {
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i + 8 <= text.size() && PlainWord(text.data() + i)) i += 8;
        if (i == text.size()) break;
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t next = i + 1;
        char32_t c = byte;
        if (byte < 0x80) {
            if (!IsC0OrDel(byte) && !IsQuoted(byte, form)) {
                ++i;
                continue;
            }
            out.append(text.substr(runStart, i - runStart));
            AppendAsciiEscape(out, byte, form);
        } else if constexpr (fromCp1251) {
            out.append(text.substr(runStart, i - runStart));
            c = Cp1251ToUnicode(byte);
            if (IsC1(c))
                AppendControl(out, c, form);
            else
                AppendHighCp1251AsUtf8(out, byte);
        } else {
            next = i;
            const bool valid = NextUtf8(text, next, c);
            if (valid && !IsC1(c)) {
                i = next;
                continue;
            }
            out.append(text.substr(runStart, i - runStart));
            if (valid) {
                AppendControl(out, c, form);
            } else {
                AppendStrayByte(out, byte, form);
                next = i + 1;
            }
        }
        runStart = i = next;
    }
    out.append(text.substr(runStart));
}

}  // namespace

void AppendControlEscaped(std::string& out, std::string_view text) {
    AppendShown<false>(out, text, Form::Message);
}

void AppendTsvEscaped(std::string& out, std::string_view utf8) {
    AppendShown<false>(out, utf8, Form::Tsv);
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    AppendShown<false>(out, utf8, Form::Json);
    out += '"';
}

void AppendTsvCell(std::string& out, std::string_view cp1251) {
    AppendShown<true>(out, cp1251, Form::Tsv);
}

}  // namespace qev::cli
