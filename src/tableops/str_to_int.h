// Text to a signed 32-bit number, as the editor reads a ban length: optional
// leading blanks, an optional sign, then decimal digits to the end. Anything
// else (the empty text, letters, trailing blanks, hexadecimal forms such as
// "$1F" or "0x1F", a value outside the 32-bit range) throws EConvertError.
#pragma once

#include <cstdint>
#include <string_view>

#include "convert_error.h"

namespace qev {

std::int32_t StrToInt(std::string_view text);

}  // namespace qev
