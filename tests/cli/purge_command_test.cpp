// qevban purge: the rows removed, the files written (and not written), and
// the errors that stop it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Runs qevban purge on small ban logs and ban lists and compares the printed result and the
// folder's contents with what should be left. Both five-row samples are judged at the same moment,
// kNow in seconds for the option and kNowMinutes for the list records, and both lose three rows.
// The parameterized tests take their input from a case table; the single tests cover the clock, a
// save without removals and a failed save. The constants are initialized in the order they stand,
// so pieces must come before the strings joined from them.
const std::string kNow = std::to_string(k2021Mar05 + 3600);  // 15:30 UTC

// Ends at 15:00, half an hour before kNow, so it is removed.
const std::string kLogExpired = LogLine({"a", "1", "05 Mar 2021 14:30:00", "30", "ip", "r", "adm"});
// Runs until 00:30 the next day, but is removed because a later row has the same id 2.
const std::string kLogSuperseded = LogLine({"b", "2", "05 Mar 2021 14:30:00", "600", "ip", "r", "adm"});
// 14:30 plus 60 minutes is exactly kNow, and a ban that ends now is kept.
const std::string kLogEndsNow = LogLine({"c", "2", "05 Mar 2021 14:30:00", "60", "ip", "r", "adm"});
// Length 0 counts as ended, even with a date in 2030.
const std::string kLogLengthZero = LogLine({"d", "3", "05 Mar 2030 14:30:00", "0", "ip", "r", "adm"});
const std::string kLogRunning = LogLine({"e", "4", "05 Mar 2030 14:30:00", "60", "ip", "r", "adm"});
const std::string kLog = kLogExpired + kLogSuperseded + kLogEndsNow + kLogLengthZero + kLogRunning;
const std::string kLogPurged = kLogEndsNow + kLogRunning;

const std::int32_t kNowMinutes = k2021Mar05Minutes + 60;
// The later row for id 5 replaces this one although it ends 400 minutes sooner: position decides,
// not the longer ban.
const std::string kListSuperseded = ListRecord(5, kNowMinutes + 500);
const std::string kListEndsNow = ListRecord(1, kNowMinutes);
const std::string kListExpired = ListRecord(2, kNowMinutes - 1);
const std::string kListUnbaned = ListRecord(3, 0);
const std::string kListRunning = ListRecord(5, kNowMinutes + 100);
const std::string kList = kListSuperseded + kListEndsNow + kListExpired + kListUnbaned + kListRunning;
const std::string kListPurged = kListEndsNow + kListRunning;

using Folder = std::map<std::string, std::string>;

struct PurgeCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // object's raw bytes.
    friend void PrintTo(const PurgeCase& c, std::ostream* os) { *os << c.name; }
    std::string file;
    std::string bytes;
    std::vector<std::string> options;
    Folder after;  // every file in the folder afterwards
};

// The TEST_F tests below share this fixture but have no parameter, so they must not call GetParam.
class PurgeTest : public CliTest, public testing::WithParamInterface<PurgeCase> {};

TEST_P(PurgeTest, RemovesOldRowsAndSaves) {
    const PurgeCase& c = GetParam();
    std::vector<std::string> args{"purge", Write(c.file, c.bytes)};
    for (const std::string& option : c.options) args.push_back(Arg(option));
    const RunResult result = RunCli(args);
    EXPECT_EQ(result.status, 0);
    // The count is the same for dry runs; a case with other rows than the two samples would need
    // its own count.
    EXPECT_EQ(result.out, "removed 3 of 5 rows\n");
    EXPECT_EQ(result.err, "");
    // Comparing the whole folder also catches a leftover file or an output that a dry run should
    // not create.
    EXPECT_EQ(Contents(), c.after);
}

// "@name" in the options (alone or after "=") stands for that file in the folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurgeTest,
    testing::Values(PurgeCase{"LogInPlace", "qev_ban.log", kLog, {"--now", kNow}, {{"qev_ban.log", kLogPurged}}},
                    PurgeCase{"ListInPlace", "qev_ban.dat", kList, {"--now=" + kNow}, {{"qev_ban.dat", kListPurged}}},
                    PurgeCase{"LogToOutput",
                              "qev_ban.log",
                              kLog,
                              {"--output", "@purged.log", "--now", kNow},
                              {{"qev_ban.log", kLog}, {"purged.log", kLogPurged}}},
                    PurgeCase{"ListToOutput",
                              "qev_ban.dat",
                              kList,
                              {"--now", kNow, "--output=@purged.dat"},
                              {{"qev_ban.dat", kList}, {"purged.dat", kListPurged}}},
                    PurgeCase{"LogDryRun", "qev_ban.log", kLog, {"--dry-run", "--now", kNow}, {{"qev_ban.log", kLog}}},
                    PurgeCase{"ListDryRunWithOutput",
                              "qev_ban.dat",
                              kList,
                              {"--now", kNow, "--dry-run", "--output", "@purged.dat"},
                              {{"qev_ban.dat", kList}}}),
    [](const testing::TestParamInfo<PurgeCase>& info) { return info.param.name; });

TEST_F(PurgeTest, JudgesByTheCurrentTimeWithoutNow) {
    // INT32_MAX minutes reaches the year 6053, so this row is still running by the real clock,
    // while 0 has ended.
    const std::string path = Write("qev_ban.dat", ListRecord(1, INT32_MAX) + ListRecord(2, 0));
    const RunResult result = RunCli({"purge", path});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "removed 1 of 2 rows\n");
    EXPECT_EQ(Read("qev_ban.dat"), ListRecord(1, INT32_MAX));
}

TEST_F(PurgeTest, NothingToRemoveStillSaves) {
    // Four fields and a bare LF go in; seven fields and CR LF come out. The changed bytes show
    // that the file was written although no row was removed.
    const std::string path =
        Write("qev_ban.log", "_!za\xCF\xE5\xF2\xFF_!zb_!za4_!zb_!za05 Mar 2030 14:30:00_!zb_!za60_!zb\n");
    const RunResult result = RunCli({"purge", path, "--now", kNow});
    EXPECT_EQ(result.out, "removed 0 of 1 rows\n");
    EXPECT_EQ(Read("qev_ban.log"), LogLine({"\xCF\xE5\xF2\xFF", "4", "05 Mar 2030 14:30:00", "60", "", "", ""}));
}

struct PurgeErrorCase {
    const char* name;
    friend void PrintTo(const PurgeErrorCase& c, std::ostream* os) { *os << c.name; }
    std::string bytes;
    std::string message;  // after "qevban: <path>: "
};

class PurgeErrorTest : public CliTest, public testing::WithParamInterface<PurgeErrorCase> {};

// A row that cannot be judged stops the purge: one line naming the file and
// the row, nothing written in place or to --output.
TEST_P(PurgeErrorTest, WritesNothing) {
    const std::string path = Write("qev_ban.log", GetParam().bytes);
    const Folder before = Contents();
    // Both runs share one snapshot, so the input must survive the in-place run for the second to
    // start from the same bytes.
    for (const auto& args : {std::vector<std::string>{"purge", path, "--now", kNow},
                             std::vector<std::string>{"purge", path, "--now", kNow, "--output", PathOf("out.log")}}) {
        const RunResult result = RunCli(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, StartsWith("qevban: " + path + ": "));
        EXPECT_THAT(result.err, HasSubstr(GetParam().message));
        // The first line break must be the last character, so the message is exactly one line.
        // Empty text would give npos on both sides, which the prefix check above rules out.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
        EXPECT_EQ(Contents(), before);
    }
}

// Where an expired row follows the bad one, the unchanged folder shows that the purge did not save
// the rows it could judge. Row numbers start at 1, but the index in MissingLength starts at 0
// after the name: id 0, date 1, length 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurgeErrorTest,
    testing::Values(
        PurgeErrorCase{"LengthNotANumber", kLogRunning + LogLine({"x", "9", "d", "abc", "", "", ""}) + kLogExpired,
                       "Row 2: 'abc' is not a valid integer value"},
        // The length text is shown as UTF-8.
        PurgeErrorCase{"CyrillicLength", LogLine({"x", "9", "d", "\xEF\xE5\xF2\xFF", "", "", ""}),
                       "Row 1: 'петя' is not a valid integer value"},
        // The editor's Delete old would take it as the time -1 and drop the ban.
        PurgeErrorCase{"UnreadableDate",
                       kLogRunning + LogLine({"x", "9", "2030-01-01 00:00", "60", "", "", ""}) + kLogExpired,
                       "Row 2: the date '2030-01-01 00:00' names no time"},
        PurgeErrorCase{"MissingLength", kLogRunning + "_!za\xCF\xE5\xF2\xFF_!zb_!za9_!zb_!zadate_!zb\n",
                       "Row 2: List index out of bounds (2)"}),
    [](const testing::TestParamInfo<PurgeErrorCase>& info) { return info.param.name; });

// Three rows of kLog could go, so the empty standard output shows that the count waits for a
// successful save. The error names the output path, not the input, and the folder "missing" is not
// created.
TEST_F(PurgeTest, SaveFailureNamesTheTargetAndPrintsNoCount) {
    const std::string path = Write("qev_ban.log", kLog);
    const std::string target = PathOf("missing/out.log");
    const RunResult result = RunCli({"purge", path, "--now", kNow, "--output", target});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, StartsWith("qevban: " + target + ": "));
    EXPECT_EQ(Contents(), (Folder{{"qev_ban.log", kLog}}));
}

}  // namespace
}  // namespace qev::cli::test
