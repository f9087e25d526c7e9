// qevban rewrite: the writer chosen by the column count, and errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

using testing::StartsWith;

struct RewriteCase {
    const char* name;
    friend void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }
    std::string in;
    std::string bytes;
    std::string out;
    std::string expected;
    std::string warning = {};  // what standard error must hold after the path; empty: nothing
};

class RewriteTest : public CliTest, public testing::WithParamInterface<RewriteCase> {};

TEST_P(RewriteTest, WritesTheTable) {
    const RewriteCase& c = GetParam();
    const RunResult result = RunCli({"rewrite", Write(c.in, c.bytes), PathOf(c.out)});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    if (c.warning.empty())
        EXPECT_EQ(result.err, "");
    else
        EXPECT_EQ(result.err, "qevban: warning: " + PathOf(c.in) + ": " + c.warning + "\n");
    EXPECT_EQ(Read(c.in), c.bytes);
    EXPECT_EQ(Read(c.out), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteTest,
    testing::Values(
        // Short lines get their missing fields, LF becomes CR LF, a lone CR
        // and bytes outside the fields as the reader left them.
        RewriteCase{"LogCompletesShortLines", "in.log", "junk_!zaa\rb_!zb_!za1_!zb\n_!ya_!zaonly_!zb_!yb\r\n\n",
                    "out.log", LogLine({"a\rb", "1", "", "", "", "", ""}) + LogLine({"only", "", "", "", "", "", ""}),
                    "1 line holds no complete field and gave no row"},
        RewriteCase{"LogKeepsExtraFields", "in.log", LogLine({"1", "2", "3", "4", "5", "6", "7", "8"}), "out.log",
                    LogLine({"1", "2", "3", "4", "5", "6", "7", "8"})},
        // A trailing piece is dropped; the negative Minutes, unedited, stay.
        RewriteCase{"ListDropsTrailingPiece", "in.dat", ListRecord(9, 77) + ListRecord(4294967295u, -1) + "abc",
                    "out.dat", ListRecord(9, 77) + ListRecord(4294967295u, -1),
                    "3 bytes after the last whole 8-byte record were ignored"},
        RewriteCase{"EmptyList", "in.dat", "", "out.dat", ""}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return info.param.name; });

TEST_F(RewriteTest, ReplacesAnExistingOutput) {
    Write("out.dat", "old bytes");
    const RunResult result = RunCli({"rewrite", Write("in.dat", ListRecord(1, 2)), PathOf("out.dat")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(Read("out.dat"), ListRecord(1, 2));
}

TEST_F(RewriteTest, UnwritableOutputNamesIt) {
    const std::string in = Write("in.dat", ListRecord(1, 2));
    const auto before = Contents();
    const std::string target = PathOf("missing/out.dat");
    const RunResult result = RunCli({"rewrite", in, target});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, StartsWith("qevban: " + target + ": "));
    EXPECT_EQ(Contents(), before);
}

}  // namespace
}  // namespace qev::cli::test
