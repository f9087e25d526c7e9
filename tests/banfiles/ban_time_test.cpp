#include "ban_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "number_scan.h"
#include "test_support.h"

namespace qev {
namespace {

using test::ScopedZone;

// Fixed offsets that both the GNU and the Windows C library read alike.
// Summer time only where the GNU library runs: the Windows runtime reads no
// rules from TZ, and under Wine it applies no summer time to a TZ that a
// program sets for itself.
constexpr const char* kUtc = "UTC0";
constexpr const char* kEastThree = "MSK-3";
#ifndef _WIN32
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kUsEastern = "EST5EDT";
#endif
constexpr BanTime k2021Mar05_1430 = 1614954600;  // 2021-03-05 14:30:00 UTC

struct TextCase {
    const char* zone;
    BanTime seconds;
    const char* text;
};

// Names the case when it fails.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.seconds << " in " << c.zone;
}

class BanTimeToTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(BanTimeToTextTest, FormatsLocalTime) {
    const TextCase& c = GetParam();
    ScopedZone zone(c.zone);
    EXPECT_EQ(BanTimeToText(c.seconds), c.text);
}

const TextCase kTextCases[] = {TextCase{kUtc, 0, "unbaned"},
                               TextCase{kUtc, -60, "unbaned"},
                               TextCase{kUtc, k2021Mar05_1430, "05 Mar 2021 14:30:00"},
                               TextCase{kUtc, k2021Mar05_1430 + 59, "05 Mar 2021 14:30:00"},
                               TextCase{kEastThree, k2021Mar05_1430, "05 Mar 2021 17:30:00"},
#ifndef _WIN32
                               TextCase{kCentralEurope, k2021Mar05_1430, "05 Mar 2021 15:30:00"},
                               TextCase{kCentralEurope, 1625495400, "05 Jul 2021 16:30:00"},  // summer time
                               TextCase{kUsEastern, k2021Mar05_1430, "05 Mar 2021 09:30:00"},
#endif
                               TextCase{kUtc, 2147483700, "19 Jan 2038 03:15:00"},
                               TextCase{kUtc, kLastBanTime, "23 Jan 6053 02:07:00"},
                               TextCase{kUtc, 60, "01 Jan 1970 00:01:00"}};

INSTANTIATE_TEST_SUITE_P(Cases, BanTimeToTextTest, testing::ValuesIn(kTextCases));

struct ParseCase {
    const char* text;
    BanTime expected;
};

// Names the case when it fails.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.text);
}

class ParseBanTimeUtcTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseBanTimeUtcTest, ReadsText) {
    ScopedZone zone(kUtc);
    EXPECT_EQ(ParseBanTime(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Keyword, ParseBanTimeUtcTest,
                         testing::Values(ParseCase{"unbaned", 0}, ParseCase{"UNBANED", 0}, ParseCase{"Unbaned", 0},
                                         ParseCase{"unbaned ", -1}, ParseCase{" unbaned", -1}, ParseCase{"", -1},
                                         ParseCase{"tomorrow", -1}));

INSTANTIATE_TEST_SUITE_P(Forms, ParseBanTimeUtcTest,
                         testing::Values(ParseCase{"05 Mar 2021 14:30:00", k2021Mar05_1430},
                                         ParseCase{"05 MAR 2021 14:30:00", k2021Mar05_1430},
                                         ParseCase{"5 mar 2021 14:30", k2021Mar05_1430},
                                         ParseCase{" 05\tMar\n2021  14:30", k2021Mar05_1430},
                                         ParseCase{"05 Mar 2021 14: 30", k2021Mar05_1430},
                                         ParseCase{"+05 Mar +2021 14:30", k2021Mar05_1430},
                                         ParseCase{"05 Mar 2021 14:30:59", k2021Mar05_1430},
                                         ParseCase{"05 Mar 2021 14:30 and more", k2021Mar05_1430},
                                         ParseCase{"05 Mar 2021", 1614902400},     // fields not read stay at midnight
                                         ParseCase{"05 Mar 2021 14", 1614952800},  // minute 0
                                         ParseCase{"05 Mar 2021 14.30", 1614952800},    // ':' must follow the hour
                                         ParseCase{"05 Mar 2021 14 :30", 1614952800},   // no blank before ':'
                                         ParseCase{"05 March 2021 14:30", 1609857000},  // whole word only: January
                                         ParseCase{"05 Mar. 2021 14:30", 1609857000},
                                         ParseCase{"05 Decemberxxxxxxxxxxxxxxxxxxxxxx 2021 14:30", 1609857000},
                                         ParseCase{"Mar 2021 14:30", -1},  // no day: the scan stops before the year
                                         ParseCase{"05 Mar 2021 14:30\0 junk", k2021Mar05_1430}));

INSTANTIATE_TEST_SUITE_P(
    CarryingAndRange, ParseBanTimeUtcTest,
    testing::Values(ParseCase{"31 Feb 2021 10:00", 1614765600},  // 3 March
                    ParseCase{"400 Jan 1969 00:00", -1},         // the year itself is checked, before any carrying
                    ParseCase{"04 Mar 2021 24:00", 1614902400},  // hour 24 is the next day
                    ParseCase{"0 Mar 2021", 1614470400},         // day 0: last day of February
                    ParseCase{"-1 Mar 2021", 1614384000},        // -1 reads as 2^32 - 1, a signed -1
                    ParseCase{"4294967297 Mar 2021 00:00", 1614556800},       // modulo 2^32: day 1
                    ParseCase{"99999999999999999999 Mar 2021", 1614384000},   // beyond 64 bits: 2^32 - 1
                    ParseCase{"-99999999999999999999 Mar 2021", 1614470400},  // beyond 64 bits after '-': 0
                    ParseCase{"05 Mar 1969 10:00", -1}, ParseCase{"01 Jan 1970 00:00", -1},
                    ParseCase{"01 Jan 1970 00:01", 60}, ParseCase{"19 Jan 2038 03:14", 2147483640},
                    ParseCase{"19 Jan 2038 03:15", 2147483700}, ParseCase{"05 Mar 2039 10:00", 2182932000},
                    ParseCase{"23 Jan 6053 02:07", kLastBanTime}, ParseCase{"23 Jan 6053 02:08", -1},
                    ParseCase{"01 Jan 99999 00:00", -1}, ParseCase{"01 Jan 4294967295 00:00", -1}));

TEST(ParseBanTime, ReadsLocalTimeOfTheZone) {
    {
        ScopedZone zone(kEastThree);
        EXPECT_EQ(ParseBanTime("05 Mar 2021 17:30:00"), k2021Mar05_1430);
    }
#ifndef _WIN32
    {
        ScopedZone zone(kCentralEurope);
        EXPECT_EQ(ParseBanTime("05 Jul 2021 16:30:00"), 1625495400);
        // 02:30 on 28 March 2021 does not exist there: read with the winter
        // offset it is 01:30 UTC, shown as 03:30 summer time.
        EXPECT_EQ(ParseBanTime("28 Mar 2021 02:30"), 1616895000);
        EXPECT_EQ(BanTimeToText(1616895000), "28 Mar 2021 03:30:00");
    }
    {
        ScopedZone zone(kUsEastern);
        EXPECT_EQ(ParseBanTime("05 Mar 2021 09:30"), k2021Mar05_1430);
        // 02:30 on 14 March 2021 is skipped: after the gap, 03:30 summer time.
        EXPECT_EQ(ParseBanTime("14 Mar 2021 02:30"), 1615707000);
        EXPECT_EQ(BanTimeToText(1615707000), "14 Mar 2021 03:30:00");
        // 01:30 on 7 November 2021 comes twice: the earlier, summer time.
        EXPECT_EQ(ParseBanTime("07 Nov 2021 01:30"), 1636263000);
    }
#endif
}

// Every whole minute the ban list can hold reads back to itself, in zones
// with and without daylight-saving time, east and west of UTC. Sampled across
// the whole range, and minute by minute around the clock changes.
class RoundTripTest : public testing::TestWithParam<const char*> {};

TEST_P(RoundTripTest, TextOfEveryMinuteReadsBack) {
    ScopedZone zone(GetParam());
    auto check = [](std::int64_t minutes) {
        const BanTime t = minutes * 60;
        const std::string text = BanTimeToText(t);
        // West of UTC the first hours are still 1969 locally; and in the hour
        // the clock repeats one text names two moments.
        if (text.find(" 1969 ") != std::string::npos) return;
        for (BanTime shift : {1800, 3600})
            if (text == BanTimeToText(t - shift) || text == BanTimeToText(t + shift)) return;
        ASSERT_EQ(ParseBanTime(text), t) << text;
        ASSERT_EQ(BanTimeToText(ParseBanTime(text)), text);
    };
    std::mt19937_64 random(42);
    std::uniform_int_distribution<std::int64_t> anyMinute(1, 2147483647);
    for (int i = 0; i < 200000; ++i) check(anyMinute(random));
    for (std::int64_t m = 1; m < 3 * 1440; ++m) check(m);
    for (std::int64_t m = 2147483647 - 3 * 1440; m <= 2147483647; ++m) check(m);
    // Clock changes of 2021 in Europe, the US and the south, and of 2040.
    for (BanTime day : {BanTime{1616889600}, BanTime{1635638400}, BanTime{1615680000}, BanTime{1636243200},
                        BanTime{1633219200}, BanTime{1617494400}, BanTime{2216246400}, BanTime{2234995200}})
        for (std::int64_t m = day / 60 - 1440; m < day / 60 + 2 * 1440; ++m) check(m);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Zones, RoundTripTest, testing::Values(kUtc, kEastThree, "NST3:30"));
#else
INSTANTIATE_TEST_SUITE_P(Zones, RoundTripTest,
                         testing::Values(kUtc, kEastThree, kCentralEurope, kUsEastern, "<-0930>9:30",
                                         "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"));
#endif

// The text ends at its first NUL byte, wherever it stands.
TEST(ParseBanTime, TheTextEndsAtItsFirstNul) {
    using namespace std::string_view_literals;
    ScopedZone zone(kUtc);
    EXPECT_EQ(ParseBanTime("unbaned\0 and more"sv), 0);
    EXPECT_EQ(ParseBanTime("05 Mar\0 2021 14:30"sv), -1);  // read on, the month word would be "Mar\0"
    EXPECT_EQ(ParseBanTime("05 Mar 2021 14:30\0 junk"sv), k2021Mar05_1430);
}

// White space is the C set: blank, tab, LF, VT, FF, CR; nothing from 0x80 up.
TEST(ScanUnsigned, SkipsExactlyTheCWhiteSpace) {
    for (int c = 0; c < 256; ++c) {
        if ((c >= '0' && c <= '9') || c == '+' || c == '-') continue;
        const std::string text = std::string(1, static_cast<char>(c)) + "5";
        std::size_t pos = 0;
        std::uint32_t value = 0;
        const bool space = c == ' ' || (c >= 0x09 && c <= 0x0D);
        EXPECT_EQ(ScanUnsigned(text, pos, value), space) << "byte " << c;
        EXPECT_EQ(IsScanSpace(static_cast<unsigned char>(c)), space) << "byte " << c;
    }
}

TEST(ParseBanTime, FollowsAChangeOfZone) {
    BanTime utc, east;
    {
        ScopedZone zone(kUtc);
        utc = ParseBanTime("05 Mar 2021 14:30");
    }
    {
        ScopedZone zone(kEastThree);
        east = ParseBanTime("05 Mar 2021 14:30");
    }
    EXPECT_EQ(utc - east, 3 * 3600);
}

// Threads that convert, with the zone they keep and under a scope of their
// own, come and go many times: each gets the same text, and each thread's
// end frees what it kept (the exit of a thread once read freed memory here
// on Windows).
TEST(BanTimeToText, ThreadsThatComeAndGoConvertAlike) {
    ScopedZone zone(kEastThree);
    const std::string expected = BanTimeToText(k2021Mar05_1430);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::string> texts(8);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < texts.size(); ++t)
            threads.emplace_back([&texts, t] {
                if (t % 2 == 0) {
                    const LocalZoneScope scope;
                    texts[t] = BanTimeToText(k2021Mar05_1430);
                } else {
                    texts[t] = BanTimeToText(k2021Mar05_1430);
                }
            });
        for (std::thread& thread : threads) thread.join();
        for (const std::string& text : texts) ASSERT_EQ(text, expected) << "round " << round;
    }
}

TEST(ScanUnsigned, ReadsTheCScanNumberForm) {
    struct Case {
        const char* text;
        bool read;
        std::uint32_t value;
        std::size_t end;
    };
    for (const Case& c :
         {Case{"42abc", true, 42, 2}, Case{"  \t42", true, 42, 5}, Case{"-1", true, 4294967295u, 2},
          Case{"+7", true, 7, 2}, Case{"- 7", false, 0, 0}, Case{"abc", false, 0, 0}, Case{"", false, 0, 0},
          Case{"4294967296", true, 0, 10}, Case{"18446744073709551615", true, 4294967295u, 20},
          Case{"18446744073709551616", true, 4294967295u, 20}, Case{"-18446744073709551616", true, 0, 21}}) {
        std::size_t pos = 0;
        std::uint32_t value = 0;
        EXPECT_EQ(ScanUnsigned(c.text, pos, value), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        EXPECT_EQ(pos, c.end) << c.text;
    }
}

}  // namespace
}  // namespace qev

namespace qev {
namespace {

// Texts shaped as the writer writes them are read straight, without the
// scan; a blank in front sends the same text through the scan, which must
// read the same moment: any digits (day 00, hour 99), any month word.
TEST(ParseBanTime, WrittenShapeReadsAsTheScanReadsIt) {
    test::ScopedZone zone(test::kBerlinZone);
    std::mt19937 random(5);
    const std::string words[] = {"Jan", "mar", "DEC", "Oct", "Xyz", "Ma ", "Feb"};
    for (int i = 0; i < 20000; ++i) {
        char text[32];
        const auto digit = [&](int high) { return static_cast<char>('0' + random() % static_cast<unsigned>(high)); };
        std::snprintf(text, sizeof text, "%c%c %s %c%c%c%c %c%c:%c%c:%c%c", digit(4), digit(10),
                      words[random() % std::size(words)].c_str(), digit(3), digit(10), digit(10), digit(10), digit(3),
                      digit(10), digit(7), digit(10), digit(10), digit(10));
        ASSERT_EQ(ParseBanTime(text), ParseBanTime(std::string(" ") + text)) << text;
    }
}

}  // namespace
}  // namespace qev
