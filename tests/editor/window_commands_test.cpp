// The main window's commands as every front end runs them, over a window
// that records what it was asked to show: errors end a command only, the
// status bar's notes, Open's questions, Add new through the editor, and the
// scroll to a hit.
#include <stdexcept>

#include "cell_tip.h"
#include "document_fixture.h"
#include "window_commands.h"

namespace qev::test {
namespace {

// Both halves of a window live in one object: the scripted replies and recorded questions come
// from ScriptedHost, the commands from WindowCommands. ScriptedHost stands first among the bases
// so that it is constructed before WindowCommands is handed a reference to it.
class RecordingWindow : public ScriptedHost, public WindowCommands {
public:
    RecordingWindow() : WindowCommands(static_cast<EditorHost&>(*this)) {}

    std::vector<std::string> exceptions;
    // Overwritten by each ShowStatusInfo, so it holds just the latest text, while the vectors and
    // counters add up over the whole test, the fixture's own Read included.
    std::string notes;
    int paths = 0;
    int widthsApplied = 0;
    std::vector<int> hits;
    int scrolledToBottom = 0;
    // The editor's answer; an exception when empty.
    std::optional<bool> editorOk = false;
    int listWidth = 700;

    using WindowCommands::Find;
    using WindowCommands::MayClose;
    using WindowCommands::OpenChosen;
    using WindowCommands::Read;
    using WindowCommands::SetHideExpired;
    using WindowCommands::Widths;

private:
    void ShowException(const std::string& text) override { exceptions.push_back(text); }
    void ShowPath() override { ++paths; }
    void ShowStatusInfo(const std::string& text) override { notes = text; }
    int ListWidth() const override { return listWidth; }
    void ApplyColumnWidths() override { ++widthsApplied; }
    void ShowHit(int row) override { hits.push_back(row); }
    void ScrollToSelected() override {}
    void ScrollToBottom() override { ++scrolledToBottom; }
    bool ShowEditor(int) override {
        // Tests whether an answer is set, not what it is: false is an editor closed without OK, an
        // empty optional is an editor that fails to show.
        if (!editorOk) throw std::runtime_error("no dialog");
        return *editorOk;
    }
};

// At 60 seconds a minute these are 2,400,000,000 and 1,200,000,000 seconds, either side of the
// fixture's now of 1,900,000,000. The first no longer fits 32 signed bits once in seconds.
constexpr std::int32_t kRunning = 40'000'000;  // minutes: in 2046
constexpr std::int32_t kEnded = 20'000'000;    // minutes: in 2008

class WindowCommandsTest : public ::testing::Test {
protected:
    WindowCommandsTest() {
        // Reads the member at each call, so a test that changes now moves the window's clock too.
        // Set before Read, so that the file is already judged by it.
        window.Now = [this] { return now; };
        file = dir / "qev_ban.dat";
        WriteBytes(file, ListRecord(1, kRunning) + ListRecord(2, kEnded) + ListRecord(3, kRunning));
        // EXPECT, since an ASSERT returns from its function and cannot stand in a constructor. The
        // second text is the path to show, kept apart from the one that is read.
        EXPECT_TRUE(window.Read({file, "shown"}));
    }

    TempDir dir;
    BanTime now = 1'900'000'000;
    std::filesystem::path file;
    // Declared last, so it is destroyed first, while the clock it reads and the folder of its file
    // still exist.
    RecordingWindow window;
};

TEST_F(WindowCommandsTest, AnOpenGivesTheColumnsTheirWidthsAndShowsThePath) {
    EXPECT_EQ(window.Document().Path(), "shown");
    EXPECT_EQ(window.paths, 1);
    EXPECT_EQ(window.widthsApplied, 1);
    EXPECT_EQ(window.Widths(), (std::vector<int>{340, 340}));
    window.listWidth = 300;
    window.ListView1Resize();
    // Neither a fixed margin nor a fixed share: the two columns leave 20 of 700 free, but 30 of
    // 300.
    EXPECT_EQ(window.Widths(), (std::vector<int>{135, 135}));
    EXPECT_EQ(window.widthsApplied, 2);
}

TEST_F(WindowCommandsTest, TheLastResultShowsUntilTheNextCommand) {
    window.replies = {Reply::Yes};
    window.Deleteold1Click();
    EXPECT_EQ(window.notes, "удалено/removed 1 из/of 3");
    window.BitBtn4Click();  // Next, with nothing to find
    EXPECT_EQ(window.notes, "");
}

TEST_F(WindowCommandsTest, StatusNotesJoinTheResultTheFileNoteAndTheHiddenRows) {
    WriteBytes(file, ListRecord(1, kRunning) + ListRecord(2, kEnded) + "xyz");
    ASSERT_TRUE(window.Read({file, "shown"}));
    window.SetHideExpired(true);
    // Three bytes are too few for a record, so they are counted as bytes; the hidden row is the
    // ended one, id 2.
    EXPECT_EQ(StatusNotes(window.Document()),
              "3 байта в конце не читаются и не будут сохранены/3 bytes at the end can't be read and won't be saved, "
              "скрыто/hidden 1");
    EXPECT_EQ(window.notes, StatusNotes(window.Document()));
}

TEST_F(WindowCommandsTest, TheSelectedRowsEndAndTimeLeftFollowTheSelection) {
    // What the time cells' tooltip tells, last, for the row shown selected.
    window.replies = {Reply::Yes};
    window.Deleteold1Click();
    // Rows 1 and 3 are left, so row 0 is a running one. Selecting is no command: the tip joins the
    // result instead of clearing it.
    window.Document().Select(0);
    const std::string tip = CellTip(window.Document(), 0, 1);
    EXPECT_EQ(tip.rfind("до/until ", 0), 0u);
    EXPECT_EQ(window.notes, "удалено/removed 1 из/of 3, " + tip);
    window.Document().Select(-1);
    EXPECT_EQ(window.notes, "удалено/removed 1 из/of 3");
    // Undo is a command, so the result goes, and the ended row is back at index 1.
    window.Undo1Click();
    window.Document().Select(1);
    EXPECT_EQ(window.notes, CellTip(window.Document(), 1, 1));
    EXPECT_EQ(window.notes.rfind("истёк/ended ", 0), 0u);
    // A selected row that Hide expired hides tells nothing.
    window.SetHideExpired(true);
    EXPECT_EQ(window.notes, "скрыто/hidden 1");
}

TEST_F(WindowCommandsTest, AnErrorEndsTheCommandAndShowsInTheExceptionBox) {
    window.editorOk.reset();
    window.N3Click();  // Add new: the editor fails to show
    EXPECT_EQ(window.exceptions, (std::vector<std::string>{"no dialog."}));
    // The new row counts as not confirmed: it goes again.
    EXPECT_EQ(window.Document().Table().ItemsCount(), 3);
    // Taking the unconfirmed row out leaves no step behind, so Undo cannot bring it back.
    EXPECT_FALSE(window.Document().CanUndo());
    EXPECT_EQ(window.scrolledToBottom, 0);
}

TEST_F(WindowCommandsTest, AConfirmedAddNewStaysAndScrollsToTheBottom) {
    window.editorOk = true;
    window.N3Click();
    EXPECT_EQ(window.Document().Table().ItemsCount(), 4);
    EXPECT_TRUE(window.Document().CanUndo());
    EXPECT_EQ(window.scrolledToBottom, 1);
}

TEST_F(WindowCommandsTest, OpenAsksFirstAndCancelChoosesNothing) {
    window.Document().Select(0);
    ASSERT_TRUE(window.Document().Delete());  // unsaved changes
    int chosen = 0;
    const auto choose = [&]() -> std::optional<FileToOpen> {
        ++chosen;
        return std::nullopt;
    };
    window.replies = {Reply::Cancel};
    window.OpenChosen(choose);
    EXPECT_EQ(chosen, 0);
    window.replies = {Reply::No};
    window.OpenChosen(choose);
    EXPECT_EQ(chosen, 1);
    // Asked both times: No discards nothing by itself, and as no file was chosen the document
    // stayed modified.
    EXPECT_EQ(window.asked, (std::vector<Question>{Question::SaveChanges, Question::SaveChanges}));
}

TEST_F(WindowCommandsTest, TheWindowClosesOnlyOnceTheSaveQuestionLetsIt) {
    window.Document().Select(0);
    ASSERT_TRUE(window.Document().Delete());
    window.replies = {Reply::Cancel};
    EXPECT_FALSE(window.MayClose());
    window.replies = {Reply::No};
    EXPECT_TRUE(window.MayClose());
}

TEST_F(WindowCommandsTest, AHitShowsItsRow) {
    window.Find(std::string("3"));
    EXPECT_EQ(window.hits, (std::vector<int>{2}));
}

TEST(HitScrollOffsetTest, AboutThreeAndAHalfRowsShowAboveTheHit) {
    // The offset is the row's top less 50 at height 14, and less 100 at height 28: 10 * 14 - 50 =
    // 90, 10 * 28 - 100 = 180. Near the top it goes negative and is not clamped here.
    EXPECT_EQ(HitScrollOffset(0, 14), -50);
    EXPECT_EQ(HitScrollOffset(10, 14), 90);
    EXPECT_EQ(HitScrollOffset(10, 28), 180);
}

}  // namespace
}  // namespace qev::test
