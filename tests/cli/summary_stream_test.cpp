// The summary line of purge, ban and unban never shares standard output
// with the table: whatever the outcome, when the table goes (or would go)
// to standard output, the line goes to standard error. In
//   qevban unban --kind log - ID < qev_ban.log | ssh game 'cat > qev_ban.log'
// a summary on standard output would become the live log; and the table
// goes there even when unban finds no row of the id, so that the live log
// is not emptied.
#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

const std::string kNow = std::to_string(k2021Mar05 + 3600);
const std::string kLogExpired = LogLine({"a", "1", "05 Mar 2021 14:30:00", "30", "ip", "r", "adm"});
const std::string kLogRunning = LogLine({"e", "4", "05 Mar 2030 14:30:00", "60", "ip", "r", "adm"});
const std::string kLog = kLogExpired + kLogRunning;

struct SummaryCase {
    const char* name;
    friend void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> args;  // "@qev_ban.log" the log in the folder
    int status;
    std::string table;    // what standard output gets
    std::string summary;  // the line standard error gets
};

class SummaryStreamTest : public CliTest, public testing::WithParamInterface<SummaryCase> {};

TEST_P(SummaryStreamTest, SummaryGoesToStandardError) {
    const SummaryCase& c = GetParam();
    Write("qev_ban.log", kLog);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(Arg(arg));
    const RunResult result = RunCliWithInput(args, kLog);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.table);
    EXPECT_EQ(result.err, c.summary + "\n");
    EXPECT_EQ(Read("qev_ban.log"), kLog);
}

const std::string kBanned = LogLine({"", "9", "05 Mar 2021 15:30:00", "60", "", "", ""});

INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryStreamTest,
    testing::Values(
        // purge: rows removed, none removed, dry run; as a filter and with --output -.
        SummaryCase{
            "PurgeRemoves", {"purge", "--kind", "log", "-", "--now", kNow}, 0, kLogRunning, "removed 1 of 2 rows"},
        SummaryCase{"PurgeRemovesNone",
                    {"purge", "@qev_ban.log", "--now", "0", "--output", "-"},
                    0,
                    kLog,
                    "removed 0 of 2 rows"},
        SummaryCase{
            "PurgeDryRun", {"purge", "--kind", "log", "-", "--now", kNow, "--dry-run"}, 0, "", "removed 1 of 2 rows"},
        // ban: added, dry run.
        SummaryCase{"BanAdds",
                    {"ban", "--kind", "log", "-", "9", "--for", "1h", "--now", kNow},
                    0,
                    kLog + kBanned,
                    "banned 9 until 2021-03-05T16:30:00Z"},
        SummaryCase{"BanDryRun",
                    {"ban", "@qev_ban.log", "9", "--for", "1h", "--now", kNow, "--dry-run", "--output", "-"},
                    0,
                    "",
                    "banned 9 until 2021-03-05T16:30:00Z"},
        // unban: rows removed, no row of the id, dry run.
        SummaryCase{"UnbanRemoves", {"unban", "--kind", "log", "-", "4"}, 0, kLogExpired, "removed 1 of 2 rows"},
        SummaryCase{"UnbanFindsNoneAsFilter", {"unban", "--kind", "log", "-", "77"}, 1, kLog, "removed 0 of 2 rows"},
        SummaryCase{
            "UnbanFindsNoneToOutput", {"unban", "@qev_ban.log", "77", "--output", "-"}, 1, kLog, "removed 0 of 2 rows"},
        SummaryCase{"UnbanDryRun", {"unban", "--kind", "log", "-", "4", "--dry-run"}, 0, "", "removed 1 of 2 rows"}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return info.param.name; });

// Writing to a file, the summary stays on standard output, as before.
TEST_F(SummaryStreamTest, WithAFileTheSummaryStaysOnStandardOutput) {
    const std::string path = Write("qev_ban.log", kLog);
    RunResult result = RunCli({"unban", path, "77"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "removed 0 of 2 rows\n");
    EXPECT_EQ(result.err, "");
    result = RunCli({"purge", path, "--now", kNow, "--dry-run"});
    EXPECT_EQ(result.out, "removed 1 of 2 rows\n");
    EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace qev::cli::test
