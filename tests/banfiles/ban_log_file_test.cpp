/*
 * Checks reading and writing of ban log text in both directions. Line spells the expected bytes by
 * hand, Parse turns bytes into rows, and Saved turns rows into bytes, so the reader and the writer
 * are first tested apart against the same hand-made form. The last test joins them through a real
 * file in a temporary directory: load, save, compare bytes. Load and save give back an error
 * object that tests as false on success, hence the ASSERT_FALSE calls around them.
 */
#include "ban_log_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cp1251.h"
#include "test_support.h"

namespace qev {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Wraps each field in its own pair of markers and the whole line in an outer pair, ending in CR
// LF. Line({"a", ""}) gives "_!ya_!zaa_!zb_!za_!zb_!yb\r\n", so an empty field still leaves its
// two markers behind.
std::string Line(const std::vector<std::string>& fields) {
    std::string line = "_!ya";
    for (const auto& f : fields) line += "_!za" + f + "_!zb";
    return line + "_!yb\r\n";
}

std::vector<BanRow> Parse(const std::string& bytes) {
    // A marker is four bytes and a block is five, so markers land at shifting places in the blocks
    // and many are cut in two. The last block may be shorter, and empty input goes straight to
    // Finish without a Feed.
    BanLogParser parser;
    // Feed in small blocks so that lines and markers cross block boundaries.
    for (std::size_t at = 0; at < bytes.size(); at += 5) parser.Feed(std::string_view(bytes).substr(at, 5));
    const BanRows rows = parser.Finish();
    return std::vector<BanRow>(rows.rows.begin(), rows.rows.end());  // copies own their cells
}

std::string Saved(const std::vector<BanRow>& rows) {
    BanTable table;
    table.Assign(BanLogColumns(), rows);
    StringSink sink;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // be used in a function that returns a string.
    EXPECT_FALSE(SaveBanLog(table, sink));
    return sink.text;
}

TEST(BanLogReader, SetsUpTheSevenColumns) {
    TempDir dir;
    // The file exists but holds nothing: the columns must come from the loader itself and not from
    // the data.
    WriteBytes(dir / "qev_ban.log", "");
    BanTable table;
    ASSERT_FALSE(LoadBanLog(dir / "qev_ban.log", table));
    // Fatal on a mismatch, since the loop below indexes the table by these seven positions.
    ASSERT_EQ(table.ColumnsCount(), 7);
    const char* captions[] = {"Имя/Name", "qev_id",        "Дата/Date",  "Срок бана/Ban for",
                              "IP",       "ПричинаReason", "Админ/Admin"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(table.Column(i).Caption, Cp1251(captions[i]));
    }
    EXPECT_EQ(table.ItemsCount(), 0);
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<BanRow> rows;
};

// Names the case when it fails.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class BanLogParseTest : public testing::TestWithParam<LineCase> {};

TEST_P(BanLogParseTest, ReadsRows) {
    EXPECT_EQ(Parse(GetParam().bytes), GetParam().rows);
}

// An opened field that is never closed is dropped, but complete fields before it still make a row;
// a line with no complete field makes none. Inside an open field a second "_!za" is plain data, so
// "_!za_!zab_!zb" yields "_!zab". The strings with a NUL need an explicit length, or they would
// end there, and "d" stands in its own literal because "\x1Ad" would be read as one hex escape.
// The names become part of the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Lines, BanLogParseTest,
    testing::Values(LineCase{"WriterForm",
                             Line({"Имя", "id1", "05 Mar 2021 14:30:00", "60", "1.2.3.4", "aim", "admin"}),
                             {BanRow("Имя", {"id1", "05 Mar 2021 14:30:00", "60", "1.2.3.4", "aim", "admin"})}},
                    LineCase{"EmptyFirstField", "_!za_!zb\n", {BanRow("")}},
                    LineCase{"UnfinishedSecondField", "_!zaname_!zb_!zaid\n", {BanRow("name")}},
                    LineCase{"NoCompleteField", "_!zaname\n\nplain text\n", {}},
                    LineCase{
                        "BytesOutsideFieldsSkipped", "junk_!zaa_!zbmore_!za_!zab_!zb tail", {BanRow("a", {"_!zab"})}},
                    LineCase{"NineFields",
                             Line({"1", "2", "3", "4", "5", "6", "7", "8", "9"}),
                             {BanRow("1", {"2", "3", "4", "5", "6", "7", "8", "9"})}},
                    LineCase{"LoneCrNulAnd1AAreData",
                             std::string("_!zaa\rb\0c\x1A"
                                         "d_!zb\r\n",
                                         16),
                             {BanRow(std::string("a\rb\0c\x1A"
                                                 "d",
                                                 7))}},
                    LineCase{"OnlyCrBeforeLfDropped", "_!zaa_!zb\r\r\n_!zab_!zb\r", {BanRow("a"), BanRow("b")}},
                    LineCase{"LastLineWithoutLf", "_!zaa_!zb\n_!zab_!zb", {BanRow("a"), BanRow("b")}},
                    LineCase{"MarkersOfOneLineOnly", "_!zaa\n_!zb\n", {}},
                    LineCase{"LongLineIsOneRow",
                             "_!za" + std::string(5000, 'x') + "_!zb_!za" + std::string(3000, 'y') + "_!zb\n",
                             {BanRow(std::string(5000, 'x'), {std::string(3000, 'y')})}}),
    [](const auto& info) { return info.param.name; });

// Seven is a minimum and not a limit: "a" with one sub-item gains five empty fields, while the row
// of a caption and eight sub-items is written with all nine. No rows give no bytes at all, not
// even a heading.
TEST(BanLogWriter, WritesEveryFieldWholeAndPadsToSeven) {
    EXPECT_EQ(Saved({BanRow("a", {"b"}), BanRow("", {"1", "2", "3", "4", "5", "6", "7", "8"}),
                     BanRow(std::string(100, 'z'))}),
              Line({"a", "b", "", "", "", "", ""}) + Line({"", "1", "2", "3", "4", "5", "6", "7", "8"}) +
                  Line({std::string(100, 'z'), "", "", "", "", "", ""}));
    EXPECT_EQ(Saved({}), "");
}

TEST(BanLogWriter, RefusesFieldsThatCannotReadBackAndWritesNothing) {
    struct Case {
        BanRow row;
        int column;
    };
    // Columns count from 1 with the caption as column 1, so sub-item index 1 is reported as 3 and
    // index 7 as 9. The last case shows that cells past the seventh are checked too.
    for (const Case& c : {Case{BanRow("a\nb", {}), 1}, Case{BanRow("a", {"x", "y_!zbz"}), 3},
                          Case{BanRow("a", {"", "", "", "", "", "", "", "\n"}), 9}}) {
        BanTable table;
        // The bad row stands between a good one and another bad one. Row 2, counted from 1, must
        // be the one reported, and the empty sink shows that the good first row was not written
        // before the refusal.
        table.Assign(BanLogColumns(), {BanRow("ok"), c.row, BanRow("a\n")});
        StringSink sink;
        const auto error = SaveBanLog(table, sink);
        // Must be fatal, as the lines below read through the error.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, BanFileError::Kind::RefusedRow);
        EXPECT_EQ(error->row, 2);
        EXPECT_EQ(error->column, c.column);
        EXPECT_EQ(sink.text, "");
    }
}

// The marker only counts inside one field: cells that would spell it
// together are stored, and read back as they were.
TEST(BanLogWriter, StoresAMarkerSplitAcrossTwoCells) {
    BanTable table;
    // Joined without a border, "x_!z" and "b" would hold "_!zb", and so would "_!" and "zb". In
    // the file the closing marker stands between them: "x_!z_!zb" has its first whole "_!zb" at
    // offset 4, so the field reads back as "x_!z".
    table.Assign(BanLogColumns(), {BanRow("x_!z", {"b"}), BanRow("_!", {"zb", "", "", "", "", ""})});
    StringSink sink;
    ASSERT_FALSE(SaveBanLog(table, sink));
    BanLogParser parser;
    parser.Feed(sink.text);
    BanTable back;
    back.Assign(BanLogColumns(), parser.Finish());
    EXPECT_EQ(back.Item(0).Caption(), "x_!z");
    EXPECT_EQ(back.Item(0).SubItemsGet(0), "b");
    EXPECT_EQ(back.Item(1).SubItemsGet(0), "zb");
}

// Any file whose lines are all in the writer's form (fields of any bytes but
// LF and "_!zb") loads and saves to the same bytes.
TEST(BanLogRoundTrip, WriterFormFilesSaveToTheSameBytes) {
    // A fixed seed gives the same files on each run, so the file number in a failure message is
    // enough to find the case again.
    std::mt19937 random(3);
    // Rich in the characters of the markers, so that partial markers turn up often, and without
    // LF, which would end the line inside a field.
    const std::string alphabet = std::string("ab _!zay\r\x1A\t", 12) + std::string(1, '\0') + Cp1251("Жё");
    TempDir dir;
    for (int file = 0; file < 200; ++file) {
        std::string bytes;
        const int lines = static_cast<int>(random() % 6);
        for (int l = 0; l < lines; ++l) {
            // Seven to ten fields: with fewer, the writer would pad the line to seven and the
            // bytes would differ.
            std::vector<std::string> fields(7 + random() % 4);
            // The erase loop below has to search again after each removal, because taking out one
            // "_" can form a new marker: "__!zb" becomes "_!zb", which then loses its "_" as well.
            for (auto& f : fields) {
                const std::size_t length = random() % 10 == 0 ? 2000 : random() % 12;
                for (std::size_t i = 0; i < length; ++i) f += alphabet[random() % alphabet.size()];
                // A field may not end a marker that "_!zb" would complete.
                while (f.find("_!zb") != std::string::npos) f.erase(f.find("_!zb"), 1);
            }
            bytes += Line(fields);
        }
        WriteBytes(dir / "qev_ban.log", bytes);
        BanTable table;
        ASSERT_FALSE(LoadBanLog(dir / "qev_ban.log", table));
        StringSink sink;
        ASSERT_FALSE(SaveBanLog(table, sink));
        ASSERT_EQ(sink.text, bytes) << "file " << file;
    }
}

}  // namespace
}  // namespace qev
