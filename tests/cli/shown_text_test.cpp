// Every text a command shows is escaped by one rule: show's TSV and JSON of
// a ban file, an error quoting a file's cell, an error quoting an argument.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "shown_text_cases.h"

namespace qev::cli::test {
namespace {

using testing::HasSubstr;

class ShownTextTest : public CliTest, public testing::WithParamInterface<ShownCase> {};
class ShownCellTest : public ShownTextTest {};
class QuotedCellTest : public ShownTextTest {};

// The text as a log's reason and admin: TSV, JSON lines and JSON show it
// escaped alike.
TEST_P(ShownCellTest, ShowEscapesIt) {
    const ShownCase& c = GetParam();
    const std::string path =
        Write("s.log", LogLine({"n", "42", "05 Mar 2021 14:30:00", "60", "1.2.3.4", *c.cp1251, *c.cp1251}));
    const RunResult tsv = RunCli({"show", path});
    EXPECT_THAT(tsv.out, testing::EndsWith("\t" + c.shown + "\t" + c.shown + "\n"));
    const RunResult lines = RunCli({"show", "--json-lines", path});
    EXPECT_THAT(lines.out, HasSubstr(", \"" + c.json + "\", \"" + c.json + "\"], \"id\": 42"));
    const RunResult json = RunCli({"show", "--json", path});
    EXPECT_THAT(json.out, HasSubstr(", \"" + c.json + "\", \"" + c.json + "\"]\n]"));
    for (const RunResult* result : {&tsv, &lines, &json}) {
        EXPECT_EQ(result->status, 0) << result->err;
        EXPECT_TRUE(ShowsNoRawControl(result->out)) << result->out;
    }
}

// The text as a log's length: purge names the cell it cannot read.
TEST_P(QuotedCellTest, AnErrorEscapesIt) {
    const ShownCase& c = GetParam();
    const std::string path = Write("s.log", LogLine({"n", "42", "05 Mar 2021 14:30:00", *c.cp1251, "", "", ""}));
    const RunResult purge = RunCli({"purge", path, "--now", "1700000000"});
    EXPECT_EQ(purge.status, 2);
    EXPECT_EQ(purge.err, "qevban: " + path + ": Row 1: '" + c.shown + "' is not a valid integer value\n");
}

// The text as an argument, UTF-8 or not.
TEST_P(ShownTextTest, AnErrorEscapesTheArgumentItQuotes) {
    const ShownCase& c = GetParam();
    const RunResult result = RunCli({c.utf8});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "qevban: unknown command '" + c.shown + "' (try 'qevban --help')\n");
    EXPECT_TRUE(ShowsNoRawControl(result.err)) << result.err;
}

const auto kCaseName = [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Texts, ShownTextTest, testing::ValuesIn(kShownCases), kCaseName);
INSTANTIATE_TEST_SUITE_P(Texts, ShownCellTest, testing::ValuesIn(FileCases(false)), kCaseName);
INSTANTIATE_TEST_SUITE_P(Texts, QuotedCellTest, testing::ValuesIn(FileCases(true)), kCaseName);

}  // namespace
}  // namespace qev::cli::test
