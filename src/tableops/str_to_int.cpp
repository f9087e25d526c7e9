/*
 * Parses a decimal number in one pass, collecting it in 64 bits so that the range can be checked
 * before narrowing.
 */
#include "str_to_int.h"

#include <string>

#include "convert_error.h"

namespace qev {

std::int32_t StrToInt(std::string_view text) {
    std::size_t p = 0;
    while (p < text.size() && text[p] == ' ') ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    // Reached by the empty text, by blanks alone and by a sign with nothing after it.
    if (p == text.size()) throw EConvertError(std::string(text));
    std::int64_t value = 0;
    for (; p < text.size(); ++p) {
        const char c = text[p];
        if (c < '0' || c > '9') throw EConvertError(std::string(text));
        value = value * 10 + (c - '0');
        // Checked at each digit, so no number of digits can overflow the 64-bit value. 2147483648
        // itself passes, since with a minus it is the lowest 32-bit number; without one the check
        // after the loop refuses it.
        if (value > std::int64_t{2147483648}) throw EConvertError(std::string(text));
    }
    if (negative) value = -value;
    if (value > 2147483647) throw EConvertError(std::string(text));
    return static_cast<std::int32_t>(value);
}

}  // namespace qev
