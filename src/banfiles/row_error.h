// The base of the errors a table operation throws about one cell or row
// (EStringListError, EConvertError, UnreadableDateError): a command catches
// them once, at its edge, and shows the message, which names the row when
// the thrower knew it.
#pragma once

#include <stdexcept>

namespace qev {

class RowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace qev
