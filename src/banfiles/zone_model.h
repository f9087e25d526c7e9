// The local time zone as spans of constant UTC offset, found by asking the C
// library's localtime once per day of the years in use and narrowing each
// change down to its second. UTC to local agrees with localtime everywhere;
// local to UTC follows fixed rules, whatever was converted before:
//   - a clock time that names one moment gives that moment;
//   - a clock time the clock skips is read with the offset in force before
//     the change, so it lands after the gap;
//   - a clock time the clock repeats gives the earlier of its two moments.
// A model reads the zone (TZ, or the system's) when it is made; it learns the
// offsets of a stretch of time the first time it is asked about it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qev {

class ZoneModel {
public:
    ZoneModel();

    // The offset of local time from UTC at the UTC moment utc, in seconds;
    // nothing when the C library has no local time for it.
    std::optional<std::int64_t> OffsetAt(std::int64_t utc) const;

    // The UTC moment of a local clock reading (seconds since 1970 as if the
    // local clock were UTC), by the rules above; nothing when the C library
    // has no local time near it.
    std::optional<std::int64_t> LocalToUtc(std::int64_t local) const;

    // The moments, within [from, to), at which the offset changes.
    std::vector<std::int64_t> Changes(std::int64_t from, std::int64_t to) const;

    // Offsets are learnt a stretch of time at a time. A caller that will ask
    // later about many moments can have their stretches learnt now, while
    // the zone is still the one the model was made for: mark each moment's
    // stretch (StretchOf, below StretchCount; nothing for moments outside
    // them) and learn the marked ones.
    static std::optional<std::size_t> StretchOf(std::int64_t utc);
    static std::size_t StretchCount();
    void LearnStretch(std::size_t stretch) const;

private:
    struct Span {
        std::int64_t start;
        std::int64_t offset;
    };
    struct Chunk {
        bool known = false;
        bool failed = false;
        std::vector<Span> spans;  // from the chunk's start, in order
    };
    const Chunk& ChunkAt(std::int64_t index) const;
    Chunk Probe(std::int64_t index) const;

    mutable std::vector<Chunk> chunks_;  // by index - kFirstChunk
    bool windowsZone_ = false;           // Windows: TZ unreadable, so the zone set in Windows
};

// The TZ setting when it names no zone the system knows (the C library then
// uses UTC); nothing when TZ is unset, empty, a POSIX rule or a known zone.
// On Windows: TZ when the C runtime cannot read it (it reads only rules such
// as MSK-3, not zone names); a ZoneModel then asks Windows for the zone set
// in it instead of taking UTC as the runtime would.
std::optional<std::string> UnknownTimeZone();

// What is used instead of an unknown TZ, for the warning: "UTC", or on
// Windows "the zone set in Windows".
std::string_view UnknownTimeZoneStandIn();

}  // namespace qev
