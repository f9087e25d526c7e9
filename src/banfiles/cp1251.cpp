/*
 * Converts text between Windows-1251 and UTF-8, with kHighHalf as the single mapping for both
 * directions. Going to UTF-8, ASCII runs are copied whole and each high byte is appended from a
 * table of ready-made forms. Coming back, NextUtf8 decodes one character at a time,
 * UnicodeToCp1251 searches for its byte, and the first character that fails either step ends the
 * conversion with its offset.
 */
#include "cp1251.h"

#include <array>
#include <stdexcept>

namespace qev {
namespace {

// Unicode characters of the bytes 0x80 .. 0xFF; below 0x80 the byte is ASCII.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Goes up to three bytes, which covers U+FFFF; that is enough because its input comes from
// kHighHalf, whose entries are 16-bit and hold no surrogates.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

// The caller keeps pos below s.size(), as the first byte is read unchecked. On failure c may
// already hold partial bits, so only pos can be relied on then.
bool NextUtf8(std::string_view s, std::size_t& pos, char32_t& c) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    int extra;
    char32_t min;
    if (b0 < 0x80) {
        c = b0;
        ++pos;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        // min is the smallest value that needs this length; the check after the loop uses it to
        // refuse overlong forms, such as C0 80, which decodes to 0.
        extra = 1, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        return false;
    }
    // The last continuation byte sits at pos + extra and must be inside s: a two-byte form at pos
    // 4 needs a size of at least 6.
    if (pos + static_cast<std::size_t>(extra) >= s.size()) return false;
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: D0 91 starts as 0x10 and becomes 0x10 << 6 | 0x11
        // = 0x411.
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    pos += static_cast<std::size_t>(extra) + 1;
    return true;
}

char32_t Cp1251ToUnicode(unsigned char byte) {
    return byte < 0x80 ? byte : kHighHalf[byte - 0x80u];
}

std::optional<unsigned char> UnicodeToCp1251(char32_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    // The high half is small; a linear look-up keeps the table single.
    for (std::size_t i = 0; i < kHighHalf.size(); ++i)
        if (kHighHalf[i] == c) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

void AppendHighCp1251AsUtf8(std::string& out, unsigned char byte) {
    // The UTF-8 forms of the high half, made once: two or three bytes each.
    struct Utf8Form {
        char bytes[3];
        unsigned char size;
    };
    // Built on the first call; initialization of a local static runs once even when several
    // threads arrive together.
    static const std::array<Utf8Form, 128> kForms = [] {
        std::array<Utf8Form, 128> forms{};
        std::string text;
        for (std::size_t i = 0; i < forms.size(); ++i) {
            text.clear();
            AppendUtf8(text, kHighHalf[i]);
            forms[i].size = static_cast<unsigned char>(text.size());
            // copy writes no terminating NUL, so size is what marks the end of a form.
            text.copy(forms[i].bytes, text.size());
        }
        return forms;
    }();
    // byte must be 0x80 or more: the subtraction is unsigned, and a smaller byte would wrap to an
    // index far outside the table.
    const Utf8Form& form = kForms[byte - 0x80u];
    out.append(form.bytes, form.size);
}

std::string Cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    // Two bytes per character suit Cyrillic; three-byte forms, such as the euro sign at 0x88, may
    // still make the string grow.
    out.reserve(bytes.size() * 2);
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) continue;
        out.append(bytes.substr(runStart, i - runStart));  // ASCII stays as it is
        AppendHighCp1251AsUtf8(out, byte);
        runStart = i + 1;
    }
    // When the last byte was a high one, runStart equals the size, for which substr gives an empty
    // view and does not throw.
    out.append(bytes.substr(runStart));
    return out;
}

Utf8DecodeResult Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    // Each character takes at least one UTF-8 byte and yields exactly one here, so this never has
    // to grow.
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        char32_t c;
        if (!NextUtf8(utf8, pos, c)) return {std::nullopt, start, 0};
        const auto byte = UnicodeToCp1251(c);
        // pos is already past the character, hence start. A zero in the last field marks malformed
        // input unambiguously, since U+0000 itself has a byte and never gets here.
        if (!byte) return {std::nullopt, start, c};
        out.push_back(static_cast<char>(*byte));
    }
    return {std::move(out), 0, 0};
}

// Meant for texts fixed in the program: a failure is thrown as a logic_error, where Utf8ToCp1251
// reports bad input in its result.
std::string Cp1251(std::string_view utf8Literal) {
    auto result = Utf8ToCp1251(utf8Literal);
    if (!result.bytes) throw std::logic_error("text has no Windows-1251 form");
    return std::move(*result.bytes);
}

}  // namespace qev
