// The document's row commands, undo and redo with the clean state, Hide
// expired at an injected clock, and Find and Next over the rows the list
// shows.
#include "document_fixture.h"

namespace qev::test {
namespace {

// Runs EditorDocument on small ban lists written to disk, with a scripted host that hands out
// queued replies and records notices. The tests issue commands in the order a window would, such
// as Select, EditorOpened and then EditOk, and check the table, selection, modified flag and undo
// history against each other. Ban ends are given in minutes while the clock counts seconds:
// 40,000,000 times 60 is 2,400,000,000, more than a signed 32-bit value holds, so the value must
// be widened before it is multiplied.
constexpr std::int32_t kRunning = 40'000'000;  // minutes: in 2046
constexpr std::int32_t kEnded = 20'000'000;    // minutes: in 2008

class DocumentRowCommandsTest : public DocumentTest {
protected:
    void SetUp() override {
        Open(Write("qev_ban.dat",
                   ListRecord(1, kRunning) + ListRecord(2, kEnded) + ListRecord(3, kRunning) + ListRecord(4, kEnded)));
    }
};

TEST_F(DocumentRowCommandsTest, EditingAndUndoingFindTheOpenedStateUnsavedNoMore) {
    EXPECT_FALSE(document.Modified());
    EditCaption(2, "30");
    EXPECT_TRUE(document.Modified());
    EXPECT_EQ(Captions()[2], "30");
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(Captions()[2], "3         ");
    EXPECT_EQ(document.Selected(), 2);  // undo shows where it acted
    EXPECT_FALSE(document.Modified());
    ASSERT_TRUE(document.Redo());
    EXPECT_TRUE(document.Modified());
    EXPECT_EQ(Captions()[2], "30");
    EXPECT_FALSE(document.Redo());
}

TEST_F(DocumentRowCommandsTest, OkWritesTheRowTheEditorWasOpenedOnWhateverIsSelectedMeanwhile) {
    document.Select(1);
    document.EditorOpened(1);
    document.Select(3);  // the list moved its selection while the dialog was open
    const EditBoxes boxes = BoxesOf(1, "20");
    // EditorOpened(1) fixed the target. Writing to the current selection instead would overwrite
    // the caption of row 3.
    ASSERT_EQ(document.EditOk(boxes), EditorDocument::EditResult::Written);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"1         ", "20", "3         ", "4         "}));
}

TEST_F(DocumentRowCommandsTest, AnEditorOpenedAndCancelledOrOkUnchangedLeavesNothingToSave) {
    document.EditorOpened(0);
    EXPECT_FALSE(document.Modified());
    ASSERT_EQ(document.EditOk(BoxesOf(0, "1         ")), EditorDocument::EditResult::Written);
    EXPECT_FALSE(document.Modified());
    EXPECT_FALSE(document.CanUndo());
}

TEST_F(DocumentRowCommandsTest, OkOnARowThatWentWritesNothingAndSaysSo) {
    document.Select(1);
    document.EditorOpened(1);
    ASSERT_TRUE(document.Delete());
    const auto before = Captions();
    // Index 1 now holds the row captioned 3, so a write that trusted the remembered index would
    // change a different ban. The captions compared below would show that.
    EXPECT_EQ(document.EditOk(BoxesOf(0, "x")), EditorDocument::EditResult::RowGone);
    EXPECT_EQ(Captions(), before);
    EXPECT_EQ(Told(), (std::vector<Notice::Kind>{Notice::Kind::RowGone}));
}

TEST_F(DocumentRowCommandsTest, AddNewStaysAsOneStepWhenConfirmedAndGoesWhenNot) {
    const int row = document.AddNew();
    EXPECT_EQ(row, 4);
    EXPECT_EQ(document.Selected(), 4);
    document.EditorOpened(row);
    document.AddNewClosed(false);
    EXPECT_EQ(document.Table().ItemsCount(), 4);
    EXPECT_FALSE(document.Modified());
    EXPECT_FALSE(document.CanUndo());

    const int added = document.AddNew();
    document.EditorOpened(added);
    EditBoxes boxes;
    boxes[0] = "5";
    boxes[1] = "unbaned";
    ASSERT_EQ(document.EditOk(boxes), EditorDocument::EditResult::Written);
    document.AddNewClosed(true);
    ASSERT_EQ(document.Table().ItemsCount(), 5);
    EXPECT_EQ(document.Table().Item(4), BanRow("5", {"unbaned"}));
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.Table().ItemsCount(), 4);
    EXPECT_FALSE(document.CanUndo());  // the add and its edit were one step
    ASSERT_TRUE(document.Redo());
    EXPECT_EQ(document.Table().Item(4), BanRow("5", {"unbaned"}));
}

TEST_F(DocumentRowCommandsTest, DeleteActsOnTheSelectedRowTheListShowsOnly) {
    EXPECT_FALSE(document.Delete());  // nothing selected
    document.SetHideExpired(true);
    document.Select(1);  // hidden: its ban ended
    EXPECT_EQ(document.Selected(), 1);
    EXPECT_EQ(document.VisibleSelected(), -1);
    EXPECT_FALSE(document.Delete());
    EXPECT_EQ(document.Table().ItemsCount(), 4);
    document.Select(2);
    ASSERT_TRUE(document.Delete());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"1         ", "2         ", "4         "}));
    // The rows after it are hidden: the list's last row is selected, so
    // that another Delete goes on.
    EXPECT_EQ(document.Selected(), 0);
    EXPECT_TRUE(document.Modified());
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.Table().ItemsCount(), 4);
    EXPECT_EQ(document.Selected(), 2);
}

TEST_F(DocumentRowCommandsTest, DeleteOldAsksRemovesTheEndedRowsAndItsUndoPutsThemBack) {
    document.Select(2);
    // The replies are used up in order: Cancel answers the first DeleteOld, which returns no count
    // and changes nothing, and Yes answers the second.
    host.replies = {Reply::Cancel, Reply::Yes};
    EXPECT_EQ(document.DeleteOld(), std::nullopt);
    EXPECT_EQ(document.Table().ItemsCount(), 4);
    EXPECT_EQ(document.DeleteOld(), std::optional<int>(2));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"1         ", "3         "}));
    // One removed row, table row 1, lay above the selection, so 2 becomes 1. Undo puts that row
    // back and the selection returns to 2.
    EXPECT_EQ(document.Selected(), 1);  // the selected row stays selected at its new place
    EXPECT_EQ(document.LastResult(), "удалено/removed 2 из/of 4");
    EXPECT_EQ(host.busy, 0);
    EXPECT_GT(host.busyTimes, 0);
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"1         ", "2         ", "3         ", "4         "}));
    EXPECT_EQ(document.Selected(), 2);
}

TEST_F(DocumentRowCommandsTest, HideExpiredFollowsTheClockAndDropsASelectionItHides) {
    document.Select(2);
    document.SetHideExpired(true);
    EXPECT_EQ(document.Rows().Count(), 2);
    EXPECT_EQ(document.Rows().HiddenCount(), 2);
    // With rows 1 and 3 hidden, list row 0 is table row 0 and list row 1 is table row 2.
    EXPECT_EQ(document.SelectedListRow(), 1);
    // Time passes the end of row 3's ban: it goes, and its selection with it.
    now = static_cast<BanTime>(kRunning) * 60 + 60;
    // The clock now stands one minute past the end that both running rows share, so judging again
    // empties the list. The rows are only hidden: turning the setting off shows all four.
    document.JudgeNow();
    EXPECT_EQ(document.Rows().Count(), 0);
    EXPECT_EQ(document.Selected(), -1);
    document.SetHideExpired(false);
    EXPECT_EQ(document.Rows().Count(), 4);
}

TEST_F(DocumentRowCommandsTest, FindAndNextPassOverHiddenRowsAndSayWhenNothingIsLeft) {
    document.SetHideExpired(true);
    // Every caption, and no date, holds two spaces; table rows 1 and 3 are hidden.
    auto result = document.Find(std::string("  "));
    ASSERT_EQ(result.outcome, RowSearch::Outcome::Hit);
    EXPECT_EQ(result.hit.row, 0);
    result = document.Next();
    ASSERT_EQ(result.outcome, RowSearch::Outcome::Hit);
    // The hit names a table row, since the list has only rows 0 and 1. Next also leaves the first
    // caption behind, although its padding holds the two spaces in several places.
    EXPECT_EQ(result.hit.row, 2);
    // The search does not wrap round to row 0 after the last visible hit; the miss is told to the
    // host.
    EXPECT_EQ(document.Next().outcome, RowSearch::Outcome::NotFound);
    EXPECT_EQ(Told(), (std::vector<Notice::Kind>{Notice::Kind::NotFound}));
    // A text no cell can hold finds nothing, and neither does Next after it.
    EXPECT_EQ(document.Find(std::nullopt).outcome, RowSearch::Outcome::NotFound);
    EXPECT_EQ(document.Next().outcome, RowSearch::Outcome::NotFound);
    EXPECT_EQ(host.told.size(), 3u);
}

TEST_F(DocumentTest, OpenOfAFileThatCannotBeReadTellsAndKeepsTheTable) {
    Open(Write("qev_ban.dat", ListRecord(1, kRunning)));
    // A failed open must leave the earlier document whole, both its rows and its path, or a later
    // save could put the old rows under the wrong name.
    EXPECT_FALSE(document.Open(dir / "missing.dat", "missing.dat"));
    EXPECT_EQ(Told(), (std::vector<Notice::Kind>{Notice::Kind::CantOpen}));
    EXPECT_EQ(document.Table().ItemsCount(), 1);
    EXPECT_EQ(document.Path(), (dir / "qev_ban.dat").string());
}

TEST_F(DocumentTest, UnsavedChangesAreAskedAboutAndYesSavesThem) {
    const auto path = Write("qev_ban.dat", ListRecord(1, kRunning));
    Open(path);
    EXPECT_TRUE(document.ChangesSavedOrDropped());  // nothing unsaved: no question
    EditCaption(0, "7");
    host.replies = {Reply::Cancel, Reply::No, Reply::Yes};
    EXPECT_FALSE(document.ChangesSavedOrDropped());
    // No lets the caller go on but neither writes the file nor clears the unsaved mark. That is
    // why the next call asks again and its Yes still has an edit to save.
    EXPECT_TRUE(document.ChangesSavedOrDropped());
    EXPECT_EQ(ReadBytes(path), ListRecord(1, kRunning));
    EXPECT_TRUE(document.ChangesSavedOrDropped());
    EXPECT_EQ(ReadBytes(path), ListRecord(7, kRunning));
    EXPECT_FALSE(document.Modified());
}

}  // namespace
}  // namespace qev::test
