// The options of qevban that name a moment or a stretch of time: "--now
// SECONDS" (purge, show, ban, unban) and "--for DURATION" (ban).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ban_time.h"
#include "command_line.h"
#include "console.h"

namespace qev::cli {

inline constexpr OptionSyntax kNowOption{"--now", OptionValue::Text};

// The moment --now gives, or the current time when it is not given, in now.
// Returns the exit status of an error for a value that is not whole seconds.
std::optional<int> ParseNowOption(const Command& command, const CommandArguments& parsed, BanTime& now,
                                  Console& console);

// A ban's length in minutes: minutes ("90"), or a whole number followed by
// m, h, d, w or y (a year of 365 days): "1h" is 60. Nothing for any other
// text, for 0 and below, and for more than 2147483647 minutes.
std::optional<std::int64_t> ParseDurationMinutes(std::string_view text);

}  // namespace qev::cli
