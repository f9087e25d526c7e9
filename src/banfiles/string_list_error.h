// The error of the table's sub-item access (EConvertError, the number
// conversion's, is in convert_error.h). Its message is the one users of the
// editor know; callers catch it at the edge of a command and show it, never
// letting it cross the event loop.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qev {

// A sub-item position outside 0 .. SubItems count - 1.
class EStringListError : public std::runtime_error {
public:
    explicit EStringListError(int index);
    // The same error with where it happened before it: "Row 3: ".
    EStringListError(std::string_view where, int index);
};

}  // namespace qev
