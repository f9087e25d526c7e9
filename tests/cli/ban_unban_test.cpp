// qevban ban and unban: the rows they add and remove, seen back through
// show --json, the durations, and the refusals that write nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

using testing::HasSubstr;

const std::string kNow = std::to_string(k2021Mar05);  // 14:30 UTC
// Runs from 14:00 to 15:00 under another id, so a new ban of 1001 must leave this line untouched
// and come after it.
const std::string kLogRow = LogLine({"old", "42", "05 Mar 2021 14:00:00", "60", "ip", "r", "adm"});

// The text as given to --for, and the length in minutes it must come to.
struct DurationCase {
    friend void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.text; }
    const char* text;
    std::int64_t minutes;
};

class BanDurationTest : public CliTest, public testing::WithParamInterface<DurationCase> {};

// A ban list keeps now + DURATION, a ban log the length in minutes; both
// show the same end.
TEST_P(BanDurationTest, EndsAfterTheDuration) {
    // For "90" this is 1614954600 + 90 * 60 = 1614960000.
    const std::int64_t end = k2021Mar05 + GetParam().minutes * 60;
    const std::string list = Write("qev_ban.dat", "");
    const std::string log = Write("qev_ban.log", kLogRow);
    // The list starts empty and the log with one row, so adding to an empty file and adding after
    // a row are both covered.
    for (const std::string& path : {list, log}) {
        SCOPED_TRACE(path);
        const RunResult result = RunCli({"ban", path, "1001", "--for", GetParam().text, "--now", kNow});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(result.out, testing::StartsWith("banned 1001 until "));
        // Shown at the very second of the end, where the ban must still count as active: the end
        // belongs to the ban.
        const std::string json = RunCli({"show", "--json", "--now", std::to_string(end), path}).out;
        EXPECT_THAT(json, HasSubstr("{\"id\": 1001, \"ends\": " + std::to_string(end) + ", ")) << json;
        // The match runs to the close of the JSON, so it is the last ban shown that has to be
        // active, and the new row is the last one.
        EXPECT_THAT(json, HasSubstr("\"active\": true}\n]}\n")) << json;
    }
    // The record holds the end in whole minutes since 1970: for "90", 1614960000 / 60 = 26916000.
    EXPECT_EQ(Read("qev_ban.dat"), ListRecord(1001, static_cast<std::int32_t>(end / 60)));
    // The log holds the start and the length instead, and the fields whose options were not given
    // stay empty.
    EXPECT_EQ(Read("qev_ban.log"),
              kLogRow + LogLine({"", "1001", "05 Mar 2021 14:30:00", std::to_string(GetParam().minutes), "", "", ""}));
}

// A bare number counts minutes, a year is 365 days (365 * 1440 = 525600), and leading zeros do not
// change the value: "007d" is 7 * 1440 = 10080.
INSTANTIATE_TEST_SUITE_P(Cases, BanDurationTest,
                         testing::Values(DurationCase{"90", 90}, DurationCase{"90m", 90}, DurationCase{"12h", 720},
                                         DurationCase{"1d", 1440}, DurationCase{"2w", 20160},
                                         DurationCase{"1y", 525600}, DurationCase{"007d", 10080}));

// A plain TEST_F may share the parameterized fixture as long as it does not call GetParam, which
// has no value here.
TEST_F(BanDurationTest, LogLineHoldsEveryField) {
    const std::string path = Write("qev_ban.log", "");
    // The id needs more than 32 bits, which a log can hold and a list cannot. The name is given in
    // UTF-8.
    const RunResult result = RunCli({"ban", path, "76561198000000001", "--for=1h", "--name", "Петя", "--ip", "10.0.0.1",
                                     "--reason", "wall hack", "--admin", "adm", "--now", kNow});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "banned 76561198000000001 until 2021-03-05T15:30:00Z\n");
    // The fields stand in the order name, id, start, length, address, reason, admin. The name is
    // stored in Windows-1251, one byte for each letter.
    EXPECT_EQ(Read("qev_ban.log"), LogLine({"\xCF\xE5\xF2\xFF", "76561198000000001", "05 Mar 2021 14:30:00", "60",
                                            "10.0.0.1", "wall hack", "adm"}));
}

// In the repeated hour a ban list's end keeps its own moment, not the
// earlier one its text would name.
TEST_F(BanDurationTest, ListEndInTheRepeatedHour) {
    qev::test::ScopedZone zone(qev::test::kBerlinZone);
    const std::string path = Write("qev_ban.dat", "");
    // 2021-10-31 01:30 UTC, the second 02:30 in Berlin.
    ASSERT_EQ(RunCli({"ban", path, "5", "--for", "1h", "--now", "1635640200"}).status, 0);
    // 1635640200 + 3600 = 1635643800, which is minute 27260730. An end taken back from its text
    // would be the first 02:30, 60 minutes less.
    EXPECT_EQ(Read("qev_ban.dat"), ListRecord(5, 27260730));
}

struct RefusalCase {
    const char* name;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
    std::string file;
    std::vector<std::string> args;  // after "ban FILE"
    std::string message;            // after "qevban: "
};

class BanRefusalTest : public CliTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(BanRefusalTest, WritesNothing) {
    // The file name picks the kind of the table, and the file starts with one valid row of that
    // kind, so the refusal comes from the arguments and not from the file.
    const std::string path = Write(GetParam().file, GetParam().file == "qev_ban.log" ? kLogRow : ListRecord(1, 0));
    const auto before = Contents();
    std::vector<std::string> args{"ban", path};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const RunResult result = RunCli(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared, so a second message or a usage text after the first
    // would fail.
    EXPECT_EQ(result.err, "qevban: " + GetParam().message + "\n");
    EXPECT_EQ(Contents(), before);
}

// The start of the message, up to the opening quote; each case adds the text it passed and the
// closing quote.
const std::string kBadDuration = "ban: --for needs a duration above 0 such as 90, 90m, 12h, 7d, 2w or 1y, not '";

// Several cases sit at or past a limit. 4086 years are 4086 * 525600 = 2147601600 minutes, above
// the 32-bit maximum of 2147483647, while 4085 would fit. 4294967296 is one more than an unsigned
// 32-bit id holds. For the log, 1800000000 plus 12 years of 31536000 seconds is 2178432000, past
// 2147483647, the second named in the message. The upper bound of --now is 2147483647 * 60, the
// largest minute a list record can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, BanRefusalTest,
    testing::Values(
        RefusalCase{"Zero", "qev_ban.log", {"1", "--for", "0"}, kBadDuration + "0'"},
        RefusalCase{"ZeroHours", "qev_ban.dat", {"1", "--for", "0h"}, kBadDuration + "0h'"},
        RefusalCase{"Negative", "qev_ban.log", {"1", "--for=-5"}, kBadDuration + "-5'"},
        RefusalCase{"Fraction", "qev_ban.log", {"1", "--for", "1.5h"}, kBadDuration + "1.5h'"},
        RefusalCase{"UnknownUnit", "qev_ban.log", {"1", "--for", "3s"}, kBadDuration + "3s'"},
        RefusalCase{"UnitAlone", "qev_ban.log", {"1", "--for", "d"}, kBadDuration + "d'"},
        RefusalCase{"TooLongForALength", "qev_ban.log", {"1", "--for", "4086y"}, kBadDuration + "4086y'"},
        RefusalCase{"NoDuration", "qev_ban.log", {"1"}, "ban: --for DURATION is needed (try 'qevban ban --help')"},
        RefusalCase{
            "IdNoNumber", "qev_ban.log", {"abc", "--for", "1"}, "ban: the ID must be a decimal number, not 'abc'"},
        RefusalCase{
            "IdPadded", "qev_ban.dat", {" 42", "--for", "1"}, "ban: the ID must be a decimal number, not ' 42'"},
        RefusalCase{"ListIdTooLarge",
                    "qev_ban.dat",
                    {"4294967296", "--for", "1"},
                    "ban: a ban list holds ids up to 4294967295, not 4294967296"},
        RefusalCase{"ListEndTooLate",
                    "qev_ban.dat",
                    {"1", "--for", "4000y", "--now", "128000000000"},
                    "ban: the ban would end after 2038-01-19T03:14:07Z, the last end the editor shows"},
        RefusalCase{"LogEndAfter2038",
                    "qev_ban.log",
                    {"1", "--for", "12y", "--now", "1800000000"},
                    "ban: the ban would end after 2038-01-19T03:14:07Z, the last end the editor shows"},
        RefusalCase{"ListWithName",
                    "qev_ban.dat",
                    {"1", "--for", "1", "--name", "x"},
                    "ban: --name is for a ban log; a ban list holds only the id and the end"},
        RefusalCase{"ReasonWithLineFeed",
                    "qev_ban.log",
                    {"1", "--for", "1", "--reason", "a\nb"},
                    "ban: --reason: the field holds a line feed"},
        RefusalCase{"NowBefore1970",
                    "qev_ban.log",
                    {"1", "--for", "1", "--now", "0"},
                    "ban: --now must lie from 1 to 128849018820 seconds"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// The summary expected in out counts the rows before the removal, and after holds the exact bytes
// left in the file.
struct UnbanCase {
    const char* name;
    friend void PrintTo(const UnbanCase& c, std::ostream* os) { *os << c.name; }
    std::string file;
    std::string bytes;
    std::string id;
    std::string out;
    std::string after;
};

class UnbanTest : public CliTest, public testing::WithParamInterface<UnbanCase> {};

// The bytes left are compared whole, so the rows of other ids must keep their order and content as
// well.
TEST_P(UnbanTest, RemovesEveryRowOfTheId) {
    const UnbanCase& c = GetParam();
    const std::string path = Write(c.file, c.bytes);
    const RunResult result = RunCli({"unban", path, c.id});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Read(c.file), c.after);
}

// The "d" in the time field is no date. Unban goes by the id alone, so such rows must still be
// matched, and those that stay must be written back as they were.
const std::string kLogA = LogLine({"a", "76561198000000001", "d", "60", "", "", ""});
const std::string kLogB = LogLine({"b", "42", "d", "60", "", "", ""});
// Blanks around an id in the file do not hide the row from unban, although ban refuses an ID
// argument with a blank in front.
const std::string kLogPaddedA = LogLine({"c", " 76561198000000001 ", "d", "60", "", "", ""});

// In the first case id 7 has the first and third of four rows, so stopping at the first match
// would leave one behind. Where the only row goes, the file stays as an empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnbanTest,
    testing::Values(UnbanCase{"ListEveryRow", "qev_ban.dat",
                              ListRecord(7, 5) + ListRecord(8, 5) + ListRecord(7, 0) + ListRecord(9, -1), "7",
                              "removed 2 of 4 rows\n", ListRecord(8, 5) + ListRecord(9, -1)},
                    // Read as the writer reads an id: leading zeros and padding do not matter.
                    UnbanCase{"ListLeadingZeros", "qev_ban.dat", ListRecord(4294967295u, 5), "004294967295",
                              "removed 1 of 1 rows\n", ""},
                    UnbanCase{"LogByQevId", "qev_ban.log", kLogA + kLogB + kLogPaddedA, "76561198000000001",
                              "removed 2 of 3 rows\n", kLogB},
                    // The name column is no id.
                    UnbanCase{"LogNotByName", "qev_ban.log", LogLine({"42", "43", "d", "1", "", "", ""}) + kLogB, "42",
                              "removed 1 of 2 rows\n", LogLine({"42", "43", "d", "1", "", "", ""})}),
    [](const testing::TestParamInfo<UnbanCase>& info) { return info.param.name; });

// Status 1 sets "no such row" apart from 0 for a removal and 2 for a refusal. The summary still
// goes to standard output, and nothing goes to standard error.
TEST_F(UnbanTest, UnknownIdExitsOneAndWritesNothing) {
    // A log line without CR: a save would add it.
    Write("qev_ban.log", "_!za\xCF_!zb_!za42_!zb_!zad_!zb_!za1_!zb\n");
    Write("qev_ban.dat", ListRecord(42, 5));
    const auto before = Contents();
    for (const char* file : {"qev_ban.log", "qev_ban.dat"}) {
        const RunResult result = RunCli({"unban", PathOf(file), "43"});
        EXPECT_EQ(result.status, 1) << file;
        EXPECT_EQ(result.out, "removed 0 of 1 rows\n");
        EXPECT_EQ(result.err, "");
    }
    // Checked once after both runs, which is enough because neither may change any file.
    EXPECT_EQ(Contents(), before);
    // An ID that is no number is an error in the arguments, not an id without rows, so it gets a
    // message instead of a summary.
    EXPECT_EQ(RunCli({"unban", PathOf("qev_ban.log"), "4x2"}).err,
              "qevban: unban: the ID must be a decimal number, not '4x2'\n");
}

// --dry-run and --output as purge has them; the ban seen back as JSON.
TEST_F(UnbanTest, DryRunAndOutputLikePurge) {
    const std::string path = Write("qev_ban.dat", ListRecord(1, 5));
    // A dry run prints the same line as a real one, here with the end an hour after 14:30.
    EXPECT_EQ(RunCli({"ban", path, "2", "--for", "1h", "--now", kNow, "--dry-run"}).out,
              "banned 2 until 2021-03-05T15:30:00Z\n");
    // "1 of 1" also shows that the dry run of ban added nothing; with its row saved, this would be
    // 1 of 2.
    EXPECT_EQ(RunCli({"unban", path, "1", "--dry-run"}).out, "removed 1 of 1 rows\n");
    EXPECT_EQ(Read("qev_ban.dat"), ListRecord(1, 5));

    // Each step reads the file the step before wrote, so these are ASSERTs: after a failure the
    // later checks would say nothing new.
    ASSERT_EQ(RunCli({"ban", path, "2", "--for", "1h", "--now", kNow, "--output", PathOf("banned.dat")}).status, 0);
    ASSERT_EQ(RunCli({"unban", PathOf("banned.dat"), "1", "--output", PathOf("unbanned.dat")}).status, 0);
    // With --output the input file keeps its old row, although both commands succeeded.
    EXPECT_EQ(Read("qev_ban.dat"), ListRecord(1, 5));
    // Id 1 is gone and id 2 ends at 1614954600 + 3600 = 1614958200. The row shows the id as the
    // table's cell, padded with blanks, while "bans" gives it as a plain number. The final line
    // feed is a separate literal because a raw string does not read \n as an escape.
    EXPECT_EQ(RunCli({"show", "--json", "--now", kNow, PathOf("unbanned.dat")}).out,
              R"({"kind": "list", "columns": ["qev_id", "Бан до / Ban for"], "rows": [
["2         ", "05 Mar 2021 15:30:00"]
], "bans": [
{"id": 2, "ends": 1614958200, "ends_utc": "2021-03-05T15:30:00Z", "active": true}
]})"
              "\n");
}

}  // namespace
}  // namespace qev::cli::test
