/*
 * Checks the search over a ban table, from the byte comparison in ContainsText up to the position
 * that RowSearch stores. Find takes a text and starts at the top, while Next goes on behind the
 * last hit with the stored text. A hit is a row and a column, where column 0 is the caption and
 * column n the nth sub-item. The fixture gives each of its tests a new search over the same four
 * rows, so the order of calls within a test builds the state it checks.
 */
#include "row_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "contains_text.h"
#include "cp1251.h"

namespace qev {
namespace {

// Folding stops at A to Z, so the Windows-1251 capitals differ from their small letters. '[' and
// '{' lie 0x20 apart just as 'A' and 'a' do, which would fool a fold that merely flips that bit.
// In "aaab" the match starts at 1, after a partial match at 0.
TEST(ContainsText, FoldsOnlyAsciiLetters) {
    struct Case {
        std::string text;
        std::string pattern;
        bool found;
    };
    for (const Case& c :
         {Case{"BAN and Ban", "ban", true}, Case{"xyz", "", true}, Case{"", "", true}, Case{"", "a", false},
          Case{"ab", "abc", false}, Case{"abc", "ABC", true}, Case{Cp1251("БАН"), Cp1251("бан"), false},
          Case{Cp1251("бан"), Cp1251("бан"), true}, Case{"a[b", "A{B", false},  // '[' and '{' are not letters
          Case{"12.3.4", "3.4", true}, Case{"aaab", "AAB", true}, Case{"  x", "  ", true}})
        EXPECT_EQ(ContainsText(c.text, c.pattern), c.found) << c.text << " / " << c.pattern;
}

class RowSearchTest : public testing::Test {
protected:
    void SetUp() override {
        // Row 2 has eight sub-items for seven columns, so its last cell, column 8, lies past the
        // columns and must still be found.
        table_.Assign(
            std::vector<BanColumn>(7),
            {BanRow("alpha", {"1", "2"}), BanRow("Beta target", {"x", "y", "target"}),  // caption and sub-item 2
             BanRow("gamma", {"", "", "", "", "", "", "", "TARGET past the columns"}), BanRow("delta", {"z"})});
    }
    BanTable table_;
    RowSearch search_;
};

TEST_F(RowSearchTest, FindThenNextVisitEveryMatchingCellInOrder) {
    auto r = search_.Find(table_, "target");
    ASSERT_EQ(r.outcome, RowSearch::Outcome::Hit);
    EXPECT_EQ(r.hit, (SearchHit{1, 0}));
    // Resumes at column 1 of row 1, passes "x" and "y" and stops at column 3.
    r = search_.Next(table_, "/f");
    EXPECT_EQ(r.hit, (SearchHit{1, 3}));
    r = search_.Next(table_, "/f");
    EXPECT_EQ(r.hit, (SearchHit{2, 8}));
    for (int i = 0; i < 2; ++i) {  // no wrap-around: every further Next misses
        EXPECT_EQ(search_.Next(table_, "/f").outcome, RowSearch::Outcome::NotFound);
        EXPECT_EQ(search_.FoundRow(), 2);
        EXPECT_EQ(search_.FoundColumn(), 8);
    }
    EXPECT_EQ(search_.Find(table_, "TARGET").hit, (SearchHit{1, 0}));  // Find starts again
}

TEST_F(RowSearchTest, EmptyBoxDoesNothingAndKeepsTheState) {
    search_.Find(table_, "delta");
    const auto r = search_.Find(table_, "");
    EXPECT_EQ(r.outcome, RowSearch::Outcome::Nothing);
    EXPECT_EQ(search_.SearchText(), "delta");
    EXPECT_EQ(search_.FoundRow(), 3);
}

TEST_F(RowSearchTest, BlanksAreSearchedFor) {
    // A blank is not trimmed to an empty text; the first one in the table is inside "Beta target".
    EXPECT_EQ(search_.Find(table_, " ").hit, (SearchHit{1, 0}));
}

TEST_F(RowSearchTest, NextNeedsAFileAndAnEarlierFind) {
    EXPECT_EQ(search_.Next(table_, "/f").outcome, RowSearch::Outcome::Nothing);  // no Find yet
    search_.Find(table_, "a");
    EXPECT_EQ(search_.Next(table_, "").outcome, RowSearch::Outcome::Nothing);  // no file opened
    EXPECT_EQ(search_.FoundColumn(), 0);
}

TEST_F(RowSearchTest, NextSearchesForTheTextOfTheLastFind) {
    search_.Find(table_, "alpha");
    EXPECT_EQ(search_.Next(table_, "/f").outcome, RowSearch::Outcome::NotFound);
}

TEST_F(RowSearchTest, AMissLeavesThePositionOfFind) {
    EXPECT_EQ(search_.Find(table_, "nowhere").outcome, RowSearch::Outcome::NotFound);
    EXPECT_EQ(search_.FoundRow(), 0);
    EXPECT_EQ(search_.FoundColumn(), 0);
    // The next resumed search starts at row 0's first sub-item, not its caption.
    search_ = RowSearch("alpha", search_.FoundRow(), search_.FoundColumn());
    // Position (0, 0) reads the same after a miss as after a hit on the first caption, so Next
    // skips that caption and does not find "alpha".
    EXPECT_EQ(search_.Next(table_, "/f").outcome, RowSearch::Outcome::NotFound);
}

TEST_F(RowSearchTest, StoredPositionPastTheTableFindsNothing) {
    search_.Find(table_, "z");
    ASSERT_EQ(search_.FoundRow(), 3);
    table_.Delete(0);
    table_.Delete(0);
    // Two deletions leave rows 0 and 1, so the stored row 3 is out of range; Next must miss
    // without moving it.
    EXPECT_EQ(search_.Next(table_, "/f").outcome, RowSearch::Outcome::NotFound);
    EXPECT_EQ(search_.FoundRow(), 3);
}

TEST_F(RowSearchTest, StoredColumnPastTheRowMovesToTheNextRow) {
    search_ = RowSearch("a", 0, 50);
    EXPECT_EQ(search_.Next(table_, "/f").hit, (SearchHit{1, 0}));
}

TEST_F(RowSearchTest, SkipRowsPassesRowsThatDoNotShowAndAMissKeepsTheEarlierPosition) {
    // The copy has to be taken before Find, because Find has already moved search_ when SkipRows
    // runs, and a miss falls back to the copy's position.
    RowSearch before = search_;
    // Row 1 holds "target" in its caption and its sub-item 2; neither shows.
    auto r = search_.SkipRows(table_, search_.Find(table_, "target"), before, [](int row) { return row != 1; });
    EXPECT_EQ(r.outcome, RowSearch::Outcome::Hit);
    EXPECT_EQ(r.hit, (SearchHit{2, 8}));
    EXPECT_EQ(search_.FoundRow(), 2);
    before = search_;
    // The only "z" is in row 3, which does not show: nothing found, and the
    // position is the last hit the user saw.
    r = search_.SkipRows(table_, search_.Find(table_, "z"), before, [](int row) { return row != 3; });
    EXPECT_EQ(r.outcome, RowSearch::Outcome::NotFound);
    // After a miss the new text stays, but the position comes from the copy.
    EXPECT_EQ(search_.SearchText(), "z");
    EXPECT_EQ(search_.FoundRow(), 2);
    EXPECT_EQ(search_.FoundColumn(), 8);
}

TEST(RowSearch, EmptyTableFindsNothing) {
    BanTable table;
    RowSearch search;
    EXPECT_EQ(search.Find(table, "x").outcome, RowSearch::Outcome::NotFound);
}

}  // namespace
}  // namespace qev
