#include "ban_time.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "civil_time.h"
#include "number_scan.h"
#include "thread_zone.h"
#include "zone_model.h"

namespace qev {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Seconds of a broken-down time read as if it were UTC, with the carrying of
// mktime: months carry into years, days, hours and minutes count on linearly.
std::int64_t NaiveSeconds(std::int64_t year, std::int64_t month0, std::int64_t mday, std::int64_t hour,
                          std::int64_t minute, std::int64_t second) {
    const std::int64_t y = year + FloorDiv(month0, 12);
    const int m = static_cast<int>(month0 - FloorDiv(month0, 12) * 12);
    const std::int64_t days = DaysFromCivil(y, m + 1, 1) + (mday - 1);
    return days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

const ZoneModel& CurrentZone() {
    const ZoneModel* scoped = ThreadScopedZone();
    return scoped != nullptr ? *scoped : ThreadLooseZone();
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

char* PutTwoDigits(char* out, std::int64_t v) {
    *out++ = static_cast<char>('0' + v / 10 % 10);
    *out++ = static_cast<char>('0' + v % 10);
    return out;
}

}  // namespace

LocalZoneScope::LocalZoneScope() : made_(std::make_unique<ZoneModel>()), model_(made_.get()) {
    outer_ = std::exchange(ThreadScopedZone(), model_);
}

LocalZoneScope::LocalZoneScope(const ZoneModel& model) : model_(&model) {
    outer_ = std::exchange(ThreadScopedZone(), model_);
}

LocalZoneScope::~LocalZoneScope() {
    ThreadScopedZone() = outer_;
}

const ZoneModel& LocalZoneScope::Zone() const {
    return *model_;
}

std::size_t FormatBanTime(BanTime seconds, char (&out)[32]) {
    if (seconds <= 0) {
        kUnbanedText.copy(out, kUnbanedText.size());
        return kUnbanedText.size();
    }
    const std::optional<std::int64_t> offset = CurrentZone().OffsetAt(seconds);
    if (!offset) return FormatBanTime(0, out);
    const std::int64_t local = seconds + *offset;
    const std::int64_t day = FloorDiv(local, kSecondsPerDay);
    const std::int64_t secondOfDay = local - day * kSecondsPerDay;
    const CivilDate date = CivilFromDays(day);
    char* p = PutTwoDigits(out, date.day);
    *p++ = ' ';
    p = std::copy_n(kMonthNames[static_cast<std::size_t>(date.month - 1)].data(), 3, p);
    *p++ = ' ';
    if (date.year >= 1000 && date.year <= 9999)
        p = PutTwoDigits(PutTwoDigits(p, date.year / 100), date.year % 100);
    else
        p = std::to_chars(p, out + sizeof out, date.year).ptr;
    *p++ = ' ';
    p = PutTwoDigits(p, secondOfDay / 3600);
    *p++ = ':';
    p = PutTwoDigits(p, secondOfDay / 60 % 60);
    p = std::copy_n(":00", 3, p);
    return static_cast<std::size_t>(p - out);
}

std::string BanTimeToText(BanTime seconds) {
    char text[32];
    return std::string(text, FormatBanTime(seconds, text));
}

namespace {

// The fields of a ban time text as "%u %s %u %u:%u" reads them. Every field
// starts at 0 (day 0, January, year 1900, midnight).
struct TimeFields {
    std::uint32_t mday = 0, year = 0, hour = 0, minute = 0;
    int month = 0;  // from 0
};

// The fields of a text as FormatBanTime writes it ("05 Mar 2021 14:30:00"),
// read straight; false for any other text, which the scan in ParseBanTime
// reads instead (it reads such a text to the same fields).
bool ReadWrittenForm(std::string_view text, TimeFields& fields) {
    constexpr std::string_view kShape = "00 Mon 0000 00:00:00";
    if (text.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const char c = text[i], shape = kShape[i];
        if (shape == '0' && (c < '0' || c > '9')) return false;
        if ((shape == ' ' || shape == ':') && c != shape) return false;
    }
    int month = -1;  // the month word must be one (and so holds no blank)
    for (std::size_t m = 0; m < kMonthNames.size(); ++m)
        if (EqualsIgnoringAsciiCase(text.substr(3, 3), kMonthNames[m])) month = static_cast<int>(m);
    if (month < 0) return false;
    const auto number = [&](std::size_t at, std::size_t digits) {
        std::uint32_t v = 0;
        for (std::size_t i = at; i < at + digits; ++i) v = v * 10 + static_cast<std::uint32_t>(text[i] - '0');
        return v;
    };
    fields = {number(0, 2), number(7, 4), number(12, 2), number(15, 2), month};
    return true;
}

// The moment that the fields name in the local zone, or -1.
BanTime MomentOf(const TimeFields& f) {
    // The scanned values land in signed 32-bit fields, as in a C tm.
    const auto asField = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
    const std::int32_t yearsSince1900 = static_cast<std::int32_t>(f.year - 1900u);
    if (yearsSince1900 < 70) return -1;

    const std::int64_t naive = NaiveSeconds(std::int64_t{yearsSince1900} + 1900, f.month, asField(f.mday),
                                            asField(f.hour), asField(f.minute), 0);
    // Far outside the range no zone offset can bring the moment back in.
    if (naive < -2 * kSecondsPerDay || naive > kLastBanTime + 2 * kSecondsPerDay) return -1;

    const std::optional<std::int64_t> result = CurrentZone().LocalToUtc(naive);
    if (!result || *result < 1 || *result > kLastBanTime) return -1;
    return *result;
}

}  // namespace

BanTime ParseBanTime(std::string_view text) {
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    if (EqualsIgnoringAsciiCase(text, kUnbanedText)) return 0;

    TimeFields f;
    if (ReadWrittenForm(text, f)) return MomentOf(f);
    // The scan fills the fields in order and stops at the first one it
    // cannot read.
    std::size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < text.size() && IsScanSpace(static_cast<unsigned char>(text[pos]))) ++pos;
    };
    [&] {
        if (!ScanUnsigned(text, pos, f.mday)) return;
        skipSpace();
        const std::size_t wordStart = pos;
        while (pos < text.size() && !IsScanSpace(static_cast<unsigned char>(text[pos]))) ++pos;
        if (pos == wordStart) return;
        const std::string_view word = text.substr(wordStart, pos - wordStart);
        for (std::size_t m = 0; m < kMonthNames.size(); ++m)
            if (EqualsIgnoringAsciiCase(word, kMonthNames[m])) f.month = static_cast<int>(m);
        skipSpace();
        if (!ScanUnsigned(text, pos, f.year)) return;
        skipSpace();
        if (!ScanUnsigned(text, pos, f.hour)) return;
        if (pos >= text.size() || text[pos] != ':') return;
        ++pos;
        ScanUnsigned(text, pos, f.minute);
    }();
    return MomentOf(f);
}

}  // namespace qev
