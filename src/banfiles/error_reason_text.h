// The words for an ErrorReason: one table keyed by its code, with every
// reason in English (qevban's line) and in Russian (the windows' first line).
#pragma once

#include <string>

#include "error_reason.h"

namespace qev {

enum class Language { English, Russian };

// The reason's words: its code's text with {0}, {1}... its values, {e} the
// system error's words and {c0}, {c1} the reasons it holds, in the same
// language.
std::string ReasonText(const ErrorReason& reason, Language language);

// The text of a code before the values go in; for the test that walks them.
const char* ReasonTemplate(Reason code, Language language);

// An errno value's words: the system's in English, ours in Russian (the
// system's where we have none).
std::string SystemErrorText(int error, Language language);

}  // namespace qev
