// The search's match on one cell, for tests that check a whole table against
// it: whether pattern occurs in text, folding only a-z onto A-Z (an empty
// pattern is found in every text), as Find looks for it.
#pragma once

#include <string_view>

#include "text_pattern.h"

namespace qev {

inline bool ContainsText(std::string_view text, std::string_view pattern) {
    return TextPattern(pattern).FoundIn(text);
}

}  // namespace qev
