// The error of the table's sub-item access (EConvertError, the number
// conversion's, is in convert_error.h). Its message is the one users of the
// editor know; callers catch it at the edge of a command and show it, never
// letting it cross the event loop.
#pragma once

#include <string>
#include <string_view>

#include "row_error.h"

namespace qev {

// A sub-item position outside 0 .. SubItems count - 1.
class EStringListError : public RowError {
public:
    explicit EStringListError(int index);
    // The same error with where it happened before it: "Row 3: ".
    EStringListError(std::string_view where, int index);
};

}  // namespace qev
