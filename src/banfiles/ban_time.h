// Ban times and their text. A ban time is a signed 64-bit count of seconds
// since 1970-01-01 00:00:00 UTC; 0 or less means no ban is in force and shows
// as "unbaned". The text is the local time "05 Mar 2021 14:30:00" (seconds
// always "00", English month names whatever the locale).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qev {

class ZoneModel;

using BanTime = std::int64_t;

inline constexpr std::string_view kUnbanedText = "unbaned";
// The last moment a ban list record can hold: (2^31 - 1) minutes.
inline constexpr BanTime kLastBanTime = BanTime{2147483647} * 60;

// "unbaned" for seconds <= 0, otherwise "%d %b %Y %H:%M:00" in local time.
std::string BanTimeToText(BanTime seconds);

// The same text written into out without allocating; returns its length.
std::size_t FormatBanTime(BanTime seconds, char (&out)[32]);

// 0 for "unbaned" in any case; -1 when the text names no moment in
// 1 .. kLastBanTime (or a year before 1970); otherwise the moment the local
// date and time of the text names. Reads "%u %s %u %u:%u" (day, month word,
// year, hour, minute) as far as it can; fields not read stay 0 / January.
// The text ends at its first NUL byte. Never throws.
BanTime ParseBanTime(std::string_view text);

// The conversions use the local zone as a ZoneModel (zone_model.h): skipped
// clock times land after the gap, repeated ones give the earlier moment.
//
// While one lives on a thread, the conversions there use its model, made
// from the zone as it was when the scope began: one per load, save, purge or
// search. Outside any scope they use a model kept for the current TZ setting.
class LocalZoneScope {
public:
    LocalZoneScope();
    // A scope whose conversions use model (which must outlive it): a table's
    // texts made later through the model its reader took at load.
    explicit LocalZoneScope(const ZoneModel& model);
    ~LocalZoneScope();
    LocalZoneScope(const LocalZoneScope&) = delete;
    LocalZoneScope& operator=(const LocalZoneScope&) = delete;
    const ZoneModel& Zone() const;

private:
    std::unique_ptr<ZoneModel> made_;
    const ZoneModel* model_;
    const ZoneModel* outer_;
};

}  // namespace qev
