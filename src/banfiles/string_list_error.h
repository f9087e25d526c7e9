// The error of the table's sub-item access (EConvertError, the number
// conversion's, is in convert_error.h). Its message is the one users of the
// editor know; callers catch it at the edge of a command and show it, never
// letting it cross the event loop.
#pragma once

#include <stdexcept>
#include <string>

namespace qev {

// A sub-item position outside 0 .. SubItems count - 1.
class EStringListError : public std::runtime_error {
public:
    explicit EStringListError(int index);
    EStringListError(const std::string& message, int index) : std::runtime_error(message), index_(index) {}
    int Index() const { return index_; }

private:
    int index_;
};

}  // namespace qev
