// qevban merge: ban lists by id with the latest end, ban logs line by line
// without repeats, written through the one save path.
#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

const std::string kLineA = LogLine({"a", "1", "05 Mar 2021 14:30:00", "30", "ip", "r", "adm"});
const std::string kLineB = LogLine({"b", "2", "05 Mar 2030 14:30:00", "60", "ip", "r", "adm"});
const std::string kLineC = LogLine({"c", "1", "06 Mar 2021 14:30:00", "30", "ip", "r", "adm"});
// The same cells as kLineA with other bytes around the fields: the same row.
const std::string kLineAOtherFrame =
    "junk_!za"
    "a_!zb_!za1_!zb_!za05 Mar 2021 14:30:00_!zb_!za30_!zb_!zaip_!zb"
    "_!zar_!zb_!zaadm_!zb\n";

struct MergeCase {
    const char* name;
    friend void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }
    std::string kind;                 // "dat" or "log"
    std::vector<std::string> inputs;  // the files' bytes, in order
    std::string merged;
    std::string summary;
};

class MergeTest : public CliTest, public testing::WithParamInterface<MergeCase> {};

TEST_P(MergeTest, MergesInInputOrder) {
    const MergeCase& c = GetParam();
    std::vector<std::string> args{"merge", PathOf("out." + c.kind)};
    for (std::size_t i = 0; i < c.inputs.size(); ++i)
        args.push_back(Write("in" + std::to_string(i) + "." + c.kind, c.inputs[i]));
    const RunResult result = RunCli(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.summary + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Read("out." + c.kind), c.merged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeTest,
    testing::Values(
        // One record per id where it was first seen, with the latest end;
        // "unbaned" (0) is no later than a ban; an id's repeats in one file too.
        MergeCase{"Lists",
                  "dat",
                  {ListRecord(42, 100) + ListRecord(7, 0), ListRecord(9, 5) + ListRecord(42, 300) + ListRecord(7, -3),
                   ListRecord(42, 200) + ListRecord(9, 5)},
                  ListRecord(42, 300) + ListRecord(7, 0) + ListRecord(9, 5),
                  "merged 3 rows from 3 files (4 duplicates)"},
        MergeCase{"OneList",
                  "dat",
                  {ListRecord(1, 5) + ListRecord(1, 9)},
                  ListRecord(1, 9),
                  "merged 1 rows from 1 files (1 duplicates)"},
        // Every line in input order; a repeat, in any file, goes.
        MergeCase{"Logs",
                  "log",
                  {kLineA + kLineB, kLineC + kLineA, kLineAOtherFrame + kLineB + kLineC},
                  kLineA + kLineB + kLineC,
                  "merged 3 rows from 3 files (4 duplicates)"},
        MergeCase{"EmptyLog", "log", {"", kLineB}, kLineB, "merged 1 rows from 2 files (0 duplicates)"}),
    [](const testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

// OUT may be one of the inputs; "-" reads standard input and writes
// standard output, the line then on standard error.
TEST_F(MergeTest, IntoAnInputAndThroughStreams) {
    const std::string mine = Write("qev_ban.log", kLineA);
    const std::string theirs = Write("theirs.log", kLineB + kLineA);
    RunResult result = RunCli({"merge", mine, mine, theirs});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Read("qev_ban.log"), kLineA + kLineB);
    result = RunCliWithInput({"merge", "--kind", "log", "-", theirs, "-"}, kLineC + kLineB);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, kLineB + kLineA + kLineC);
    EXPECT_EQ(result.err, "merged 3 rows from 2 files (1 duplicates)\n");
}

TEST_F(MergeTest, RefusalsWriteNothing) {
    const std::string list = Write("a.dat", ListRecord(1, 5));
    const std::string log = Write("a.log", kLineA);
    const struct {
        std::vector<std::string> args;
        std::string message;  // after "qevban: "
    } cases[] = {
        {{"merge", PathOf("out.dat"), list, log},
         "merge: " + log + " is named as another kind of ban file than " + list +
             "; every file of a merge is of one kind (pass --kind list or --kind log)"},
        {{"merge", PathOf("out.log"), list},
         PathOf("out.log") + " is named as a ban log but the table is a ban list; pass --kind list to write it anyway"},
        {{"merge", PathOf("out.dat")}, "merge: expected at least 2 operands, got 1 (try 'qevban merge --help')"},
        {{"merge", "--kind", "log", PathOf("out.log"), "-", "-"},
         "merge: standard input (\"-\") can be read only once (try 'qevban merge --help')"},
        {{"merge", "--kind", "log", PathOf("out.log"), log, list},
         list + ": no ban rows in 8 bytes; is it a ban list? pass --kind list"},
    };
    const auto before = Contents();
    for (const auto& c : cases) {
        const RunResult result = RunCli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "qevban: " + c.message + "\n");
        EXPECT_EQ(Contents(), before);
    }
}

}  // namespace
}  // namespace qev::cli::test
