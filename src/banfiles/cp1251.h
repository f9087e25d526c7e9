// Windows-1251 text, the byte form of every cell and caption. Each of the 256
// bytes maps to exactly one Unicode character and back (0x98, unassigned in
// the code page, maps to U+0098), so every byte of a file can be shown and
// edited; Unicode text with a character outside the code page is refused.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qev {

char32_t Cp1251ToUnicode(unsigned char byte);
// The byte for a character, or nothing when the code page has none.
std::optional<unsigned char> UnicodeToCp1251(char32_t c);

std::string Cp1251ToUtf8(std::string_view bytes);
// Appends the UTF-8 form of one Windows-1251 byte 0x80..0xFF.
void AppendHighCp1251AsUtf8(std::string& out, unsigned char byte);

// Decodes the UTF-8 character at pos into c and moves pos past it; false,
// with pos unchanged, for a malformed, overlong or cut sequence, a surrogate
// or a value past U+10FFFF.
bool NextUtf8(std::string_view s, std::size_t& pos, char32_t& c);

struct Utf8DecodeResult {
    std::optional<std::string> bytes;  // set on success
    std::size_t errorOffset = 0;       // byte offset in the UTF-8 input of the first bad character
    char32_t unmapped = 0;             // that character, when it is well-formed UTF-8 the code page lacks
};
// Fails on malformed UTF-8 and on characters without a Windows-1251 byte.
Utf8DecodeResult Utf8ToCp1251(std::string_view utf8);

// Windows-1251 spellings of the texts the readers and the window use.
std::string Cp1251(std::string_view utf8Literal);

}  // namespace qev
