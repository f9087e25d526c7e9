// The zone model against the C library, in every zone the system has: the
// local clock it shows at, just before and just after every change of
// offset; and clock times read back by the rules (one moment: that moment;
// skipped: after the gap; repeated: the earlier), checked against a
// brute-force reference that asks localtime for every candidate.
#include "zone_model.h"

#include <gtest/gtest.h>

#include <iostream>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ban_list_file.h"
#include "ban_time.h"
#include "test_support.h"

namespace qev {
namespace {

namespace fs = std::filesystem;
using test::ScopedZone;

constexpr std::int64_t k2100 = 4102444800;  // 2100-01-01 00:00 UTC

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// The local clock of t as seconds, straight from localtime_r.
std::optional<std::int64_t> LocalClock(std::int64_t t) {
    const auto time = static_cast<std::time_t>(t);
    std::tm tm{};
    if (localtime_r(&time, &tm) == nullptr) return std::nullopt;
    return DaysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)) *
               86400 +
           tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

std::string LibraryText(std::int64_t t) {
    const auto time = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&time, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%d %b %Y %H:%M:00", &tm);
    return text;
}

// The three rules by brute force: every offset seen within 27 hours (hour by
// hour; no zone keeps an offset for less than an hour) is a
// candidate; the earliest that reads back is the answer; with none, the
// clock skipped the time, and the offset just before the jump past it counts.
std::int64_t ReferenceLocalToUtc(std::int64_t local) {
    std::set<std::int64_t> offsets;
    for (std::int64_t t = local - 27 * 3600; t <= local + 27 * 3600; t += 3600) offsets.insert(*LocalClock(t) - t);
    std::optional<std::int64_t> best;
    for (std::int64_t offset : offsets) {
        const std::int64_t t = local - offset;
        if (LocalClock(t) == local && (!best || t < *best)) best = t;
    }
    if (best) return *best;
    std::int64_t before = local - 27 * 3600, after = local + 27 * 3600;  // clock(before) < local < clock(after)
    while (after - before > 1) {
        const std::int64_t middle = before + (after - before) / 2;
        (*LocalClock(middle) < local ? before : after) = middle;
    }
    return local - (*LocalClock(before) - before);
}

// Every zone file once: names that share their data (old names, aliases)
// count as one zone.
std::vector<std::string> SystemZones() {
    std::vector<std::string> zones;
    std::set<std::string> seen;
    const fs::path root = "/usr/share/zoneinfo";
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        if (it->is_directory() && (name == "posix" || name == "right")) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->is_symlink() || name == "localtime" || name == "posixrules") continue;
        const std::string data = test::ReadBytes(it->path());
        if (data.starts_with("TZif") && seen.insert(data).second) zones.push_back(name);
    }
    std::sort(zones.begin(), zones.end());
    return zones;
}

TEST(ZoneModel, AgreesWithTheCLibraryInEveryZone) {
    const std::vector<std::string> zones = SystemZones();
    if (zones.empty()) GTEST_SKIP() << "no zoneinfo on this system";
    std::mt19937_64 random(11);
    std::uniform_int_distribution<std::int64_t> anyMoment(1, k2100);
    int gaps = 0, repeats = 0;
    for (const std::string& zone : zones) {
        SCOPED_TRACE(zone);
        ScopedZone scoped(zone.c_str());
        const LocalZoneScope scope;
        const ZoneModel& model = scope.Zone();
        const std::vector<std::int64_t> changes = model.Changes(1, k2100);
        int failures = 0;
        auto check = [&](std::int64_t t) {
            if (t <= 0 || failures > 3) return;
            const std::string expected = LibraryText(t);
            if (BanTimeToText(t) != expected) {
                ++failures;
                ADD_FAILURE() << t << ": " << BanTimeToText(t) << " instead of " << expected;
            }
        };
        for (std::int64_t change : changes)
            for (std::int64_t dt : {-60, -1, 0, 60}) check(change + dt);
        for (int i = 0; i < 200; ++i) check(anyMoment(random));

        // Clock times on both sides of each change until 2040.
        for (std::int64_t change : changes) {
            if (change > 2208988800) break;
            const std::int64_t before = *LocalClock(change - 1) - (change - 1);
            const std::int64_t after = *LocalClock(change) - change;
            (after > before ? gaps : repeats) += 1;
            for (std::int64_t base : {change + before, change + after})
                for (std::int64_t dt : {-1800, 0, 1800}) {
                    const std::int64_t local = (base + dt) / 60 * 60;
                    const auto got = model.LocalToUtc(local);
                    ASSERT_TRUE(got.has_value()) << local;
                    ASSERT_EQ(*got, ReferenceLocalToUtc(local)) << "local clock " << local << " near change " << change;
                }
        }
    }
    std::cout << "[          ] " << zones.size() << " zones\n";
    // The sweep met both kinds of change.
    EXPECT_GT(gaps, 1000);
    EXPECT_GT(repeats, 1000);
}

struct RuleCase {
    const char* zone;
    const char* text;
    const char* shows;  // BanTimeToText of the result
};

// Gaps at local midnight, Dublin's negative summer time, Lord Howe's half
// hour, local mean time with seconds, and the repeated hour.
TEST(ParseBanTime, FollowsTheRulesInTrickyZones) {
    const RuleCase cases[] = {
        {"Europe/Dublin", "28 Mar 2021 01:30", "28 Mar 2021 02:30:00"},      // skipped: after the gap
        {"Africa/Casablanca", "16 Mar 1984 00:30", "16 Mar 1984 01:30:00"},  // a gap at midnight
        {"Europe/Berlin", "31 Oct 2021 02:30", "31 Oct 2021 02:30:00"},      // repeated: summer time
        {"Australia/Lord_Howe", "03 Oct 2021 02:15", "03 Oct 2021 02:45:00"},
        {"Australia/Lord_Howe", "04 Apr 2021 01:45", "04 Apr 2021 01:45:00"},
        {"America/Sao_Paulo", "04 Nov 2018 00:30", "04 Nov 2018 01:30:00"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        ScopedZone zone(c.zone);
        const BanTime t = ParseBanTime(c.text);
        EXPECT_EQ(BanTimeToText(t), c.shows);
        EXPECT_EQ(t, ReferenceLocalToUtc(*LocalClock(t) / 60 * 60 == *LocalClock(t) ? *LocalClock(t) : t));
    }
    // The earlier of the two Berlin moments: still summer time, UTC+2.
    ScopedZone zone("Europe/Berlin");
    EXPECT_EQ(ParseBanTime("31 Oct 2021 02:30"), 1635640200);
}

// The answer does not depend on what was read before, in any order.
TEST(ParseBanTime, GivesTheSameAnswerWhateverCameBefore) {
    ScopedZone zone("Europe/Berlin");
    std::vector<std::string> texts = {"31 Oct 2021 02:30", "31 Oct 2021 01:30", "31 Oct 2021 03:30",
                                      "28 Mar 2021 02:30", "01 Jan 2030 12:00", "31 Oct 2021 02:59",
                                      "25 Oct 2099 02:15", "05 Mar 1975 10:00"};
    std::map<std::string, BanTime> first;
    for (const std::string& text : texts) first[text] = ParseBanTime(text);
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(texts.begin(), texts.end(), random);
        const LocalZoneScope scope;
        for (const std::string& text : texts) EXPECT_EQ(ParseBanTime(text), first[text]) << text;
    }
}

std::string LoadAndSave(const std::string& bytes) {
    test::TempDir dir;
    test::WriteBytes(dir / "qev_ban.dat", bytes);
    BanTable table;
    EXPECT_FALSE(LoadBanList(dir / "qev_ban.dat", table));
    StringSink out;
    EXPECT_FALSE(SaveBanList(table, out));
    return out.text;
}

// Minutes the text cannot tell apart, or cannot show, come back as stored.
TEST(BanListRoundTrip, UneditedRecordsComeBackByteForByte) {
    struct Case {
        const char* zone;
        std::vector<std::int32_t> minutes;
    };
    const Case cases[] = {
        // Both moments of the repeated hour, and the hour itself.
        {"Europe/Berlin", {27264340, 27264400, 27264370, 27264430}},
        {"Australia/Lord_Howe", {26933910, 26933925, 26933940}},
        // Local mean time with seconds in the offset.
        {"Africa/Monrovia", {1000000, 1000001, 500000}},
        {"UTC0", {0, -1, -5, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedZone zone(c.zone);
        std::string bytes;
        for (std::size_t i = 0; i < c.minutes.size(); ++i)
            bytes += test::ListRecord(static_cast<std::uint32_t>(i), c.minutes[i]);
        EXPECT_EQ(LoadAndSave(bytes), bytes);
    }
    ScopedZone zone("America/New_York");
    std::mt19937_64 random(5);
    std::string bytes;
    std::uniform_int_distribution<std::int32_t> near(25000000, 40000000);  // 2017 to 2046, DST changes included
    for (int i = 0; i < 20000; ++i)
        bytes += test::ListRecord(static_cast<std::uint32_t>(random()),
                                  i % 3 == 0 ? static_cast<std::int32_t>(random()) : near(random));
    EXPECT_EQ(LoadAndSave(bytes), bytes);
}

// An edited cell is read anew: the kept Minutes only hold for the text they made.
TEST(BanListRoundTrip, AnEditedTimeIsReadFromItsText) {
    ScopedZone zone("UTC0");
    test::TempDir dir;
    test::WriteBytes(dir / "qev_ban.dat", test::ListRecord(1, -5) + test::ListRecord(2, 27264370));
    BanTable table;
    ASSERT_FALSE(LoadBanList(dir / "qev_ban.dat", table));
    table.SubItemsPut(0, 0, "05 Mar 2021 14:30");
    table.SetCaption(1, "3");  // another cell of the row: the time keeps its Minutes
    StringSink out;
    ASSERT_FALSE(SaveBanList(table, out));
    EXPECT_EQ(out.text, test::ListRecord(1, 26915910) + test::ListRecord(3, 27264370));
}

TEST(UnknownTimeZone, NamesOnlyAZoneTheSystemLacks) {
    struct Case {
        const char* tz;
        bool unknown;
    };
    for (const Case c : {Case{"Nowhere/Bogus", true}, Case{"Europe/Berlin", false}, Case{":Europe/Berlin", false},
                         Case{"UTC0", false}, Case{"MSK-3", false}, Case{"<+03>-3", false},
                         Case{"CET-1CEST,M3.5.0,M10.5.0/3", false}, Case{"Bogus", true}}) {
        SCOPED_TRACE(c.tz);
        ScopedZone zone(c.tz);
        EXPECT_EQ(UnknownTimeZone().has_value(), c.unknown);
    }
}

}  // namespace
}  // namespace qev
