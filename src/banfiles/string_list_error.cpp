#include "string_list_error.h"

namespace qev {

EStringListError::EStringListError(int index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")"), index_(index) {}

}  // namespace qev
