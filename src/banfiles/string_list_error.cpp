/*
 * Builds the out-of-bounds message: "Row 3: " and 5 give "Row 3: List index out of bounds (5)".
 */
#include "string_list_error.h"

namespace qev {

EStringListError::EStringListError(int index) : EStringListError("", index) {}

EStringListError::EStringListError(std::string_view where, int index)
    : RowError(std::string(where) + "List index out of bounds (" + std::to_string(index) + ")") {}

}  // namespace qev
