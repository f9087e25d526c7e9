// qevban find: every hit in Find-then-Next order, and the exit status 1 for none.
#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

// The first line has eight fields, one more than the log's seven columns, so its "past ivan" can
// only be reported as column 8. The second stores its Cyrillic one byte per letter, while the
// cases search for and expect the text as UTF-8.
const std::string kLog =
    LogLine({"IVAN", "42", "05 Mar 2021 14:30:00", "60", "10.0.0.42", "cheat\tivan", "adm", "past ivan"}) +
    LogLine({"\xCF\xE5\xF2\xFF", "43", "05 Mar 2030 14:30:00", "0", "10.0.0.43", "\xEF\xE5\xF2\xFF", "Ivan"});

// Only the first record has a nonzero end, so a search for "UNBANED" hits rows 2 and 3 but not row
// 1.
const std::string kList = ListRecord(42, k2021Mar05Minutes) + ListRecord(420, 0) + ListRecord(7, 0);

struct FindCase {
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
    // No --kind is passed, so the extension selects how the bytes are read: .dat as a list, .log
    // as a log.
    std::string file;
    std::string bytes;
    std::string text;
    int status;
    // One "row, tab, column, tab, cell" line per hit, both numbers counted from 1.
    std::string expected;
};

class FindTest : public CliTest, public testing::WithParamInterface<FindCase> {};

TEST_P(FindTest, PrintsEveryHit) {
    const FindCase& c = GetParam();
    const std::string path = Write(c.file, c.bytes);
    const RunResult result = RunCli({"find", path, c.text});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.expected);
    // Finding nothing is told by the status alone, and even an empty list file must cause no
    // warning.
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindTest,
    testing::Values(
        // ASCII letters fold; the caption is column 1; a sub-item past the
        // last column is searched too; cells are escaped.
        FindCase{"LogAsciiFolds", "qev_ban.log", kLog, "ivan", 0,
                 "1\t1\tIVAN\n1\t6\tcheat\\tivan\n1\t8\tpast ivan\n2\t7\tIvan\n"},
        FindCase{"LogOneHitPerCell", "qev_ban.log", kLog, "42", 0, "1\t2\t42\n1\t5\t10.0.0.42\n"},
        // Cyrillic matches only itself: "Петя" is not "петя".
        FindCase{"LogCyrillicExact", "qev_ban.log", kLog, "Петя", 0, "2\t1\tПетя\n"},
        FindCase{"LogCyrillicLowerCase", "qev_ban.log", kLog, "петя", 0, "2\t6\tпетя\n"},
        FindCase{"ListPaddedId", "qev_ban.dat", kList, "42", 0, "1\t1\t42        \n2\t1\t420       \n"},
        FindCase{"ListBanText", "qev_ban.dat", kList, "UNBANED", 0, "2\t2\tunbaned\n3\t2\tunbaned\n"},
        FindCase{"ControlBytesEscaped", "qev_ban.log", LogLine({"\x1b[31mred\x7f", "1", "d", "60", "", "", ""}), "RED",
                 0, "1\t1\t\\x1b[31mred\\x7f\n"},
        FindCase{"NoHit", "qev_ban.log", kLog, "nobody", 1, ""},
        FindCase{"EmptyFileNoHit", "qev_ban.dat", "", "42", 1, ""}),
    [](const testing::TestParamInfo<FindCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qev::cli::test
