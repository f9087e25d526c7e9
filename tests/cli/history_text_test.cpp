// qevban history shows the store's text, and a ban line's own cells, by the
// rule show and the error messages follow; --json-lines stays JSON.
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "shown_text_cases.h"
#include "store.h"

namespace qev::cli::test {
namespace {

using testing::HasSubstr;

class HistoryStoreTest : public CliTest {
protected:
    std::string Store() const { return "sqlite:" + PathOf("store.db"); }
    RunResult History(const std::string& id, bool json) {
        std::vector<std::string> args = {"history", id, "--store", Store()};
        if (json) args.push_back("--json-lines");
        const RunResult result = RunCli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(ShowsNoRawControl(result.out)) << result.out;
        return result;
    }
};

class HistoryTextTest : public HistoryStoreTest, public testing::WithParamInterface<ShownCase> {};
class HistoryLineTest : public HistoryTextTest {};

// Server, admin and reason of an unban as another member wrote it straight
// into the store.
TEST_P(HistoryTextTest, EscapesTheStoresColumns) {
    const ShownCase& c = GetParam();
    store::Event event;
    event.kind = static_cast<int>(store::EventKind::Unban);
    event.id = 7;
    event.server = event.admin = event.reason = c.utf8;
    event.at = 1700000000;
    const auto store = store::OpenStore(Store());
    store->Begin();
    store->Add({&event, 1});
    store->Commit();
    EXPECT_EQ(History("7", false).out, "when\tserver\twho\twhat\treason\n2023-11-14T22:13:20Z\t" + c.shown + "\t" +
                                           c.shown + "\tunban\t" + c.shown + "\n");
    EXPECT_THAT(History("7", true).out,
                HasSubstr("\"server\": \"" + c.json + "\", \"admin\": \"" + c.json + "\", \"what\": \"unban\""));
    EXPECT_THAT(History("7", true).out, testing::EndsWith("\"reason\": \"" + c.json + "\"}\n"));
}

// Admin and reason cells of a game account's log line that sync pushed.
TEST_P(HistoryLineTest, EscapesThePushedCells) {
    const ShownCase& c = GetParam();
    const std::string path =
        Write("s1.log", LogLine({"n", "42", "05 Mar 2021 14:30:00", "60", "1.2.3.4", *c.cp1251, *c.cp1251}));
    const RunResult sync = RunCli({"sync", path, "--store", Store(), "--server", "s1"});
    // A line with a control code in a cell never reaches the store.
    if (std::any_of(c.cp1251->begin(), c.cp1251->end(), [](char b) { return static_cast<unsigned char>(b) < 0x20; })) {
        EXPECT_EQ(sync.status, 1) << sync.err;
        EXPECT_THAT(sync.err, HasSubstr("row 1 is left out of the push: it holds a control code"));
        EXPECT_EQ(RunCli({"history", "42", "--store", Store()}).status, 1);  // no event of 42
        return;
    }
    ASSERT_EQ(sync.status, 0) << sync.err;
    EXPECT_THAT(History("42", false).out,
                HasSubstr("\ts1\t" + c.shown + "\tban until 2021-03-05T15:30:00Z\t" + c.shown + "\n"));
    const std::string json = History("42", true).out;
    EXPECT_THAT(json, HasSubstr("\"admin\": \"" + c.json + "\""));
    EXPECT_THAT(json, HasSubstr("\"reason\": \"" + c.json + "\"}\n"));
}

// A file's name is shown by the same rule in what sync tells of it.
TEST_F(HistoryStoreTest, SyncEscapesTheNameOfAFile) {
    const std::string path = Write(
        "s\x1b[2J\xC2\x9B"
        "1.log",
        "");
    const RunResult sync = RunCli({"sync", path, "--store", Store(), "--server", "s1"});
    EXPECT_EQ(sync.status, 0);
    EXPECT_EQ(sync.err, PathOf(R"(s\x1b[2J\x9b1.log)") + ": nothing to do\n");
}

const auto kCaseName = [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Texts, HistoryTextTest, testing::ValuesIn(kShownCases), kCaseName);
INSTANTIATE_TEST_SUITE_P(Texts, HistoryLineTest, testing::ValuesIn(FileCases(true)), kCaseName);

}  // namespace
}  // namespace qev::cli::test
