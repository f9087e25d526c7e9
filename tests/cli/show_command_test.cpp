// qevban show: both file kinds as TSV and as JSON, byte for byte.
#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

using namespace std::string_literals;

const std::string kLogHeader = "Имя/Name\tqev_id\tДата/Date\tСрок бана/Ban for\tIP\tПричинаReason\tАдмин/Admin\n";
const std::string kLogColumns =
    R"(["Имя/Name", "qev_id", "Дата/Date", "Срок бана/Ban for", "IP", "ПричинаReason", "Админ/Admin"])";

// Cyrillic and 0x98, every escaped byte, a row with sub-items past the last
// column and a row that is only an empty caption.
const std::string kLog =
    LogLine({"Ivan", "42", "05 Mar 2021 14:30:00", "60", "1.2.3.4", "tab\there", "adm"}) +
    LogLine({"\xCF\xE5\xF2\xFF", "43", "back\\slash", "cr\rin", "nul\0\x98"s, "\"q\"", "b", "extra1", "extra2"}) +
    "_!za_!zb\r\n";

// 42 banned until 2021-03-05 14:30, the largest id unbanned, a negative
// time, and a trailing piece of 3 bytes that is no record.
// A cell that would colour the terminal, and DEL.
const std::string kControlLog = LogLine({"\x1b[31mred", "1", "d", "60", "\x7f", "\x01", "a\\b"});

const std::string kList = ListRecord(42, k2021Mar05Minutes) + ListRecord(4294967295u, 0) + ListRecord(7, -5) + "xyz";

struct ShowCase {
    const char* name;
    friend void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }
    std::string file;
    std::string bytes;
    bool json;
    std::string expected;
    std::string warning = {};  // what standard error must hold; empty: nothing
};

class ShowTest : public CliTest, public testing::WithParamInterface<ShowCase> {};

TEST_P(ShowTest, PrintsTheTable) {
    const ShowCase& c = GetParam();
    const std::string path = Write(c.file, c.bytes);
    const RunResult result = c.json ? RunCli({"show", "--json", path}) : RunCli({"show", path});
    EXPECT_EQ(result.status, 0);
    std::string out = result.out;
    if (c.json) {
        // The typed "bans" after the rows have tests of their own.
        const std::size_t bans = out.rfind(", \"bans\": [");
        ASSERT_NE(bans, std::string::npos) << out;
        out.erase(bans, out.size() - 2 - bans);
    }
    EXPECT_EQ(out, c.expected);
    if (c.warning.empty())
        EXPECT_EQ(result.err, "");
    else
        EXPECT_EQ(result.err, "qevban: warning: " + path + ": " + c.warning + "\n");
    EXPECT_EQ(Read(c.file), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowTest,
    testing::Values(ShowCase{"LogTsv", "qev_ban.log", kLog, false,
                             kLogHeader + "Ivan\t42\t05 Mar 2021 14:30:00\t60\t1.2.3.4\ttab\\there\tadm\n" +
                                 "Петя\t43\tback\\\\slash\tcr\\rin\tnul\\0\\x98\t\"q\"\tb\textra1\textra2\n" + "\n"},
                    ShowCase{"LogJson", "qev_ban.log", kLog, true,
                             R"({"kind": "log", "columns": )" + kLogColumns + R"(, "rows": [)" + "\n" +
                                 R"(["Ivan", "42", "05 Mar 2021 14:30:00", "60", "1.2.3.4", "tab\there", "adm"],)" +
                                 "\n" + R"(["Петя", "43", "back\\slash", "cr\rin", "nul\u0000\u0098)" +
                                 R"(", "\"q\"", "b", "extra1", "extra2"],)" + "\n" + R"([""])" + "\n]}\n"},
                    ShowCase{"ListTsv", "qev_ban.dat", kList, false,
                             "qev_id\tБан до / Ban for\n42        \t05 Mar 2021 14:30:00\n4294967295\tunbaned\n"
                             "7         \tunbaned\n",
                             "3 bytes after the last whole 8-byte record were ignored"},
                    ShowCase{"ListJson", "qev_ban.dat", kList, true,
                             R"({"kind": "list", "columns": ["qev_id", "Бан до / Ban for"], "rows": [
["42        ", "05 Mar 2021 14:30:00"],
["4294967295", "unbaned"],
["7         ", "unbaned"]
]})"
                             "\n",
                             "3 bytes after the last whole 8-byte record were ignored"},
                    ShowCase{"ControlBytesTsv", "qev_ban.log", kControlLog, false,
                             kLogHeader + "\\x1b[31mred\t1\td\t60\t\\x7f\t\\x01\ta\\\\b\n"},
                    ShowCase{"ControlBytesJson", "qev_ban.log", kControlLog, true,
                             R"({"kind": "log", "columns": )" + kLogColumns + R"(, "rows": [)" + "\n" +
                                 R"(["\u001b[31mred", "1", "d", "60", "\u007f", "\u0001", "a\\b"])" + "\n]}\n"},
                    // The last character of the path picks the reader, whatever the content.
                    ShowCase{"UpperCaseTIsAList", "bans.DAT", ListRecord(5, 0), false,
                             "qev_id\tБан до / Ban for\n5         \tunbaned\n"},
                    ShowCase{"EmptyLogTsv", "empty.log", "", false, kLogHeader},
                    ShowCase{"EmptyListJson", "empty.dat", "", true,
                             R"({"kind": "list", "columns": ["qev_id", "Бан до / Ban for"], "rows": []})"
                             "\n"}),
    [](const testing::TestParamInfo<ShowCase>& info) { return info.param.name; });

TEST_F(ShowTest, JsonOptionMayFollowTheFile) {
    const std::string path = Write("qev_ban.dat", ListRecord(1, 0));
    EXPECT_EQ(RunCli({"show", path, "--json"}).out, RunCli({"show", "--json", path}).out);
}

}  // namespace
}  // namespace qev::cli::test
