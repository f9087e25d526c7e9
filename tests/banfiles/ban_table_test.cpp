/*
 * Drives a BanTable through its public calls and checks two things: the rows it holds afterwards
 * and the notifications it sends on the way. RecordingObserver turns each notification into a
 * short text, so a test can compare a whole sequence at once, order included. Fill supplies
 * numbered rows whose captions show which ones survived a deletion. Rows, sub-items and columns
 * are all indexed from 0 here.
 */
#include "ban_table.h"

#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

#include "string_list_error.h"

namespace qev {
namespace {

// Records every notification as one short line.
class RecordingObserver : public BanTableObserver {
public:
    // The "?" marks the call that comes before a change; the same word without it marks the one
    // after. A test can thus see that the two are paired and in the right order.
    void RowsAboutToBeInserted(int f, int l) override { Add("insert?", f, l); }
    void RowsInserted(int f, int l) override { Add("insert", f, l); }
    void RowsAboutToBeRemoved(int f, int l) override { Add("remove?", f, l); }
    void RowsRemoved(int f, int l) override { Add("remove", f, l); }
    // The row goes into the word and the range holds columns: "change 0 1..1" is row 0, column 1.
    void RowChanged(int r, int f, int l) override { Add("change " + std::to_string(r), f, l); }
    void AboutToReset() override { log.push_back("reset?"); }
    void Reset() override { log.push_back("reset"); }
    std::vector<std::string> log;

private:
    void Add(const std::string& what, int f, int l) {
        log.push_back(what + " " + std::to_string(f) + ".." + std::to_string(l));
    }
};

// Appends to what the table already has, with captions numbered from r0 on each call, and hands
// back the same table.
BanTable& Fill(BanTable& table, int rows) {
    for (int i = 0; i < rows; ++i) table.ItemsAdd(BanRow("r" + std::to_string(i), {"a", "b"}));
    return table;
}

TEST(BanTable, StartsEmpty) {
    BanTable table;
    EXPECT_EQ(table.ColumnsCount(), 0);
    EXPECT_EQ(table.ItemsCount(), 0);
}

TEST(BanTable, SubItemsOutsideTheRowRaiseTheIndexError) {
    BanTable table;
    table.ItemsAdd(BanRow("caption", {"one"}));
    EXPECT_EQ(table.Item(0).SubItemsGet(0), "one");
    // One index below the range, the first one past the end, and one far past it. The message must
    // carry the index as it was asked for, the negative one included.
    for (int j : {-1, 1, 5}) {
        try {
            table.Item(0).SubItemsGet(j);
            FAIL() << "no error for " << j;
        } catch (const EStringListError& e) {
            EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(j) + ")");
        }
        EXPECT_THROW(table.SubItemsPut(0, j, "x"), EStringListError);
    }
    // Adds a row with no sub-items, for which even index 0 is out of range.
    table.ItemsAdd();
    EXPECT_THROW(table.SubItemsPut(1, 0, "x"), EStringListError);  // Put never appends
    EXPECT_EQ(table.Item(1).SubItemsCount(), 0);
}

TEST(BanTable, RowsKeepTheirOrderAndExtraSubItems) {
    BanTable table;
    // One column against rows of a caption and two or three sub-items: the number of columns does
    // not cut the rows.
    table.ColumnsAdd("only");
    Fill(table, 3);
    table.SubItemsAdd(1, "c");
    EXPECT_EQ(table.Item(0).Caption(), "r0");
    EXPECT_EQ(table.Item(2).Caption(), "r2");
    EXPECT_EQ(table.Item(1).SubItems(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(BanTable, DeleteRowsRemovesFlaggedRowsInOneChange) {
    BanTable table;
    Fill(table, 5);
    RecordingObserver observer;
    table.AddObserver(&observer);
    // One flag for each row, by position; the result is the number of rows removed. Rows 0 and 2
    // go, leaving r1, r3 and r4.
    EXPECT_EQ(table.DeleteRows({true, false, true, false, false}), 2);
    // Two separate rows are removed, yet observers get a single reset pair instead of a remove
    // pair for each row.
    EXPECT_EQ(observer.log, (std::vector<std::string>{"reset?", "reset"}));
    ASSERT_EQ(table.ItemsCount(), 3);
    EXPECT_EQ(table.Item(0).Caption(), "r1");
    EXPECT_EQ(table.Item(1).Caption(), "r3");
    // The flags now refer to the shortened table, so the first one means r1. Two rows are left for
    // the next call, where no flag is set and 0 comes back.
    EXPECT_EQ(table.DeleteRows({true, false, false}), 1);
    EXPECT_EQ(table.DeleteRows({false, false}), 0);
}

// Rows taken out by DeleteRows go back to their places, the kept value with
// them, in one change.
TEST(BanTable, InsertRowsUndoesDeleteRows) {
    // Covers scattered rows, the last row alone, the whole table and the first row alone.
    const std::vector<std::vector<bool>> patterns = {{true, false, true, false, false},
                                                     {false, false, false, false, true},
                                                     {true, true, true, true, true},
                                                     {true, false, false, false, false}};
    for (const auto& pattern : patterns) {
        BanTable table;
        Fill(table, 5);
        const std::string_view cells[] = {"kept", "x"};
        BanRows loaded;
        // Gives row 0 a kept value of -5. It is removed in three of the patterns and stays in the
        // second, so the value is checked both for a row that travels and for one that does not.
        loaded.Add(cells, 2, -5);
        table.ReplaceRow(0, loaded.rows[0]);
        std::vector<int> positions;
        std::vector<BanRow> removed;
        for (int i = 0; i < 5; ++i)
            if (pattern[static_cast<std::size_t>(i)]) {
                // Positions are those before the deletion, in rising order: the first pattern
                // gives 0 and 2. The rows have to be copied now, as DeleteRows takes them out of
                // the table.
                positions.push_back(i);
                removed.push_back(table.Item(i));
            }
        std::vector<BanRow> before(table.Items().begin(), table.Items().end());
        table.DeleteRows(pattern);
        // Attached after the deletion, so the log holds only what InsertRows sends.
        RecordingObserver observer;
        table.AddObserver(&observer);
        table.InsertRows(positions, std::move(removed));
        EXPECT_EQ(observer.log, (std::vector<std::string>{"reset?", "reset"}));
        EXPECT_EQ(table.Items(), before);
        EXPECT_EQ(table.Item(0).KeptValue(), std::optional<std::int32_t>(-5));
        // The observer is declared after the table and so is destroyed first; it is detached while
        // both still exist.
        table.RemoveObserver(&observer);
    }
}

TEST(BanTable, ObserversHearOfEveryChange) {
    BanTable table;
    RecordingObserver observer;
    table.AddObserver(&observer);
    table.ItemsAdd(BanRow("x", {"y"}));
    table.SetCaption(0, "z");
    table.SubItemsPut(0, 0, "w");
    table.SubItemsAdd(0, "v");
    table.Delete(0);
    table.Assign({BanColumn{"c"}}, std::vector<BanRow>{});
    table.ColumnsAdd("d");
    // Column 0 is the caption, so sub-item 0 is reported as column 1 and the appended sub-item 1
    // as column 2. Assign and ColumnsAdd each report a reset pair.
    EXPECT_EQ(observer.log, (std::vector<std::string>{"insert? 0..0", "insert 0..0", "change 0 0..0", "change 0 1..1",
                                                      "change 0 2..2", "remove? 0..0", "remove 0..0", "reset?",
                                                      "reset", "reset?", "reset"}));
    table.RemoveObserver(&observer);
    // Changes the table with no observer attached: the log must stay at its 11 entries.
    table.ItemsClear();
    EXPECT_EQ(observer.log.size(), 11u);
}

TEST(BanTable, ClearingColumnsLeavesRows) {
    BanTable table;
    table.ColumnsAdd("a");
    Fill(table, 2);
    table.ColumnsClear();
    EXPECT_EQ(table.ItemsCount(), 2);
    table.ItemsClear();
    EXPECT_EQ(table.ItemsCount(), 0);
}

}  // namespace
}  // namespace qev
