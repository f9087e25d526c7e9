// ISO 8601 text of a moment, for scripts and spreadsheets that must not
// depend on the local zone: "2027-12-12T07:00:00Z". The calendar is the
// proleptic Gregorian one; a year outside 0000..9999 is written with its sign
// and at least four digits ("-2114-12-08T21:52:00Z"), year 0 being 1 BC.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ban_time.h"

namespace qev::cli {

// "YYYY-MM-DDThh:mm:ssZ" of seconds since 1970-01-01 00:00:00 UTC.
std::string FormatIsoUtc(BanTime seconds);

// Whether the text starts the way an ISO 8601 date does (an optional sign,
// four or more digits, "-"), and so is to be read by ParseIsoTime alone.
bool LooksLikeIsoDate(std::string_view text);

// Reads "[±]YYYY-MM-DDThh:mm[:ss]" followed by "Z" or an offset "±hh:mm"
// ("t" and "z" in lower case too) and returns the moment it names; nothing
// for any other text, a date the calendar lacks ("2030-02-30"), an hour past
// 23, a minute or second past 59, or an offset of 24 hours or more.
std::optional<BanTime> ParseIsoTime(std::string_view text);

}  // namespace qev::cli
