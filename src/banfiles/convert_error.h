// The error of a number conversion (StrToInt): a text that is no signed
// 32-bit decimal number. Its message is the one users of the editor know;
// callers catch it at the edge of a command and show it.
#pragma once

#include <string>
#include <string_view>

#include "row_error.h"

namespace qev {

// A text that StrToInt cannot read as a signed 32-bit decimal number.
class EConvertError : public RowError {
public:
    explicit EConvertError(std::string_view text);
    // The same error with where it happened before it: "Row 3: ".
    EConvertError(std::string_view where, std::string_view text);
};

}  // namespace qev
