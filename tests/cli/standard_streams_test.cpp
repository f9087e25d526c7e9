// "-" as standard input and standard output: the same bytes as with files,
// --kind needed to read a ban file from standard input, and a summary line
// that keeps out of a table written to standard output.
#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

const std::string kNow = std::to_string(k2021Mar05 + 3600);
const std::string kLogRunning = LogLine({"e", "4", "05 Mar 2030 14:30:00", "60", "ip", "r", "adm"});
const std::string kLogExpired = LogLine({"a", "1", "05 Mar 2021 14:30:00", "30", "ip", "r", "adm"});
const std::string kLog = kLogExpired + kLogRunning;
const std::string kList = ListRecord(42, k2021Mar05Minutes) + ListRecord(7, 0);

struct StreamCase {
    const char* name;
    friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> withFiles;    // "@name" a file in the folder
    std::vector<std::string> withStreams;  // the same command with "-"
    std::string input;                     // standard input of withStreams
};

class StandardStreamTest : public CliTest, public testing::WithParamInterface<StreamCase> {
protected:
    std::vector<std::string> Args(const std::vector<std::string>& args) const {
        std::vector<std::string> out;
        for (const std::string& arg : args) out.push_back(Arg(arg));
        return out;
    }
};

// What a command writes to a file it writes to standard output when told
// "-", and what it reads from a file it reads from standard input.
TEST_P(StandardStreamTest, GivesWhatFilesGive) {
    const StreamCase& c = GetParam();
    Write("qev_ban.log", kLog);
    Write("qev_ban.dat", kList);
    Write("table.csv", "id,ends\r\n42,05 Mar 2021 14:30\r\n7,unbaned\r\n");
    const RunResult fromFiles = RunCli(Args(c.withFiles));
    ASSERT_EQ(fromFiles.status, 0) << fromFiles.err;
    const std::string written = Exists("out") ? Read("out") : fromFiles.out;

    Write("qev_ban.log", kLog);
    Write("qev_ban.dat", kList);
    const auto before = Contents();
    const RunResult fromStreams = RunCliWithInput(Args(c.withStreams), c.input);
    EXPECT_EQ(fromStreams.status, 0);
    EXPECT_EQ(fromStreams.out, written);
    // A summary goes to standard error when the table took standard output.
    EXPECT_EQ(fromStreams.err, Exists("out") ? fromFiles.out : "");
    EXPECT_EQ(Contents(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardStreamTest,
    testing::Values(
        StreamCase{"ShowLog", {"show", "@qev_ban.log"}, {"show", "--kind", "log", "-"}, kLog},
        StreamCase{"ShowListJson", {"show", "--json", "@qev_ban.dat"}, {"show", "--json", "--kind=list", "-"}, kList},
        StreamCase{"FindList", {"find", "@qev_ban.dat", "42"}, {"find", "--kind", "list", "-", "42"}, kList},
        StreamCase{"ExportToOutput", {"export", "@qev_ban.dat"}, {"export", "@qev_ban.dat", "--output", "-"}, ""},
        StreamCase{"ExportFromInput", {"export", "@qev_ban.log"}, {"export", "--kind", "log", "-"}, kLog},
        StreamCase{
            "RewriteBothStreams", {"rewrite", "@qev_ban.dat", "@out"}, {"rewrite", "--kind", "list", "-", "-"}, kList},
        StreamCase{"ImportBothStreams",
                   {"import", "@table.csv", "@out", "--kind", "list"},
                   {"import", "-", "-"},
                   "id,ends\r\n42,05 Mar 2021 14:30\r\n7,unbaned\r\n"},
        StreamCase{"PurgeFilter",
                   {"purge", "@qev_ban.log", "--now", kNow, "--output", "@out", "--kind", "log"},
                   {"purge", "--kind", "log", "-", "--now", kNow},
                   kLog},
        StreamCase{"PurgeToOutput",
                   {"purge", "@qev_ban.dat", "--now", kNow, "--output", "@out"},
                   {"purge", "@qev_ban.dat", "--now", kNow, "--output", "-"},
                   ""},
        StreamCase{"BanFilter",
                   {"ban", "@qev_ban.log", "9", "--for", "1h", "--now", kNow, "--output", "@out", "--kind", "log"},
                   {"ban", "-", "9", "--for", "1h", "--now", kNow, "--kind", "log"},
                   kLog},
        StreamCase{"UnbanFilter",
                   {"unban", "@qev_ban.dat", "42", "--output", "@out"},
                   {"unban", "--kind", "list", "-", "42"},
                   kList}),
    [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

// Standard input has no name whose last character tells the kind.
TEST_F(StandardStreamTest, ReadingStandardInputNeedsKind) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"show", "-"},
                                                 {"find", "-", "42"},
                                                 {"purge", "-"},
                                                 {"rewrite", "-", "out.dat"},
                                                 {"export", "-"},
                                                 {"ban", "-", "1", "--for", "1"},
                                                 {"unban", "-", "1"}}) {
        SCOPED_TRACE(args[0]);
        const auto before = Contents();
        const RunResult result = RunCliWithInput(args, kLog);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "qevban: -: reading standard input needs --kind list or --kind log\n");
        EXPECT_EQ(Contents(), before);
    }
}

// The guards hold on standard input as on a file: warnings and the no-rows error name it.
TEST_F(StandardStreamTest, GuardsNameStandardInput) {
    RunResult result = RunCliWithInput({"show", "--kind", "list", "-"}, kList + "abc");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "qevban: warning: standard input: 3 bytes after the last whole 8-byte record were ignored\n");
    result = RunCliWithInput({"show", "--kind", "log", "-"}, kList);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "qevban: standard input: no ban rows in 16 bytes; is it a ban list? pass --kind list\n");
    // --kind still has to agree with the table written to standard output.
    result = RunCliWithInput({"import", "--kind", "list", "-", "-"}, "1,2,3,4,5,6,7\r\na,1,d,5,ip,r,adm\r\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "qevban: -: --kind list was given but the table is a ban log\n");
}

// A refused row leaves standard output empty: nothing is written before
// every row has passed.
TEST_F(StandardStreamTest, RefusedRowWritesNothingToStandardOutput) {
    const RunResult result = RunCliWithInput({"import", "-", "-"}, "1,2,3,4,5,6,7\r\na,1,x_!zby,5,ip,r,adm\r\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "qevban: -: record 2, field 3: the field holds the field end marker \"_!zb\"\n");
}

}  // namespace
}  // namespace qev::cli::test
