// qevban show --json: one typed object per row, at the row's index,
// with the id as the writer reads it and the end as purge judges it.
#include <gtest/gtest.h>

#include <regex>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

const std::string kNow = std::to_string(k2021Mar05);

struct BansCase {
    const char* name;
    friend void PrintTo(const BansCase& c, std::ostream* os) { *os << c.name; }
    std::string file;
    std::string bytes;
    std::string bans;  // the lines of the "bans" array
};

class ShowBansTest : public CliTest, public testing::WithParamInterface<BansCase> {};

// The "bans" array follows "rows", which --now does not touch.
TEST_P(ShowBansTest, TypesEveryRow) {
    const BansCase& c = GetParam();
    const std::string path = Write(c.file, c.bytes);
    const RunResult plain = RunCli({"show", "--json", path});
    const RunResult result = RunCli({"show", "--json", "--now", kNow, path});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string bans = ", \"bans\": [";
    const std::size_t at = result.out.find(bans);
    ASSERT_NE(at, std::string::npos) << result.out;
    EXPECT_EQ(plain.out.substr(0, at), result.out.substr(0, at));
    EXPECT_EQ(result.out.substr(at), bans + c.bans + "]}\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowBansTest,
    testing::Values(
        // Ends at now: still active; a minute before: ended; unbaned and a
        // negative record: ended at their moment.
        BansCase{"List", "qev_ban.dat",
                 ListRecord(1001, k2021Mar05Minutes) + ListRecord(4294967295u, k2021Mar05Minutes - 1) +
                     ListRecord(7, 0) + ListRecord(8, -5),
                 "\n"
                 R"({"id": 1001, "ends": 1614954600, "ends_utc": "2021-03-05T14:30:00Z", "active": true},)"
                 "\n"
                 R"({"id": 4294967295, "ends": 1614954540, "ends_utc": "2021-03-05T14:29:00Z", "active": false},)"
                 "\n"
                 R"({"id": 7, "ends": 0, "ends_utc": "1970-01-01T00:00:00Z", "active": false},)"
                 "\n"
                 R"({"id": 8, "ends": -300, "ends_utc": "1969-12-31T23:55:00Z", "active": false})"
                 "\n"},
        // The id read as "%u": blanks and a sign skipped, the rest after the
        // digits ignored, a Steam id modulo 2^32; length 0 has ended whatever
        // its date; a length that is no number or a missing cell: null.
        BansCase{"Log", "qev_ban.log",
                 LogLine({"a", " 42x", "05 Mar 2021 14:00:00", "31", "", "", ""}) +
                     LogLine({"b", "76561198000000001", "05 Mar 2030 14:30:00", "0", "", "", ""}) +
                     LogLine({"c", "none", "05 Mar 2021 14:00:00", "abc", "", "", ""}) + LogLine({"d", "-1", "date"}),
                 "\n"
                 R"({"id": 42, "ends": 1614954660, "ends_utc": "2021-03-05T14:31:00Z", "active": true},)"
                 "\n"
                 R"({"id": 39734273, "ends": 1898951400, "ends_utc": "2030-03-05T14:30:00Z", "active": false},)"
                 "\n"
                 R"({"id": null, "ends": null, "ends_utc": null, "active": null},)"
                 "\n"
                 R"({"id": 4294967295, "ends": null, "ends_utc": null, "active": null})"
                 "\n"},
        BansCase{"EmptyList", "qev_ban.dat", "", ""}),
    [](const testing::TestParamInfo<BansCase>& info) { return info.param.name; });

// Without --now, "active" is judged at the current time.
TEST_F(ShowBansTest, JudgesAtTheCurrentTimeWithoutNow) {
    const std::string path = Write("qev_ban.dat", ListRecord(1, INT32_MAX) + ListRecord(2, 1));
    const std::string out = RunCli({"show", "--json", path}).out;
    EXPECT_NE(out.find(R"({"id": 1, "ends": 128849018820, "ends_utc": "6053-01-23T02:07:00Z", "active": true})"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(R"({"id": 2, "ends": 60, "ends_utc": "1970-01-01T00:01:00Z", "active": false})"),
              std::string::npos)
        << out;
}

TEST_F(ShowBansTest, OptionsThatNeedOthers) {
    const std::string path = Write("qev_ban.dat", ListRecord(1, 0));
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"show", "--now", "5", path}, "show: --now needs --json (try 'qevban show --help')"},
        {{"show", "--json", "--now", "5s", path}, "show: --now needs whole seconds since 1970, not '5s'"},
    };
    for (const auto& c : cases) {
        const RunResult result = RunCli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "qevban: " + c.message + "\n");
    }
}

// The example object of "bans" in a text: from {"id" to the closing brace,
// its line breaks and indents as one blank, roff's \(dq and \- undone.
std::string BansExample(std::string text) {
    text = std::regex_replace(text, std::regex(R"(\\\(dq)"), "\"");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    const std::size_t at = text.find("{\"id\": ");
    if (at == std::string::npos) return "";
    const std::string example = text.substr(at, text.find('}', at) + 1 - at);
    return std::regex_replace(example, std::regex(R"([ ]*\n[ ]*)"), " ");
}

// The example in 'show --help', the manual and the README is what show
// --json prints for a ban list row of that id and end: its "ends" and
// "ends_utc" name the same moment.
TEST_F(ShowBansTest, ExampleIsWhatShowPrints) {
    const std::pair<const char*, std::string> texts[] = {{"show --help", RunCli({"show", "--help"}).out},
                                                         {"manual", qev::test::ReadBytes(QEVBAN_MANUAL)},
                                                         {"README", qev::test::ReadBytes(QEV_README)}};
    for (const auto& [where, text] : texts) {
        SCOPED_TRACE(where);
        const std::string example = BansExample(text);
        std::smatch numbers;
        ASSERT_TRUE(std::regex_search(example, numbers, std::regex(R"(\{"id": (\d+), "ends": (\d+),)"))) << example;
        const std::int64_t ends = std::stoll(numbers[2]);
        const std::string path = Write("qev_ban.dat", ListRecord(static_cast<std::uint32_t>(std::stoul(numbers[1])),
                                                                 static_cast<std::int32_t>(ends / 60)));
        const std::string shown = RunCli({"show", "--json", "--now", std::to_string(ends - 60), path}).out;
        EXPECT_EQ(BansExample(shown.substr(shown.find("\"bans\""))), example);
    }
}

}  // namespace
}  // namespace qev::cli::test
