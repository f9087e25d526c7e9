#include "zone_model.h"

#include "civil_time.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace qev {
namespace {

// The offsets are learnt 2^25 seconds (about 388 days) at a time, for the
// moments ban times can hold and a little around them.
constexpr std::int64_t kChunkSeconds = std::int64_t{1} << 25;
constexpr std::int64_t kFirstChunk = -2;
constexpr std::int64_t kLastChunk = (std::int64_t{2147483647} * 60 >> 25) + 2;
// No zone's offset reaches further than this from UTC.
constexpr std::int64_t kWidestOffset = 26 * 3600;

#ifdef _WIN32
// The local clock of utc minus utc in the zone set in Windows, by its
// present rules, as the C runtime reads it when TZ is unset.
std::optional<std::int64_t> WindowsZoneOffset(std::int64_t utc) {
    constexpr std::int64_t kSince1601 = 11644473600;    // 1601-01-01 to 1970-01-01
    constexpr std::int64_t kUntil30000 = 884541340800;  // 1970 to 30000-01-01
    if (utc < -kSince1601 || utc >= kUntil30000) return std::nullopt;
    ULARGE_INTEGER ticks;
    ticks.QuadPart = static_cast<ULONGLONG>(utc + kSince1601) * 10000000;
    const FILETIME file{ticks.LowPart, ticks.HighPart};
    SYSTEMTIME universal, local;
    if (!FileTimeToSystemTime(&file, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return std::nullopt;
    return DaysFromCivil(local.wYear, local.wMonth, local.wDay) * kSecondsPerDay + local.wHour * 3600 +
           local.wMinute * 60 + local.wSecond - utc;
}
#endif

// The local clock of utc minus utc, straight from the C library (on Windows,
// when it cannot read TZ, from the zone set in Windows).
std::optional<std::int64_t> LibraryLocalOffset(std::int64_t utc, bool windowsZone) {
#ifdef _WIN32
    if (windowsZone) return WindowsZoneOffset(utc);
#else
    (void)windowsZone;
#endif
    const auto t = static_cast<std::time_t>(utc);
    std::tm tm{};
#ifdef _WIN32
    if (localtime_s(&tm, &t) != 0) return std::nullopt;
#else
    if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
#endif
    const std::int64_t local =
        DaysFromCivil(std::int64_t{tm.tm_year} + 1900, tm.tm_mon + 1, tm.tm_mday) * kSecondsPerDay + tm.tm_hour * 3600 +
        tm.tm_min * 60 + tm.tm_sec;
    return local - utc;
}

// The Gregorian calendar, weekdays included, repeats every 400 years, and so
// do the rules of a zone. A library that knows no time past some year (the
// Windows C runtime stops at 3000) answers for an earlier year of the cycle.
constexpr std::int64_t kGregorianCycle = std::int64_t{146097} * 86400;

std::optional<std::int64_t> LibraryOffset(std::int64_t utc, bool windowsZone) {
    for (int cycles = 0; cycles < 12; ++cycles, utc -= kGregorianCycle) {
        if (auto offset = LibraryLocalOffset(utc, windowsZone)) return offset;
        if (utc < kGregorianCycle) break;
    }
    return std::nullopt;
}

}  // namespace

ZoneModel::ZoneModel() : chunks_(static_cast<std::size_t>(kLastChunk - kFirstChunk + 1)) {
#ifdef _WIN32
    // The runtime would read a TZ it cannot use as UTC; the zone set in
    // Windows is asked instead.
    windowsZone_ = UnknownTimeZone().has_value();
    _tzset();
#else
    tzset();
#endif
}

ZoneModel::Chunk ZoneModel::Probe(std::int64_t index) const {
    Chunk chunk;
    chunk.known = true;
    const std::int64_t start = index * kChunkSeconds;
    const std::int64_t end = start + kChunkSeconds;
    std::optional<std::int64_t> current = LibraryOffset(start, windowsZone_);
    if (!current) {
        chunk.failed = true;
        return chunk;
    }
    chunk.spans.push_back({start, *current});
    // Once a day; a change found between two probes is narrowed to its second.
    for (std::int64_t at = start; at < end;) {
        const std::int64_t next = std::min(at + kSecondsPerDay, end - 1);
        const std::optional<std::int64_t> there = LibraryOffset(next, windowsZone_);
        if (!there || *there == *current) {
            at = next == end - 1 ? end : next;
            continue;
        }
        std::int64_t before = at, after = next;  // offset(before) == current, offset(after) != current
        while (after - before > 1) {
            const std::int64_t middle = before + (after - before) / 2;
            const std::optional<std::int64_t> m = LibraryOffset(middle, windowsZone_);
            if (m && *m == *current)
                before = middle;
            else
                after = middle;
        }
        const std::optional<std::int64_t> changed = LibraryOffset(after, windowsZone_);
        if (!changed) break;
        chunk.spans.push_back({after, *changed});
        current = changed;
        at = after;
    }
    return chunk;
}

const ZoneModel::Chunk& ZoneModel::ChunkAt(std::int64_t index) const {
    Chunk& chunk = chunks_[static_cast<std::size_t>(index - kFirstChunk)];
    if (!chunk.known) chunk = Probe(index);
    return chunk;
}

std::optional<std::int64_t> ZoneModel::OffsetAt(std::int64_t utc) const {
    const std::int64_t index = FloorDiv(utc, kChunkSeconds);
    if (index < kFirstChunk || index > kLastChunk) return LibraryOffset(utc, windowsZone_);
    const Chunk& chunk = ChunkAt(index);
    if (chunk.failed) return std::nullopt;
    const auto& spans = chunk.spans;
    auto span =
        std::upper_bound(spans.begin(), spans.end(), utc, [](std::int64_t t, const Span& s) { return t < s.start; });
    return std::prev(span)->offset;
}

std::optional<std::size_t> ZoneModel::StretchOf(std::int64_t utc) {
    const std::int64_t index = FloorDiv(utc, kChunkSeconds);
    if (index < kFirstChunk || index > kLastChunk) return std::nullopt;
    return static_cast<std::size_t>(index - kFirstChunk);
}

std::size_t ZoneModel::StretchCount() {
    return static_cast<std::size_t>(kLastChunk - kFirstChunk + 1);
}

void ZoneModel::LearnStretch(std::size_t stretch) const {
    ChunkAt(static_cast<std::int64_t>(stretch) + kFirstChunk);
}

std::vector<std::int64_t> ZoneModel::Changes(std::int64_t from, std::int64_t to) const {
    std::vector<std::int64_t> changes;
    std::optional<std::int64_t> last;
    for (std::int64_t index = std::max(FloorDiv(from, kChunkSeconds), kFirstChunk);
         index <= std::min(FloorDiv(to - 1, kChunkSeconds), kLastChunk); ++index) {
        const Chunk& chunk = ChunkAt(index);
        for (const Span& span : chunk.spans) {
            if (last && span.offset != *last && span.start >= from && span.start < to) changes.push_back(span.start);
            last = span.offset;
        }
    }
    return changes;
}

std::optional<std::int64_t> ZoneModel::LocalToUtc(std::int64_t local) const {
    // Every moment that could show this clock time lies within the widest
    // offset of it; collect the spans of constant offset there.
    const std::int64_t from = local - kWidestOffset, to = local + kWidestOffset;
    const auto first = FloorDiv(from, kChunkSeconds), last = FloorDiv(to, kChunkSeconds);
    if (first < kFirstChunk || last > kLastChunk) {
        const auto offset = LibraryOffset(local, windowsZone_);
        if (!offset) return std::nullopt;
        return local - *offset;
    }
    struct Piece {
        std::int64_t start, end, offset;
    };
    constexpr std::size_t kMostPieces = 32;  // a zone changes a few times a year, not a day
    Piece pieces[kMostPieces];
    std::size_t count = 0;
    for (std::int64_t index = first; index <= last; ++index) {
        const Chunk& chunk = ChunkAt(index);
        // A stretch the library has no local time for (before 1970 on
        // Windows) offers no moment.
        for (std::size_t i = 0; i < chunk.spans.size(); ++i) {
            const Span& span = chunk.spans[i];
            const std::int64_t end =
                i + 1 < chunk.spans.size() ? chunk.spans[i + 1].start : (index + 1) * kChunkSeconds;
            if (end <= from || span.start >= to) continue;
            if (count > 0 && pieces[count - 1].offset == span.offset && pieces[count - 1].end == span.start)
                pieces[count - 1].end = end;
            else if (count < kMostPieces)
                pieces[count++] = {span.start, end, span.offset};
        }
    }
    if (count == 0) return std::nullopt;
    // The earliest moment whose local clock reads this time.
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t utc = local - pieces[i].offset;
        if (utc >= pieces[i].start && utc < pieces[i].end) return utc;
    }
    // None: the clock skipped this time. Read it with the offset before the
    // change, which puts it after the gap.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::int64_t change = pieces[i + 1].start;
        if (local >= change + pieces[i].offset && local < change + pieces[i + 1].offset)
            return local - pieces[i].offset;
    }
    return local - pieces[0].offset;
}

#ifdef _WIN32
namespace {

// What the Windows C runtime reads from TZ: three letters, an offset from
// UTC in hours ("MSK-3", "EST5EDT"; a summer time after it follows the US
// rules), or the three letters UTC or GMT alone. It takes anything else,
// a zone name such as Europe/Moscow among them, as UTC.
bool IsWindowsRuntimeZone(std::string_view tz) {
    const auto letter = [&](std::size_t i) { return i < tz.size() && std::isalpha(static_cast<unsigned char>(tz[i])); };
    if (!letter(0) || !letter(1) || !letter(2)) return false;
    if (tz.size() == 3) return tz == "UTC" || tz == "GMT";
    std::size_t p = 3;
    if (tz[p] == '+' || tz[p] == '-') ++p;
    return p < tz.size() && std::isdigit(static_cast<unsigned char>(tz[p]));
}

}  // namespace

std::optional<std::string> UnknownTimeZone() {
    const char* tz = std::getenv("TZ");
    if (tz == nullptr || *tz == '\0' || IsWindowsRuntimeZone(tz)) return std::nullopt;
    return std::string(tz);
}
#else
std::optional<std::string> UnknownTimeZone() {
    const char* tz = std::getenv("TZ");
    if (tz == nullptr || *tz == '\0') return std::nullopt;
    std::string name = tz;
    if (name[0] == ':') name.erase(0, 1);
    // A POSIX rule: a name of three letters or more (or <...>), then an offset.
    std::size_t p = 0;
    if (!name.empty() && name[0] == '<') {
        p = name.find('>');
        p = p == std::string::npos ? name.size() : p + 1;
    } else {
        while (p < name.size() && std::isalpha(static_cast<unsigned char>(name[p]))) ++p;
        if (p < 3) p = std::string::npos;
    }
    if (p != std::string::npos && p < name.size() &&
        (std::isdigit(static_cast<unsigned char>(name[p])) || name[p] == '+' || name[p] == '-'))
        return std::nullopt;
    std::error_code ec;
    namespace fs = std::filesystem;
    if (fs::path(name).is_absolute()) {
        if (fs::is_regular_file(name, ec)) return std::nullopt;
        return std::string(tz);
    }
    const char* tzdir = std::getenv("TZDIR");
    for (const char* folder : {tzdir, "/usr/share/zoneinfo", "/usr/lib/zoneinfo", "/usr/share/lib/zoneinfo"})
        if (folder != nullptr && fs::is_regular_file(fs::path(folder) / name, ec)) return std::nullopt;
    return std::string(tz);
}
#endif

std::string_view UnknownTimeZoneStandIn() {
#ifdef _WIN32
    return "the zone set in Windows";
#else
    return "UTC";
#endif
}

}  // namespace qev
