/*
 * Checks the ban list's binary format through whole loads and saves: records of 8 bytes, a 32-bit
 * number and then a signed 32-bit count of minutes, both little-endian. Tests write bytes to a
 * temporary folder, load them into a BanTable, compare the cell texts, and save into a StringSink
 * to compare the bytes. Others build rows from texts, as after an edit, to see how the writer
 * reads or refuses them. Ban ends are shown in local time, so tests that compare dates set the
 * zone first, and one changes it between load and display.
 */
#include "ban_list_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ban_file.h"
#include "ban_time.h"
#include "cp1251.h"
#include "test_support.h"

namespace qev {
namespace {

using test::ReadBytes;
using test::ScopedZone;
using test::TempDir;
using test::WriteBytes;

// The save returns an error or nothing, hence EXPECT_FALSE. A failure is recorded but does not
// stop the caller, which then compares whatever reached the sink.
std::string Saved(const BanTable& table) {
    StringSink sink;
    EXPECT_FALSE(SaveBanList(table, sink));
    return sink.text;
}

class BanListFileTest : public testing::Test {
protected:
    // Fixes the zone before any load, so the expected dates do not depend on the machine's own
    // zone.
    ScopedZone zone_{"UTC0"};
    TempDir dir_;
    BanTable table_;

    void Load(const std::string& bytes) {
        WriteBytes(dir_ / "qev_ban.dat", bytes);
        // ASSERT needs a function returning void, and on failure it leaves only Load: the test
        // that called it runs on with the table as it stands.
        ASSERT_FALSE(LoadBanList(dir_ / "qev_ban.dat", table_));
    }
};

TEST_F(BanListFileTest, ReadsRecordsIntoTwoColumns) {
    // 40 E2 01 00 is 0x0001E240, number 123456; C0 FC 9B 01 is 0x019BFCC0, 27000000 minutes or
    // 18750 days after 1 January 1970: 3 May 2021. Captions are padded with blanks to ten
    // characters, the width of 4294967295.
    Load(std::string("\x40\xE2\x01\x00\xC0\xFC\x9B\x01", 8) + test::ListRecord(4294967295u, 0) +
         test::ListRecord(7, -5) + "\x01\x02\x03\x04");
    ASSERT_EQ(table_.ColumnsCount(), 2);
    EXPECT_EQ(table_.Column(0).Caption, "qev_id");
    EXPECT_EQ(table_.Column(1).Caption, Cp1251("Бан до / Ban for"));
    ASSERT_EQ(table_.ItemsCount(), 3);  // the 4 trailing bytes are ignored
    EXPECT_EQ(table_.Item(0), BanRow("123456    ", {"03 May 2021 00:00:00"}));
    EXPECT_EQ(table_.Item(1), BanRow("4294967295", {"unbaned"}));
    EXPECT_EQ(table_.Item(2), BanRow("7         ", {"unbaned"}));
}

// A negative Minutes shows "unbaned" and, unedited, goes back as it was.
TEST_F(BanListFileTest, WritesLittleEndianRecords) {
    // The first record is spelled out byte by byte, so the byte order is checked without relying
    // on the ListRecord helper.
    const std::string bytes =
        std::string("\x40\xE2\x01\x00\xC0\xFC\x9B\x01", 8) + test::ListRecord(7, 0) + test::ListRecord(9, -5);
    Load(bytes);
    EXPECT_EQ(table_.Item(2).SubItemsGet(0), "unbaned");
    EXPECT_EQ(Saved(table_), bytes);
}

TEST_F(BanListFileTest, EmptyFileGivesColumnsAndNoRows) {
    Load("");
    EXPECT_EQ(table_.ColumnsCount(), 2);
    EXPECT_EQ(table_.ItemsCount(), 0);
    EXPECT_EQ(Saved(table_), "");
}

TEST_F(BanListFileTest, BansAfter2038KeepTheirMinutes) {
    // 35791394 minutes are 2147483640 seconds, the last whole minute that fits a signed 32-bit
    // time; one minute more is 2147483700 and does not. 2147483647 is the largest count a record
    // can hold.
    Load(test::ListRecord(1, 35791394) + test::ListRecord(2, 35791395) + test::ListRecord(3, 2147483647));
    EXPECT_EQ(table_.Item(0).SubItemsGet(0), "19 Jan 2038 03:14:00");
    EXPECT_EQ(table_.Item(1).SubItemsGet(0), "19 Jan 2038 03:15:00");
    EXPECT_EQ(table_.Item(2).SubItemsGet(0), "23 Jan 6053 02:07:00");
    EXPECT_EQ(Saved(table_),
              test::ListRecord(1, 35791394) + test::ListRecord(2, 35791395) + test::ListRecord(3, 2147483647));
}

// A row as typed by hand, with the 8 bytes the writer must make of its two texts.
struct EditedCell {
    const char* caption;
    const char* banEnd;
    std::string record;
};

// Names the case when it fails.
void PrintTo(const EditedCell& c, std::ostream* os) {
    *os << testing::PrintToString(c.caption) << " / " << testing::PrintToString(c.banEnd);
}

class BanListWriterTest : public testing::TestWithParam<EditedCell> {};

TEST_P(BanListWriterTest, ReadsEditedCells) {
    ScopedZone zone("UTC0");
    BanTable table;
    // The row is built from texts and has no loaded record behind it, so the writer has to parse
    // both cells.
    table.Assign({BanColumn{"qev_id"}, BanColumn{"end"}}, {BanRow(GetParam().caption, {GetParam().banEnd})});
    EXPECT_EQ(Saved(table), GetParam().record);
}

// The number is read as a C scan reads it: leading blanks are skipped, "42abc" stops at the
// letter, and values wrap modulo 2^32, so "-1" gives 4294967295 and "4294967296" gives 0. An end
// that is no date is written as 0 minutes. Seconds are dropped: 14:30:59 and 14:30 both give
// 26915910.
INSTANTIATE_TEST_SUITE_P(Cases, BanListWriterTest,
                         testing::Values(EditedCell{"42abc", "unbaned", test::ListRecord(42, 0)},
                                         EditedCell{"   42", "UNBANED", test::ListRecord(42, 0)},
                                         EditedCell{"-1", "tomorrow", test::ListRecord(4294967295u, 0)},
                                         EditedCell{"+7", "", test::ListRecord(7, 0)},
                                         EditedCell{"7         ", "05 Mar 2021 14:30:59",
                                                    test::ListRecord(7, 26915910)},
                                         EditedCell{"4294967296", "05 Mar 2021 14:30", test::ListRecord(0, 26915910)}));

TEST(BanListWriter, RefusesARowWithoutANumberAndWritesNothing) {
    struct Case {
        BanRow row;
        int column;
    };
    // "- 5" fails because no blank may stand between sign and digits. An unreadable end is written
    // as 0, but a row with no end cell at all is refused, at column 2.
    for (const Case& c : {Case{BanRow("abc", {"unbaned"}), 1}, Case{BanRow("- 5", {"unbaned"}), 1},
                          Case{BanRow("", {"unbaned"}), 1}, Case{BanRow("5", {}), 2}}) {
        BanTable table;
        table.Assign({BanColumn{"qev_id"}, BanColumn{"end"}}, {BanRow("1", {"unbaned"}), c.row});
        StringSink sink;
        const auto error = SaveBanList(table, sink);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, BanFileError::Kind::RefusedRow);
        // Rows and columns are counted from 1. The good first row must not reach the sink either,
        // so a refused save leaves no partial output.
        EXPECT_EQ(error->row, 2);
        EXPECT_EQ(error->column, c.column);
        EXPECT_EQ(sink.text, "");
    }
}

TEST(BanListReader, ReportsAFileItCannotOpenAndKeepsTheTable) {
    TempDir dir;
    BanTable table;
    table.Assign({BanColumn{"x"}}, {BanRow("kept")});
    // A folder must be reported just as a missing file is.
    for (const auto& path : {dir / "missing.dat", dir.Path()}) {
        const auto error = LoadBanList(path, table);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, BanFileError::Kind::CannotOpen);
        EXPECT_NE(error->Message().find(PathText(path)), std::string::npos) << error->Message();
        EXPECT_EQ(table.ItemsCount(), 1);
        EXPECT_EQ(table.ColumnsCount(), 1);
    }
}

// A ban list row keeps its record and makes its texts when asked, through
// the zone as the load found it: a zone set between the load and the display
// changes neither the texts nor the bytes saved.
TEST(BanListTexts, MadeLaterAreTheLoadsTextsWhateverTheZoneDoes) {
    TempDir dir;
    // The fixed seed gives the same records on each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::uniform_int_distribution<std::int32_t> minutes(-5, 40000000);  // to 2046, across summer times
    std::string bytes;
    std::vector<std::int32_t> ends;
    for (int i = 0; i < 3000; ++i) {
        ends.push_back(minutes(random));
        bytes += test::ListRecord(static_cast<std::uint32_t>(i), ends.back());
    }
    WriteBytes(dir / "qev_ban.dat", bytes);
    BanTable table;
    std::vector<std::string> texts;
    {
        ScopedZone berlin(test::kBerlinZone);
        // Widened to BanTime before multiplying: 40000000 * 60 is 2400000000, more than 32 signed
        // bits hold.
        for (const std::int32_t end : ends) texts.push_back(BanTimeToText(BanTime{end} * 60));
        ASSERT_FALSE(LoadBanFile(dir / "qev_ban.dat", table));
    }
    // Stays in force to the end of the test, so the cells are read and the table saved under New
    // York's clock.
    ScopedZone newYork(test::kNewYorkZone);
    for (int i = 0; i < table.ItemsCount(); ++i) {
        const BanRow& row = table.Item(i);
        CellRoom room;
        ASSERT_EQ(row.Cell(1, room), texts[static_cast<std::size_t>(i)]) << i;
        // Only even rows are asked to keep their texts, so the copy below and the save meet rows
        // with kept texts and rows without.
        if (i % 2 == 0) {
            ASSERT_EQ(row.SubItemsGet(0), texts[static_cast<std::size_t>(i)]) << i;  // texts kept
        }
        ASSERT_EQ(BanRow(row).Cell(1), texts[static_cast<std::size_t>(i)]) << i;  // and copied
    }
    // Berlin texts read back by New York's clock would be hours off, and negative minutes would
    // come back as 0.
    EXPECT_EQ(Saved(table), bytes);
}

// Any file whose Minutes all lie in 1 .. 2^31 - 1 loads and saves to the same
// bytes, whatever the zone.
class BanListRoundTripTest : public testing::TestWithParam<const char*> {};

TEST_P(BanListRoundTripTest, UneditedFileSavesToTheSameBytes) {
    ScopedZone zone(GetParam());
    TempDir dir;
    std::mt19937 random(1);
    // Odd records span the whole range; even ones fall between 2017 and 2046, where the clock
    // changes are met more densely.
    std::uniform_int_distribution<std::int32_t> minutes(1, 2147483647), recent(25000000, 40000000);
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += test::ListRecord(static_cast<std::uint32_t>(random()), i % 2 ? minutes(random) : recent(random));
    WriteBytes(dir / "qev_ban.dat", bytes);
    BanTable table;
    ASSERT_FALSE(LoadBanFile(dir / "qev_ban.dat", table));
    std::string saved = Saved(table);
    // The hour the clock repeats in autumn names two moments; skip records
    // that fell into one.
    for (std::size_t at = 0; at < bytes.size(); at += 8) {
        if (saved.compare(at, 8, bytes, at, 8) == 0) continue;
        const std::string text(table.Item(static_cast<int>(at / 8)).SubItemsGet(0));
        const BanTime t = ParseBanTime(text);
        // In Central Europe 02:30 on 31 October 2021 is both 00:30 and 01:30 UTC. A record may
        // differ only if its text also names the moment an hour earlier or later.
        ASSERT_TRUE(BanTimeToText(t - 3600) == text || BanTimeToText(t + 3600) == text) << text;
    }
}

// In POSIX form the sign counts west of UTC, so "<+03>-3" is three hours east. The first two zones
// repeat no hour, so there each record must match exactly.
INSTANTIATE_TEST_SUITE_P(Zones, BanListRoundTripTest, testing::Values("UTC0", "<+03>-3", "CET-1CEST,M3.5.0,M10.5.0/3"));

}  // namespace
}  // namespace qev
