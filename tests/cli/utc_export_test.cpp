// export --utc and import of ISO 8601 ban ends: the bytes written, the round
// trip that gives back the same ban list whatever the zones of export and
// import, and the ISO texts import takes and refuses.
#include <gtest/gtest.h>

#include <climits>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

// In Berlin 00:30 and 01:30 UTC on 2021-10-31 both read 02:30; in New York
// 05:30 and 06:30 UTC on 2021-11-07 both read 01:30.
constexpr std::int32_t kBerlinRepeatedFirst = 27260670;
constexpr std::int32_t kNewYorkRepeatedSecond = 27271110;

const std::string kList = ListRecord(1001, 30476580) + ListRecord(1, kBerlinRepeatedFirst) +
                          ListRecord(2, kBerlinRepeatedFirst + 60) + ListRecord(3, kNewYorkRepeatedSecond - 60) +
                          ListRecord(4, kNewYorkRepeatedSecond) + ListRecord(5, 0) + ListRecord(6, -5) +
                          ListRecord(7, INT32_MIN) + ListRecord(4294967295u, INT32_MAX);

#ifdef _WIN32  // the runtime reads no <+03> names
const char* const kZones[] = {"UTC0", "MSK-3", "CET-1CEST,M3.5.0,M10.5.0/3", qev::test::kBerlinZone,
                              qev::test::kNewYorkZone};
#else
const char* const kZones[] = {"UTC0", "<+03>-3", "CET-1CEST,M3.5.0,M10.5.0/3", qev::test::kBerlinZone,
                              qev::test::kNewYorkZone};
#endif

TEST_F(CliTest, ExportUtcWritesIsoBanEnds) {
    const std::string path = Write("qev_ban.dat", kList);
    qev::test::ScopedZone zone(qev::test::kBerlinZone);
    const RunResult result = RunCli({"export", "--utc", path});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "qev_id,Бан до / Ban for\r\n"
              "1001      ,2027-12-12T07:00:00Z\r\n"
              "1         ,2021-10-31T00:30:00Z\r\n"
              "2         ,2021-10-31T01:30:00Z\r\n"
              "3         ,2021-11-07T05:30:00Z\r\n"
              "4         ,2021-11-07T06:30:00Z\r\n"
              "5         ,unbaned\r\n"
              "6         ,1969-12-31T23:55:00Z\r\n"
              "7         ,'-2114-12-08T21:52:00Z\r\n"
              "4294967295,6053-01-23T02:07:00Z\r\n");
}

// A ban log's dates are the anti-cheat's text and stay so.
TEST_F(CliTest, ExportUtcLeavesLogDates) {
    const std::string path = Write("qev_ban.log", LogLine({"a", "1", "05 Mar 2021 14:30:00", "60", "", "", ""}));
    EXPECT_EQ(RunCli({"export", "--utc", path}).out, RunCli({"export", path}).out);
}

class ZonePairTest : public CliTest, public testing::WithParamInterface<std::tuple<const char*, const char*>> {};

TEST_P(ZonePairTest, ExportUtcThenImportGivesTheSameBytes) {
    const auto [exportZone, importZone] = GetParam();
    const std::string original = Write("qev_ban.dat", kList);
    {
        qev::test::ScopedZone zone(exportZone);
        ASSERT_EQ(RunCli({"export", "--utc", original, "--output", PathOf("table.csv")}).status, 0);
    }
    qev::test::ScopedZone zone(importZone);
    const RunResult result = RunCli({"import", PathOf("table.csv"), PathOf("again.dat")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(Read("again.dat"), kList);
}

INSTANTIATE_TEST_SUITE_P(Zones, ZonePairTest, testing::Combine(testing::ValuesIn(kZones), testing::ValuesIn(kZones)),
                         [](const testing::TestParamInfo<std::tuple<const char*, const char*>>& info) {
                             std::string name = std::string(std::get<0>(info.param)) + "_to_" + std::get<1>(info.param);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

struct IsoCase {
    friend void PrintTo(const IsoCase& c, std::ostream* os) { *os << c.text; }
    const char* text;
    std::int32_t minutes;  // the record's Minutes; INT32_MIN + 1: refused
};
constexpr std::int32_t kRefused = INT32_MIN + 1;

class IsoImportTest : public CliTest, public testing::WithParamInterface<IsoCase> {};

// Read in a zone with a repeated hour, so that only the offset in the text decides.
TEST_P(IsoImportTest, ReadsTheMomentOrRefuses) {
    qev::test::ScopedZone zone(qev::test::kNewYorkZone);
    const std::string text = GetParam().text;
    const std::string csv = Write("table.csv", "id,ends\r\n1,unbaned\r\n2," + text + "\r\n");
    const RunResult result = RunCli({"import", csv, PathOf("out.dat")});
    if (GetParam().minutes == kRefused) {
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "qevban: " + csv + ": record 3, field 2: the ban end '" + text +
                                  "' names no time (write it as 05 Mar 2021 14:30, or unbaned)\n");
        EXPECT_FALSE(Exists("out.dat"));
    } else {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(Read("out.dat"), ListRecord(1, 0) + ListRecord(2, GetParam().minutes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsoImportTest,
    testing::Values(IsoCase{"2021-11-07T06:30:00Z", kNewYorkRepeatedSecond},
                    IsoCase{"2021-11-07T06:30Z", kNewYorkRepeatedSecond},
                    IsoCase{"2021-11-07t06:30z", kNewYorkRepeatedSecond},
                    IsoCase{"2021-11-07T01:30-05:00", kNewYorkRepeatedSecond},
                    IsoCase{"2021-11-07T09:30:00+03:00", kNewYorkRepeatedSecond},
                    IsoCase{"2021-11-07T06:30:59Z", kNewYorkRepeatedSecond},  // the writer drops seconds
                    IsoCase{"2024-02-29T00:00Z", 28486080},                   // a leap day
                    IsoCase{"1970-01-01T00:00Z", 0}, IsoCase{"+6053-01-23T02:07Z", INT32_MAX},
                    IsoCase{"-2114-12-08T21:52:00Z", INT32_MIN},
                    // No zone, a space for T, no such day or hour, an offset past a day,
                    // something after it, a moment no record holds.
                    IsoCase{"2030-01-01T00:00", kRefused}, IsoCase{"2030-01-01 00:00Z", kRefused},
                    IsoCase{"2023-02-29T00:00Z", kRefused}, IsoCase{"2030-13-01T00:00Z", kRefused},
                    IsoCase{"2030-01-01T24:00Z", kRefused}, IsoCase{"2030-01-01T00:60Z", kRefused},
                    IsoCase{"2030-01-01T00:00:60Z", kRefused}, IsoCase{"2030-01-01T00:00+24:00", kRefused},
                    IsoCase{"2030-01-01T00:00+0300", kRefused}, IsoCase{"2030-01-01T00:00Z ", kRefused},
                    IsoCase{"2030-1-01T00:00Z", kRefused}, IsoCase{"6053-01-23T02:08Z", kRefused},
                    IsoCase{"20300-01-01T00:00Z", kRefused}, IsoCase{"-2114-12-08T21:51Z", kRefused}));

}  // namespace
}  // namespace qev::cli::test
