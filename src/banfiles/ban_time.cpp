#include "ban_time.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace qev {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct CivilDate {
    std::int64_t year;
    int month;  // 1..12
    int day;    // 1..31
};

CivilDate CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// Seconds of a broken-down time read as if it were UTC, with the carrying of
// mktime: months carry into years, days, hours and minutes count on linearly.
std::int64_t NaiveSeconds(std::int64_t year, std::int64_t month0, std::int64_t mday, std::int64_t hour,
                          std::int64_t minute, std::int64_t second) {
    const std::int64_t y = year + FloorDiv(month0, 12);
    const int m = static_cast<int>(month0 - FloorDiv(month0, 12) * 12);
    const std::int64_t days = DaysFromCivil(y, m + 1, 1) + (mday - 1);
    return days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

std::int64_t NaiveSeconds(const std::tm& tm) {
    return NaiveSeconds(std::int64_t{tm.tm_year} + 1900, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

bool ToLocalTm(std::int64_t seconds, std::tm& out) {
    const auto t = static_cast<std::time_t>(seconds);
#ifdef _WIN32
    return localtime_s(&out, &t) == 0;
#else
    return localtime_r(&t, &out) != nullptr;
#endif
}

// Local time of a clock reading (naive local seconds), as mktime reads it with
// the daylight-saving flag left to the zone rules. -1 when mktime fails.
std::int64_t MakeTime(std::int64_t naiveLocal) {
    const std::int64_t day = FloorDiv(naiveLocal, kSecondsPerDay);
    const std::int64_t secondOfDay = naiveLocal - day * kSecondsPerDay;
    const CivilDate date = CivilFromDays(day);
    std::tm tm{};
    tm.tm_year = static_cast<int>(date.year - 1900);
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_hour = static_cast<int>(secondOfDay / 3600);
    tm.tm_min = static_cast<int>(secondOfDay / 60 % 60);
    tm.tm_sec = static_cast<int>(secondOfDay % 60);
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? -1 : static_cast<std::int64_t>(t);
}

// The C library's zone conversions are slow next to the rest of a load or a
// purge, and a zone's offset changes only a few times a year. So offsets are
// cached per day: a day whose offset is the same at both its ends is taken to
// have that offset throughout; any other day goes to the C library each time.
// The cache is dropped whenever the TZ variable changes.
class ZoneCache {
public:
    // Offset of local time from UTC at the UTC moment utc, or false when the
    // library must be asked for this moment itself.
    bool OffsetAtUtc(std::int64_t utc, std::int64_t& offset) {
        Revalidate();
        const std::int64_t day = FloorDiv(utc, kSecondsPerDay);
        Entry& e = utcDays_[Slot(day)];
        if (!e.filled || e.day != day) {
            e = Entry{day, 0, false, true};
            std::tm a{}, b{};
            const std::int64_t start = day * kSecondsPerDay;
            const std::int64_t end = start + kSecondsPerDay - 1;
            if (ToLocalTm(start, a) && ToLocalTm(end, b)) {
                const std::int64_t offA = NaiveSeconds(a) - start;
                const std::int64_t offB = NaiveSeconds(b) - end;
                e.uniform = offA == offB;
                e.offset = offA;
            }
        }
        offset = e.offset;
        return e.uniform;
    }

    // Offset of local time from UTC for the local clock reading naiveLocal.
    bool OffsetAtLocal(std::int64_t naiveLocal, std::int64_t& offset) {
        Revalidate();
        const std::int64_t day = FloorDiv(naiveLocal, kSecondsPerDay);
        Entry& e = localDays_[Slot(day)];
        if (!e.filled || e.day != day) {
            e = Entry{day, 0, false, true};
            const std::int64_t start = day * kSecondsPerDay;
            const std::int64_t next = start + kSecondsPerDay;
            const std::int64_t t0 = MakeTime(start);
            const std::int64_t t1 = MakeTime(next);
            if (t0 != -1 && t1 != -1) {
                e.uniform = (start - t0) == (next - t1);
                e.offset = start - t0;
            }
        }
        offset = e.offset;
        return e.uniform;
    }

    // Within a LocalZoneScope the zone was checked when the scope began.
    void EnterScope() {
        Revalidate();
        ++scopes_;
    }
    void LeaveScope() { --scopes_; }

private:
    struct Entry {
        std::int64_t day = 0;
        std::int64_t offset = 0;
        bool uniform = false;
        bool filled = false;
    };
    static constexpr std::size_t kSlots = 4096;
    static std::size_t Slot(std::int64_t day) { return static_cast<std::size_t>(day) & (kSlots - 1); }

    void Revalidate() {
        if (scopes_ > 0) return;
        const char* tz = std::getenv("TZ");
        const bool hasTz = tz != nullptr;
        if (hasTz == hadTz_ && (!hasTz || tzValue_ == tz)) return;
        hadTz_ = hasTz;
        tzValue_ = hasTz ? tz : "";
        utcDays_.fill(Entry{});
        localDays_.fill(Entry{});
    }

    int scopes_ = 0;
    bool hadTz_ = false;
    std::string tzValue_;
    std::array<Entry, kSlots> utcDays_{};
    std::array<Entry, kSlots> localDays_{};
};

ZoneCache& Cache() {
    thread_local ZoneCache cache;
    return cache;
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

LocalZoneScope::LocalZoneScope() {
    Cache().EnterScope();
}

LocalZoneScope::~LocalZoneScope() {
    Cache().LeaveScope();
}

bool IsScanSpace(unsigned char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

bool ScanUnsigned(std::string_view text, std::size_t& pos, std::uint32_t& out) {
    std::size_t p = pos;
    while (p < text.size() && IsScanSpace(static_cast<unsigned char>(text[p]))) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    if (p >= text.size() || text[p] < '0' || text[p] > '9') return false;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        const auto digit = static_cast<std::uint64_t>(text[p] - '0');
        if (value > (UINT64_MAX - digit) / 10) overflow = true;
        value = value * 10 + digit;
    }
    std::uint32_t result;
    if (overflow)
        result = negative ? 0u : 0xFFFFFFFFu;
    else
        result = static_cast<std::uint32_t>(negative ? (0 - value) : value);
    out = result;
    pos = p;
    return true;
}

std::size_t FormatBanTime(BanTime seconds, char (&out)[32]) {
    if (seconds <= 0) {
        kUnbanedText.copy(out, kUnbanedText.size());
        return kUnbanedText.size();
    }
    std::int64_t local;
    std::int64_t offset;
    if (Cache().OffsetAtUtc(seconds, offset)) {
        local = seconds + offset;
    } else {
        std::tm tm{};
        if (!ToLocalTm(seconds, tm)) return FormatBanTime(0, out);
        local = NaiveSeconds(tm);
    }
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

BanTime ParseBanTime(std::string_view text) {
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    if (EqualsIgnoringAsciiCase(text, kUnbanedText)) return 0;

    // Every field starts at 0 (day 0, January, year 1900, midnight); the scan
    // fills them in order and stops at the first one it cannot read.
    std::uint32_t mday = 0, year = 0, hour = 0, minute = 0;
    int month = 0;
    std::size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < text.size() && IsScanSpace(static_cast<unsigned char>(text[pos]))) ++pos;
    };
    [&] {
        if (!ScanUnsigned(text, pos, mday)) return;
        skipSpace();
        const std::size_t wordStart = pos;
        while (pos < text.size() && !IsScanSpace(static_cast<unsigned char>(text[pos]))) ++pos;
        if (pos == wordStart) return;
        const std::string_view word = text.substr(wordStart, pos - wordStart);
        for (std::size_t m = 0; m < kMonthNames.size(); ++m)
            if (EqualsIgnoringAsciiCase(word, kMonthNames[m])) month = static_cast<int>(m);
        skipSpace();
        if (!ScanUnsigned(text, pos, year)) return;
        skipSpace();
        if (!ScanUnsigned(text, pos, hour)) return;
        if (pos >= text.size() || text[pos] != ':') return;
        ++pos;
        ScanUnsigned(text, pos, minute);
    }();

    // The scanned values land in signed 32-bit fields, as in a C tm.
    const auto asField = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
    const std::int32_t yearsSince1900 = static_cast<std::int32_t>(year - 1900u);
    if (yearsSince1900 < 70) return -1;

    const std::int64_t naive =
        NaiveSeconds(std::int64_t{yearsSince1900} + 1900, month, asField(mday), asField(hour), asField(minute), 0);
    // Far outside the range no zone offset can bring the moment back in.
    if (naive < -2 * kSecondsPerDay || naive > kLastBanTime + 2 * kSecondsPerDay) return -1;

    std::int64_t offset;
    const std::int64_t result = Cache().OffsetAtLocal(naive, offset) ? naive - offset : MakeTime(naive);
    if (result < 1 || result > kLastBanTime) return -1;
    return result;
}

}  // namespace qev
