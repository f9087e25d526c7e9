// find and show walk a ban log as it streams by instead of loading a table;
// what they print must be what the table gives, whatever the lines hold and
// wherever the read blocks cut them.
#include <gtest/gtest.h>

#include <random>

#include "ban_file.h"
#include "cli_test_support.h"
#include "console.h"
#include "contains_text.h"
#include "cp1251.h"
#include "escape.h"
#include "row_search.h"

namespace qev::cli::test {
namespace {

// What find prints, worked out from the loaded table.
std::string FindFromTable(const BanTable& table, const std::string& pattern) {
    std::string out;
    for (int r = 0; r < table.ItemsCount(); ++r)
        for (int k = 0; k < table.Item(r).CellCount(); ++k)
            if (ContainsText(table.Item(r).Cell(k), pattern)) {
                out += std::to_string(r + 1) + '\t' + std::to_string(k + 1) + '\t';
                AppendTsvCell(out, table.Item(r).Cell(k));
                out += '\n';
            }
    return out;
}

// What show prints, from the loaded table.
std::string ShowFromTable(const BanTable& table) {
    std::string out;
    for (int i = 0; i < table.ColumnsCount(); ++i) {
        if (i > 0) out += '\t';
        AppendTsvCell(out, table.Column(i).Caption);
    }
    out += '\n';
    for (const BanRow& row : table.Items()) {
        for (int k = 0; k < row.CellCount(); ++k) {
            if (k > 0) out += '\t';
            AppendTsvCell(out, row.Cell(k));
        }
        out += '\n';
    }
    return out;
}

// Lines of every sort: rows, lines without a complete field, lone CRs, CR LF
// and LF endings, hits split by a marker, and cells longer than a read block.
std::string MixedLog(std::mt19937& random) {
    const std::string pieces[] = {
        "ivan", "IVAN", "iv",   "an",  "_!za", "_!zb", "\r", "\r\n", "\n", "x", "\xC8\xE2\xE0\xED",
        "\t",   "\\",   "_!ya", "_!yb"};
    std::string log;
    for (int line = 0; line < 200; ++line) {
        switch (random() % 8) {
            case 0: log += LogLine({"Ivan", "42", "05 Mar 2021 14:30:00", "60"}); break;
            case 1: log += LogLine({"42", "05 Mar 2021 14:30:00", "by ivan"}); break;  // a hit near the line's end
            case 2: log += "no field here, ivan\r\n"; break;
            case 3:
            case 4: log += LogLine({"42", "05 Mar 2021 14:30:00", "60"}); break;
            default:
                for (int i = random() % 12; i > 0; --i) log += pieces[random() % std::size(pieces)];
        }
    }
    return log;
}

class StreamingTest : public CliTest {
protected:
    void ExpectSameAsTable(const std::string& log, const std::string& what) {
        const std::string path = Write("qev_ban.log", log);
        BanTable table;
        ASSERT_FALSE(LoadBanFile(path, table));
        const RunResult show = RunCli({"show", path});
        const RunResult find = RunCli({"find", path, "Ivan"});
        if (table.ItemsCount() == 0) {
            EXPECT_EQ(show.status, kExitError) << what;
            EXPECT_EQ(show.out, "") << what;
            return;
        }
        EXPECT_EQ(show.out, ShowFromTable(table)) << what;
        EXPECT_EQ(find.out, FindFromTable(table, "Ivan")) << what;
        EXPECT_EQ(find.status, find.out.empty() ? kExitNotFound : kExitSuccess) << what;
        // Both warn alike about lines that gave no row.
        EXPECT_EQ(show.err, find.err) << what;
    }
};

TEST_F(StreamingTest, PrintsWhatTheTableHolds) {
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round) ExpectSameAsTable(MixedLog(random), "round " + std::to_string(round));
}

TEST_F(StreamingTest, LinesLongerThanAReadBlock) {
    const std::string big(3 << 20, 'a');  // crosses several 1 MiB reads
    const std::string log = LogLine({"ivan", big + "IVAN" + big, "x"}) + "no row\r\n" +
                            LogLine({big, "x", "ivan at the end"}) + LogLine({"last", big + "ivan"}).substr(0, 20) +
                            "_!zaivan_!zb";  // no LF at the end
    ExpectSameAsTable(log, "long lines");
}

TEST_F(StreamingTest, HitAfterManyLinesWithout) {
    std::string log;
    for (int i = 0; i < 300; ++i) log += LogLine({"42", "05 Mar 2021 14:30:00", "60"});
    ExpectSameAsTable(log + LogLine({"43", "by ivan"}) + log + LogLine({"ivan"}), "sparse hits");
}

TEST_F(StreamingTest, BanListRecordByRecord) {
    std::mt19937 random(5);
    std::string list;
    for (int i = 0; i < 500; ++i)
        list += ListRecord(static_cast<std::uint32_t>(random()), static_cast<std::int32_t>(random()));
    for (const std::string& bytes : {list, list + "abc", std::string("abc")}) {
        const std::string path = Write("qev_ban.dat", bytes);
        BanTable table;
        ASSERT_FALSE(LoadBanFile(path, table));
        const RunResult show = RunCli({"show", path});
        EXPECT_EQ(show.out, table.ItemsCount() == 0 ? "" : ShowFromTable(table));
        EXPECT_EQ(show.status, table.ItemsCount() == 0 ? kExitError : kExitSuccess);
    }
}

}  // namespace
}  // namespace qev::cli::test
