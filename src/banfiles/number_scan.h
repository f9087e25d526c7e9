// Reading a number as the C library's scanf reads "%u", which both the ban
// time text (day, year, hour, minute) and a ban list's id use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qev {

// The "%u" scan: white space (0x20, 0x09-0x0D), one optional sign, decimal
// digits; the value modulo 2^32 (negated after "-"), 4294967295 (0 after "-")
// when the digits overflow 64 bits. pos moves past what was read; false when
// no digit follows (then pos is unchanged and out untouched).
bool ScanUnsigned(std::string_view text, std::size_t& pos, std::uint32_t& out);

bool IsScanSpace(unsigned char c);

// A number read as the writer reads an id ("%u" of a ban list row's caption
// or of a ban log row's qev_id): modulo 2^32, blanks and padding around it
// skipped; nothing when the text holds no number.
std::optional<std::uint32_t> IdAsWritten(std::string_view text);

}  // namespace qev
