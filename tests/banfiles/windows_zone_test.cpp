// TZ on Windows: the runtime reads only rules of three-letter names and
// takes anything else as UTC, so anything else is an unknown zone, and the
// zone model then follows the zone set in Windows, as with no TZ at all.
#include <gtest/gtest.h>

#include "test_support.h"
#include "zone_model.h"

namespace qev {
namespace {

using test::ScopedZone;

TEST(WindowsZone, OnlyRulesTheRuntimeReadsAreKnown) {
    struct Case {
        const char* tz;
        bool unknown;
    };
    for (const Case c :
         {Case{"", false}, Case{"UTC", false}, Case{"GMT", false}, Case{"UTC0", false}, Case{"MSK-3", false},
          Case{"EST5EDT", false}, Case{"NST3:30", false}, Case{"CET-1CEST,M3.5.0,M10.5.0/3", false},
          Case{"Europe/Moscow", true}, Case{":Europe/Moscow", true}, Case{"<+03>-3", true}, Case{"Bogus", true},
          Case{"EST", true}, Case{"MS-3", true}}) {
        SCOPED_TRACE(c.tz);
        ScopedZone zone(c.tz);
        EXPECT_EQ(UnknownTimeZone().has_value(), c.unknown);
    }
}

// The offsets of every day of a year, as a model of the zone in use sees them.
std::vector<std::int64_t> OffsetsOf2030() {
    ZoneModel model;
    std::vector<std::int64_t> offsets;
    for (std::int64_t day = 0; day < 365; ++day) offsets.push_back(model.OffsetAt(1893456000 + day * 86400).value());
    return offsets;
}

TEST(WindowsZone, AZoneNameGivesTheZoneSetInWindows) {
    const std::vector<std::int64_t> system = [] {
        ScopedZone none("");
        return OffsetsOf2030();
    }();
    ScopedZone zone("Europe/Moscow");
    EXPECT_EQ(OffsetsOf2030(), system);
}

}  // namespace
}  // namespace qev
