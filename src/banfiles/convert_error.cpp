/*
 * Builds the conversion error's message: "Row 3: " and "x1" give "Row 3: 'x1' is not a valid
 * integer value".
 */
#include "convert_error.h"

namespace qev {

EConvertError::EConvertError(std::string_view text) : EConvertError("", text) {}

EConvertError::EConvertError(std::string_view where, std::string_view text)
    : RowError(std::string(where) + "'" + std::string(text) + "' is not a valid integer value") {}

}  // namespace qev
