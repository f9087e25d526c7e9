// The words for an ErrorReason: one table keyed by its code, with every
// reason in English (qevban's line) and in Russian (the windows' first line).
#pragma once

#include <cstdint>
#include <string>

#include "error_reason.h"

namespace qev {

enum class Language { English, Russian };

// The reason's words: its code's text with {0}, {1}... its values, {e} the
// system error's words and {c0}, {c1} the reasons it holds, in the same
// language; "{0:bytes}" is value 0 followed by the word in the form its
// count takes.
std::string ReasonText(const ErrorReason& reason, Language language);

// The text of a code before the values go in; for the test that walks them.
const char* ReasonTemplate(Reason code, Language language);

// The Russian word for a count of n: one (1, 21, ...), few (2 .. 4, 22, ...)
// or many (0, 5 .. 20, 25, ...).
std::string RussianCounted(std::uint64_t n, const char* one, const char* few, const char* many);

// An errno value's words: the system's in English, ours in Russian (the
// system's where we have none).
std::string SystemErrorText(int error, Language language);

}  // namespace qev
