/*
 * Scans unsigned decimal numbers with the wrapping and overflow results of "%u"; IdAsWritten is
 * ScanUnsigned from the start of a text, ignoring what follows the number.
 */
#include "number_scan.h"

namespace qev {

bool IsScanSpace(unsigned char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

bool ScanUnsigned(std::string_view text, std::size_t& pos, std::uint32_t& out) {
    std::size_t p = pos;
    while (p < text.size() && IsScanSpace(static_cast<unsigned char>(text[p]))) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    if (p >= text.size() || text[p] < '0' || text[p] > '9') return false;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        const auto digit = static_cast<std::uint64_t>(text[p] - '0');
        // Tested before multiplying, as value may wrap afterwards; the flag stays set for the
        // remaining digits.
        if (value > (UINT64_MAX - digit) / 10) overflow = true;
        value = value * 10 + digit;
    }
    std::uint32_t result;
    if (overflow)
        result = negative ? 0u : 0xFFFFFFFFu;
    else
        result = static_cast<std::uint32_t>(negative ? (0 - value) : value);
    // The cast keeps the low 32 bits: "4294967297" gives 1 and "-1" gives 4294967295.
    out = result;
    pos = p;
    return true;
}

std::optional<std::uint32_t> IdAsWritten(std::string_view text) {
    std::size_t pos = 0;
    std::uint32_t id = 0;
    if (!ScanUnsigned(text, pos, id)) return std::nullopt;
    return id;
}

}  // namespace qev
