// qevban find --exact, --column and --count, alone and together.
#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

// Steam-style ids that share a prefix, one also inside a reason, and a row
// with a field past the last column.
const std::string kLog =
    LogLine({"Ivan", "76561198000000001", "05 Mar 2021 14:30:00", "60", "ip", "alt of 76561198000000002", "adm"}) +
    LogLine({"76561198000000002", "76561198000000002", "05 Mar 2030 14:30:00", "0", "ip", "r", "IVAN"}) +
    LogLine({"x", "765611980000000020", "d", "1", "", "", "", "ivan"});

const std::string kList = ListRecord(42, 0) + ListRecord(420, 0);

struct FindOptionsCase {
    const char* name;
    friend void PrintTo(const FindOptionsCase& c, std::ostream* os) { *os << c.name; }
    std::string file;
    std::string bytes;
    std::vector<std::string> options;
    std::string text;
    int status;
    std::string expected;
};

class FindOptionsTest : public CliTest, public testing::WithParamInterface<FindOptionsCase> {};

TEST_P(FindOptionsTest, PrintsTheMatchingCells) {
    const FindOptionsCase& c = GetParam();
    std::vector<std::string> args{"find", Write(c.file, c.bytes), c.text};
    args.insert(args.begin() + 1, c.options.begin(), c.options.end());
    const RunResult result = RunCli(args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.expected);
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindOptionsTest,
    testing::Values(
        FindOptionsCase{"PrefixMatchesEveryId", "qev_ban.log", kLog, {"--count"}, "76561198", 0, "5\n"},
        FindOptionsCase{"ExactIdInItsColumn",
                        "qev_ban.log",
                        kLog,
                        {"--exact", "--column", "2"},
                        "76561198000000002",
                        0,
                        "2\t2\t76561198000000002\n"},
        FindOptionsCase{"ExactInAnyColumn",
                        "qev_ban.log",
                        kLog,
                        {"--exact"},
                        "76561198000000002",
                        0,
                        "2\t1\t76561198000000002\n2\t2\t76561198000000002\n"},
        // Exact still folds ASCII case; a field past the last column is searched.
        FindOptionsCase{
            "ExactFoldsCase", "qev_ban.log", kLog, {"--exact"}, "ivan", 0, "1\t1\tIvan\n2\t7\tIVAN\n3\t8\tivan\n"},
        FindOptionsCase{
            "ColumnSubstring", "qev_ban.log", kLog, {"--column", "6"}, "7656", 0, "1\t6\talt of 76561198000000002\n"},
        // A padded ban list id is no exact match; the caption column still finds both.
        FindOptionsCase{"ListPaddedIdNotExact", "qev_ban.dat", kList, {"--exact", "--column", "1"}, "42", 1, ""},
        FindOptionsCase{"ListCaptionColumn", "qev_ban.dat", kList, {"--column", "1", "--count"}, "42", 0, "2\n"},
        FindOptionsCase{"CountOfNothing", "qev_ban.log", kLog, {"--count", "--exact"}, "7656", 1, "0\n"},
        FindOptionsCase{"ColumnNoRowFills", "qev_ban.log", kLog, {"--column", "7"}, "zzz", 1, ""}),
    [](const testing::TestParamInfo<FindOptionsCase>& info) { return info.param.name; });

TEST_F(FindOptionsTest, ColumnMustBeANumberFromOne) {
    const std::string path = Write("qev_ban.log", kLog);
    for (const char* column : {"0", "-1", "x", "2x", ""}) {
        const RunResult result = RunCli({"find", "--column", column, path, "a"});
        EXPECT_EQ(result.status, 2) << column;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("qevban: find: --column needs a column number from 1, not '") + column +
                                  "' (try 'qevban find --help')\n");
    }
}

// A column the table does not have is a mistake, not "not found": exit 2
// with one line, before the file is read.
TEST_F(FindOptionsTest, ColumnPastTheTableIsAUsageError) {
    const std::string log = Write("qev_ban.log", kLog);
    const std::string list = Write("qev_ban.dat", kList);
    const struct {
        std::string path;
        const char* column;
        std::string what;
    } cases[] = {{log, "8", "a ban log has 7"}, {log, "9", "a ban log has 7"}, {list, "3", "a ban list has 2"}};
    for (const auto& c : cases) {
        const RunResult result = RunCli({"find", "--column", c.column, c.path, "a"});
        EXPECT_EQ(result.status, 2) << c.column;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("qevban: find: --column ") + c.column + " is past the last column (" +
                                  c.what + ") (try 'qevban find --help')\n");
    }
}

}  // namespace
}  // namespace qev::cli::test
