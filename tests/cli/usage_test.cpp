// qevban's command line: help, version, usage errors and unreadable inputs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// The expected version comes from a macro set outside this file, so a new version needs no edit
// here.
TEST(VersionTest, PrintsTheProjectVersion) {
    const RunResult result = RunCli({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string("qevban ") + QEV_EXPECTED_VERSION + "\n");
    EXPECT_EQ(result.err, "");
}

// firstLine has no line end; the test adds it, so a usage line with anything after the expected
// text fails.
struct HelpCase {
    std::vector<std::string> args;
    std::string firstLine;
};

// Names the case when it fails.
void PrintTo(const HelpCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.args);
}

// The instantiated suite is named Cases/HelpTest, which is why the plain tests named HelpTest
// further down can exist beside it without sharing this fixture.
class HelpTest : public testing::TestWithParam<HelpCase> {};

TEST_P(HelpTest, PrintsUsageOnStandardOutput) {
    const RunResult result = RunCli(GetParam().args);
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.out, StartsWith(GetParam().firstLine + "\n"));
    EXPECT_EQ(result.err, "");
}

// Help is reachable as a command, as an option and after an operand. The usage of show breaks
// before its FILE operand, so its first line ends at --kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelpTest,
    testing::Values(
        HelpCase{{"--help"}, "Usage: qevban COMMAND [OPTIONS] ARGUMENTS"},
        HelpCase{{"help"}, "Usage: qevban COMMAND [OPTIONS] ARGUMENTS"},
        HelpCase{{"help", "find"}, "Usage: qevban find [--kind list|log] FILE TEXT"},
        HelpCase{{"show", "--help"}, "Usage: qevban show [--json | --json-lines [--now SECONDS]] [--kind list|log]"},
        // --help wins over missing operands and unknown options.
        HelpCase{{"purge", "--bogus", "-h"},
                 "Usage: qevban purge FILE [--now SECONDS] [--dry-run] [--output OUT] [--kind list|log]"},
        HelpCase{{"rewrite", "--help"}, "Usage: qevban rewrite [--kind list|log] IN OUT"},
        HelpCase{{"export", "x.log", "--help"}, "Usage: qevban export [--kind list|log] FILE [--output OUT] [--utc]"},
        HelpCase{{"import", "--help"}, "Usage: qevban import [--encoding utf-8|cp1251] [--kind list|log] CSV OUT"}));

// The two spaces before a name and the one after it match an entry of the command list rather than
// a mention in running text. The entries of ban, unban and history are looked for in the next
// test.
TEST(HelpTest, MentionsEveryCommand) {
    const std::string help = RunCli({"--help"}).out;
    for (const char* command : {"show", "find", "purge", "rewrite", "export", "import"})
        EXPECT_THAT(help, HasSubstr("  " + std::string(command) + " ")) << command;
}

// The Commands list stands between its heading and the general options, and
// every summary starts in column 34: beside a short synopsis, under a long one.
TEST(HelpTest, AlignsTheSummariesOfTheCommands) {
    const std::string help = RunCli({"--help"}).out;
    // 33 spaces put the summary in column 34 when it stands on a line of its own.
    const std::string under(33, ' ');
    for (const std::string& lines : std::vector<std::string>{
             "\nCommands:\n  show [--json | --json-lines [--now SECONDS]] FILE\n" + under +
                 "print the table as TSV (or JSON)\n",
             "\n  rewrite IN OUT                 load IN and write its table to OUT\n",
             "\n  ban FILE ID --for DURATION [--name TEXT] [--ip TEXT] [--reason TEXT]\n"
             "      [--admin TEXT] [--now SECONDS] [--dry-run] [--output OUT]\n" +
                 under + "add a ban for ID\n",
             "\n  unban FILE ID [--now SECONDS] [--dry-run] [--output OUT]\n"
             "      [--archive ARCHIVE]        remove every row of ID\n",
             "\n  history ID --store STORE [--json-lines]\n" + under +
                 "list every event of ID in the store\n\nRun 'qevban COMMAND --help' for the details of a command.",
         })
        EXPECT_THAT(help, HasSubstr(lines));
}

// A command line that must be refused before any work is done.
struct UsageCase {
    std::vector<std::string> args;  // "@name" stands for that file in the test's folder
    std::string message;            // after "qevban: "
};

// Names the case when it fails.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.args);
}

class UsageTest : public CliTest, public testing::WithParamInterface<UsageCase> {};

// A usage error is one line on standard error, nothing on standard output,
// and nothing written.
TEST_P(UsageTest, ReportsOneLineAndWritesNothing) {
    // The log is valid, so an error can come from the arguments alone and not from reading the
    // file.
    Write("qev_ban.log", LogLine({"a", "1", "05 Mar 2021 14:30:00", "0", "", "", ""}));
    const auto before = Contents();
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) args.push_back(Arg(arg));
    const RunResult result = RunCli(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared, so a second line or a missing line end fails too.
    EXPECT_EQ(result.err, "qevban: " + GetParam().message + "\n");
    EXPECT_EQ(Contents(), before);
}

// "--now" at the end has no value, while "--now=" has an empty one, and the two get different
// messages. "12h" is refused because --now takes a point in time, not a duration. other.log is
// never created: the operands are counted before a file is opened. The byte position in the find
// message counts from 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageTest,
    testing::Values(
        UsageCase{{}, "no command given (try 'qevban --help')"},
        UsageCase{{"purgeall", "@qev_ban.log"}, "unknown command 'purgeall' (try 'qevban --help')"},
        UsageCase{{"help", "purgeall"}, "unknown command 'purgeall' (try 'qevban --help')"},
        UsageCase{{"show"}, "show: expected 1 operand, got 0 (try 'qevban show --help')"},
        UsageCase{{"show", "@qev_ban.log", "@other.log"}, "show: expected 1 operand, got 2 (try 'qevban show --help')"},
        UsageCase{{"show", "--tsv", "@qev_ban.log"}, "show: unknown option '--tsv' (try 'qevban show --help')"},
        UsageCase{{"show", "--json=yes", "@qev_ban.log"}, "show: --json takes no value (try 'qevban show --help')"},
        // A control byte in the message is escaped; a backslash stays for Windows paths.
        UsageCase{{"show", "--a\x1b\\b", "@qev_ban.log"},
                  "show: unknown option '--a\\x1b\\b' (try 'qevban show --help')"},
        UsageCase{{"purge", "@qev_ban.log", "--now"}, "purge: --now needs a value (try 'qevban purge --help')"},
        UsageCase{{"purge", "@qev_ban.log", "--now", "12h"}, "purge: --now needs whole seconds since 1970, not '12h'"},
        UsageCase{{"purge", "@qev_ban.log", "--now="}, "purge: --now needs whole seconds since 1970, not ''"},
        UsageCase{{"rewrite", "@qev_ban.log"}, "rewrite: expected 2 operands, got 1 (try 'qevban rewrite --help')"},
        UsageCase{{"find", "@qev_ban.log", ""}, "find: the search text is empty"},
        UsageCase{{"find", "@qev_ban.log", "\xF0\x9F\x98\x80"},
                  "find: the search text has no Windows-1251 form (at byte 1)"},
        UsageCase{{"import", "@qev_ban.log", "@out.dat", "--output", "@x"},
                  "import: unknown option '--output' (try 'qevban import --help')"}));

TEST_F(UsageTest, DoubleDashEndsOptions) {
    Write("-odd.dat", ListRecord(3, 0));
    const auto previous = std::filesystem::current_path();
    // The argument has to start with a dash, which a full path would not, so the command runs
    // inside the test's folder. The current folder belongs to the whole process and is put back
    // before the checks, so that later tests are not affected.
    std::filesystem::current_path(dir_.Path());
    const RunResult withDash = RunCli({"show", "--", "-odd.dat"});
    const RunResult withoutDash = RunCli({"show", "-odd.dat"});
    std::filesystem::current_path(previous);
    EXPECT_EQ(withDash.status, 0);
    // The end 0 prints as a word instead of a date, and the id is padded with spaces to ten
    // characters.
    EXPECT_EQ(withDash.out, "qev_id\tБан до / Ban for\n3         \tunbaned\n");
    EXPECT_EQ(withoutDash.status, 2);
    EXPECT_EQ(withoutDash.err, "qevban: show: unknown option '-odd.dat' (try 'qevban show --help')\n");
}

// A command line with a placeholder for the input, so that the same command runs against several
// kinds of unreadable path.
struct UnreadableCase {
    std::vector<std::string> args;  // "@in" is the input that cannot be read
};

// Names the case when it fails.
void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.args);
}

class UnreadableInputTest : public CliTest, public testing::WithParamInterface<UnreadableCase> {};

// An input that cannot be read never shows as an empty table and writes nothing.
TEST_P(UnreadableInputTest, FailsNamingTheFile) {
    // A folder with a log's name exists but cannot be read as a file, unlike the two missing
    // names, which cover both formats.
    std::filesystem::create_directory(PathOf("folder.log"));
    for (const char* input : {"missing.log", "missing.dat", "folder.log"}) {
        // Taken anew for each input, so that a stray output is blamed on the run that made it.
        const auto before = Contents();
        std::vector<std::string> args;
        for (const std::string& arg : GetParam().args) args.push_back(arg == "@in" ? PathOf(input) : Arg(arg));
        const RunResult result = RunCli(args);
        EXPECT_EQ(result.status, 2) << input;
        EXPECT_EQ(result.out, "") << input;
        // What follows the path is left open, because the reason differs between a missing file
        // and a folder.
        EXPECT_THAT(result.err, StartsWith("qevban: " + PathOf(input) + ": ")) << input;
        // The first line end must be the last character, so the error is a single line. This
        // relies on the check before it: for an empty string both sides would be equal as well.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << input;
        EXPECT_EQ(Contents(), before) << input;
    }
}

// purge without --output would write back to its input, so a missing file must not come into being
// there. The forms with an output name check that no file is created before the input has been
// read.
INSTANTIATE_TEST_SUITE_P(Cases, UnreadableInputTest,
                         testing::Values(UnreadableCase{{"show", "@in"}}, UnreadableCase{{"show", "--json", "@in"}},
                                         UnreadableCase{{"find", "@in", "a"}}, UnreadableCase{{"purge", "@in"}},
                                         UnreadableCase{{"purge", "@in", "--output", "@out.log"}},
                                         UnreadableCase{{"rewrite", "@in", "@out.log"}},
                                         UnreadableCase{{"export", "@in"}},
                                         UnreadableCase{{"export", "@in", "--output", "@out.csv"}},
                                         UnreadableCase{{"import", "@in", "@out.log"}}));

// With badbit set, the stream drops whatever is written to it. --version would otherwise end with
// status 0, so the 2 can come from the lost output alone. RunQevban is called directly because the
// test has to pass in its own broken stream.
TEST(OutputFailureTest, LostStandardOutputIsAnError) {
    std::ostringstream out;
    std::ostringstream err;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(RunQevban({"--version"}, out, err), 2);
    EXPECT_EQ(err.str(), "qevban: standard output: write failed\n");
}

}  // namespace
}  // namespace qev::cli::test
