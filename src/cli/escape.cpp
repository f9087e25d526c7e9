#include "escape.h"

#include <cstdint>
#include <cstring>

#include "cp1251.h"

namespace qev::cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool IsControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// Whether a Windows-1251 byte decodes to a C1 control (U+0080-U+009F), which
// a terminal may act on: only 0x98, the byte the code page leaves undefined.
bool IsC1InCp1251(unsigned char byte) {
    if (byte < 0x80) return false;
    const char32_t c = Cp1251ToUnicode(byte);
    return c >= 0x80 && c <= 0x9F;
}

// Whether none of the eight bytes at p needs more than a copy: no byte
// below 0x20, none of 0x5C (backslash) or 0x7F, none from 0x80.
bool PlainWord(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const auto hasZeroByte = [](std::uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; };
    if ((word & kHighs) != 0) return false;
    // With no high bit, a byte below 0x20 is one whose bits 5 and 6 are both clear.
    const std::uint64_t bits56 = (word | (word << 1)) & (kOnes * 0x40);
    if (bits56 != kOnes * 0x40) return false;
    return !hasZeroByte(word ^ (kOnes * 0x5C)) && !hasZeroByte(word ^ (kOnes * 0x7F));
}

// The escape of a control byte or a backslash.
void AppendEscape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default:
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
    }
}

// The one loop behind the TSV and the error-message escapes: runs of bytes
// that stay as they are go out in one piece; with fromCp1251 the bytes
// 0x80..0xFF are Windows-1251 and go out as UTF-8, but for one that decodes
// to a C1 control, which is escaped as the file's byte.
void AppendEscaped(std::string& out, std::string_view text, bool escapeBackslash, bool fromCp1251 = false) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Eight plain bytes at a time: no control byte, DEL, backslash or
        // high byte among them.
        while (i + 8 <= text.size() && PlainWord(text.data() + i)) i += 8;
        if (i == text.size()) break;
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool escaped = IsControl(byte) || (byte == '\\' && escapeBackslash) || (fromCp1251 && IsC1InCp1251(byte));
        const bool converted = fromCp1251 && byte >= 0x80;
        if (!escaped && !converted) continue;
        out.append(text.substr(runStart, i - runStart));
        if (escaped)
            AppendEscape(out, byte);
        else
            AppendHighCp1251AsUtf8(out, byte);
        runStart = i + 1;
    }
    out.append(text.substr(runStart));
}

}  // namespace

void AppendControlEscaped(std::string& out, std::string_view text) {
    AppendEscaped(out, text, false);
}

void AppendTsvEscaped(std::string& out, std::string_view utf8) {
    AppendEscaped(out, utf8, true);
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto byte = static_cast<unsigned char>(c);
        // A C1 control (U+0080-U+009F, UTF-8 C2 80 to C2 9F) as \u0080.
        if (byte == 0xC2 && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xE0) == 0x80) {
            const auto low = static_cast<unsigned char>(utf8[++i]);
            out += "\\u00";
            out += kHex[low >> 4];
            out += kHex[low & 0xF];
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (IsControl(byte)) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void AppendTsvCell(std::string& out, std::string_view cp1251) {
    // UTF-8 forms of the high bytes hold no control byte nor backslash, so
    // converting and escaping in one pass is the same as one after the other.
    AppendEscaped(out, cp1251, true, true);
}

}  // namespace qev::cli
