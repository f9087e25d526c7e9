// Texts that would drive a terminal or break a JSON line, as a ban file and
// as the store hold them, with how every command shows them; and a check
// that output holds no raw control.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qev::cli::test {

struct ShownCase {
    const char* name;
    friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
    std::string utf8;                   // in the store's columns or an argument
    std::optional<std::string> cp1251;  // in a ban file's cell; none: a file cannot hold it
    std::string shown;                  // in TSV and in an error message (no case holds a backslash)
    std::string json;                   // inside the quotes of a JSON string
};

using namespace std::string_literals;

inline const std::vector<ShownCase> kShownCases = {
    {"Csi",
     "\xC2\x9B"
     "2J",
     std::nullopt, R"(\x9b2J)", R"(\u009b2J)"},
    {"Osc",
     "\xC2\x9D"
     "0;title\x07",
     std::nullopt, R"(\x9d0;title\x07)", R"(\u009d0;title\u0007)"},
    // 0x9B on its own is no UTF-8; an 8-bit terminal reads it as CSI.
    {"RawCsiByte",
     "a\x9B"
     "2J",
     std::nullopt, R"(a\x9b2J)", R"(a\\x9b2J)"},
    // Undefined in Windows-1251, the byte a game account's log can hold.
    {"UndefinedCp1251Byte", "\xC2\x98", "\x98", R"(\x98)", R"(\u0098)"},
    {"Escape", "\x1b[31mred", "\x1b[31mred", R"(\x1b[31mred)", R"(\u001b[31mred)"},
    {"Nul", "a\0b"s, "a\0b"s, R"(a\0b)", R"(a\u0000b)"},
    // Ordinary text goes out as it is: Cyrillic, and 0x9B and 0x9D of a file,
    // which Windows-1251 reads as letters.
    {"Cyrillic", "Петя ›ќ", "\xCF\xE5\xF2\xFF \x9B\x9D", "Петя ›ќ", "Петя ›ќ"},
    // Windows-1251 written into the store as it stands is no UTF-8.
    {"Cp1251InTheStore", "\xCF\xE5\xF2\xFF", std::nullopt, R"(\xcf\xe5\xf2\xff)", R"(\\xcf\\xe5\\xf2\\xff)"},
};

// The cases a ban file's cell can hold; with noNul, only those without NUL
// (a line that travels holds none, a conversion error's text ends there).
inline std::vector<ShownCase> FileCases(bool noNul) {
    std::vector<ShownCase> cases;
    for (const ShownCase& c : kShownCases)
        if (c.cp1251 && !(noNul && c.cp1251->find('\0') != std::string::npos)) cases.push_back(c);
    return cases;
}

// Whether text is well-formed UTF-8 holding no control character but tab and
// LF (the separators of TSV and of JSON lines).
inline bool ShowsNoRawControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The sequence's length and the range of its second byte.
        std::size_t length = 1;
        unsigned char low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            if ((lead < 0x20 && lead != '\t' && lead != '\n') || lead == 0x7F) return false;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            if (lead == 0xC2) low = 0xA0;  // U+0080-U+009F are the C1 controls
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace qev::cli::test
