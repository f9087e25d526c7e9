#include "convert_error.h"

namespace qev {

EConvertError::EConvertError(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid integer value"), text_(text) {}

}  // namespace qev
