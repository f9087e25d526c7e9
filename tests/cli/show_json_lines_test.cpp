// qevban show --json-lines: one object per row, written as the file streams
// by, holding what show --json gives for that row in "rows" and "bans".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

using namespace std::string_literals;

// The lines of a JSON array that show --json writes one element per line,
// each without its trailing comma.
std::vector<std::string> ArrayLines(const std::string& json, const std::string& name) {
    std::vector<std::string> lines;
    const std::string start = "\"" + name + "\": [";
    std::size_t at = json.find(start);
    if (at == std::string::npos || json.compare(at + start.size(), 1, "]") == 0) return lines;
    at = json.find('\n', at);
    while (at != std::string::npos && json.compare(at, 2, "\n]") != 0) {
        const std::size_t end = json.find('\n', at + 1);
        std::string line = json.substr(at + 1, end - at - 1);
        if (line.ends_with(",")) line.pop_back();
        lines.push_back(line);
        at = end;
    }
    return lines;
}

// What --json-lines must print: row i's object from --json's rows[i] and bans[i].
std::string FromJson(const std::string& json) {
    const auto rows = ArrayLines(json, "rows");
    const auto bans = ArrayLines(json, "bans");
    std::string out;
    for (std::size_t i = 0; i < rows.size() && i < bans.size(); ++i)
        out += "{\"row\": " + std::to_string(i + 1) + ", \"cells\": " + rows[i] + ", " +
               bans[i].substr(1, bans[i].size() - 2) + "}\n";
    return out;
}

const std::string kNow = std::to_string(k2021Mar05);

struct JsonLinesCase {
    const char* name;
    friend void PrintTo(const JsonLinesCase& c, std::ostream* os) { *os << c.name; }
    std::string file;
    std::string bytes;
};

class ShowJsonLinesTest : public CliTest, public testing::WithParamInterface<JsonLinesCase> {};

TEST_P(ShowJsonLinesTest, EachRowAsShowJsonHasIt) {
    const std::string path = Write(GetParam().file, GetParam().bytes);
    const RunResult json = RunCli({"show", "--json", "--now", kNow, path});
    const RunResult lines = RunCli({"show", "--json-lines", "--now", kNow, path});
    EXPECT_EQ(lines.status, 0);
    EXPECT_EQ(lines.err, json.err);
    EXPECT_EQ(lines.out, FromJson(json.out));
    EXPECT_EQ(std::count(lines.out.begin(), lines.out.end(), '\n'), ArrayLines(json.out, "rows").size());
    // Every line is a JSON document of its own, where jq is at hand to say so.
    Write("lines.json", lines.out);
    if (std::system("jq --version >/dev/null 2>&1") == 0) {
        const std::string check = "jq -e -c 'has(\"row\") and has(\"cells\") and has(\"active\")' <'" +
                                  PathOf("lines.json") + "' >'" + PathOf("jq.txt") + "' 2>&1";
        EXPECT_EQ(std::system(check.c_str()), 0) << Read("jq.txt");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowJsonLinesTest,
    testing::Values(
        // Running, ended, length 0, a length that is no number, a date that
        // names no time, too few cells, more cells, no id, escapes and 0x98.
        JsonLinesCase{"Log", "qev_ban.log",
                      LogLine({"Петя", "42", "05 Mar 2030 14:30:00", "60", "ip", "say \"hi\"", "adm"}) +
                          LogLine({"a", "  7x", "05 Mar 2021 14:00:00", "29", "", "", ""}) +
                          LogLine({"b", "76561198000000001", "05 Mar 2030 14:30:00", "0", "", "", ""}) +
                          LogLine({"c", "1", "05 Mar 2030 14:30:00", "1h", "", "", ""}) +
                          LogLine({"d", "2", "someday", "60", "", "", ""}) + LogLine({"e", "3"}) +
                          LogLine({"tab\tnul\0\x98"s, "x", "05 Mar 2021 14:30:00", "1", "", "", "", "extra"}) +
                          "no row here\r\n"},
        JsonLinesCase{"List", "qev_ban.dat",
                      ListRecord(42, k2021Mar05Minutes) + ListRecord(7, 0) + ListRecord(4294967295u, -5) +
                          ListRecord(1, k2021Mar05Minutes - 1) + "abc"},
        JsonLinesCase{"EmptyLog", "qev_ban.log", ""}),
    [](const testing::TestParamInfo<JsonLinesCase>& info) { return info.param.name; });

// Read from standard input, and --json with --json-lines is a usage error.
TEST_F(ShowJsonLinesTest, StandardInputAndUsage) {
    const std::string list = ListRecord(42, k2021Mar05Minutes);
    const RunResult result = RunCliWithInput({"show", "--json-lines", "--now", kNow, "--kind", "list", "-"}, list);
    EXPECT_EQ(result.out, "{\"row\": 1, \"cells\": [\"42        \", \"05 Mar 2021 14:30:00\"], \"id\": 42, \"ends\": " +
                              std::to_string(k2021Mar05) +
                              ", \"ends_utc\": \"2021-03-05T14:30:00Z\", \"active\": true}\n");
    const RunResult both = RunCli({"show", "--json", "--json-lines", Write("qev_ban.dat", list)});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.out, "");
    EXPECT_EQ(both.err, "qevban: show: --json and --json-lines exclude each other (try 'qevban show --help')\n");
}

}  // namespace
}  // namespace qev::cli::test
