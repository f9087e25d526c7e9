// What the window tells after a change: whether anything is unsaved once undo
// is used, which row an undo or redo touched, where Find lands while rows
// are hidden, and the busy cursor of the long commands.
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#include "ban_table.h"
#include "ban_time.h"
#include "editor_window_fixture.h"
#include "list_observer.h"
#include "report_list_view.h"

namespace qev::test {
namespace {

using WindowStateTest = EditorWindowTest;

const std::string kFuture = "05 Mar 2035 14:30:00";
const std::string kPast = "05 Mar 2001 14:30:00";

std::vector<std::string> LogRow(int i, const std::string& date) {
    return {"n" + std::to_string(i), std::to_string(i), date, "60", "ip", "r", "adm"};
}

// n rows of distinct ids; the rows `past` lists have ended.
void OpenRows(EditorWindowTest& t, int n, const std::vector<int>& past = {}) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < n; ++i) rows.push_back(LogRow(i, kFuture));
    for (int i : past) rows[static_cast<std::size_t>(i)] = LogRow(i, kPast);
    t.OpenLog(rows);
}

// Whether the list shows table row `row` inside its viewport.
bool RowInView(const EditorWindowTest& t, int row) {
    const int viewRow = t.form->ViewRow(row);
    if (viewRow < 0) return false;
    QTableView* list = t.form->ListView1;
    const QRect cell = list->visualRect(list->model()->index(viewRow, 0));
    return list->viewport()->rect().contains(cell);
}

// The next editor gets caption typed into Edit1 and OK.
void ConfirmCaption(EditorWindowTest& t, const char* caption) {
    t.WhenEditorShows([caption](TForm2& d) {
        EditorWindowTest::Type(d.Edit1, caption);
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    });
}

// The next editor, opened by Add new, gets caption and a ban end that reads,
// and OK.
void ConfirmNewRow(EditorWindowTest& t, const char* caption) {
    t.WhenEditorShows([caption](TForm2& d) {
        EditorWindowTest::Type(d.Edit1, caption);
        EditorWindowTest::TypeLogBanEnd(d);
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    });
}

// Closing asks nothing: no answer is scripted.
bool ClosesWithoutAsking(EditorWindowTest& t) {
    CloseAction action = CloseAction::None;
    t.form->FormClose(action);
    return action == CloseAction::Free && t.platform.shown.empty();
}

// Save, Undo, Redo: the table equals the file again, and closing asks nothing.
TEST_F(WindowStateTest, ModifiedFollowsTheUndoStackOnceUndoIsUsed) {
    OpenRows(*this, 3);
    ClickRow(1);
    form->N2->trigger();
    Click("BitBtn2");
    EXPECT_FALSE(form->Document().Modified());
    form->Undo1->trigger();
    EXPECT_TRUE(form->Document().Modified());
    form->Redo1->trigger();
    EXPECT_FALSE(form->Document().Modified());
    EXPECT_TRUE(ClosesWithoutAsking(*this));

    // Undone past the save: unsaved again; a new step after it never is clean.
    form->Undo1->trigger();
    ClickRow(0);
    form->N2->trigger();
    form->Undo1->trigger();
    EXPECT_TRUE(form->Document().Modified());
    platform.answers = {Answer::Cancel};
    EXPECT_FALSE(ClosesWithoutAsking(*this));
}

// Each undo and redo selects the row it changed (or the one in the place of a
// row it took away) and scrolls it into view; Delete old's undo gives back
// the selection it found.
TEST_F(WindowStateTest, UndoAndRedoSelectTheirRowInView) {
    struct Case {
        const char* name;
        std::function<void(EditorWindowTest&)> act;
        int undone, redone;  // the selected row after the undo, after the redo
    };
    const Case cases[] = {
        {"Delete",
         [](EditorWindowTest& t) {
             t.ClickRow(150);
             t.form->N2->trigger();
         },
         150, 150},
        {"edit",
         [](EditorWindowTest& t) {
             t.ClickRow(170);
             ConfirmCaption(t, "edited");
             t.form->N1->trigger();
         },
         170, 170},
        {"Add new",
         [](EditorWindowTest& t) {
             ConfirmNewRow(t, "added");
             t.form->N3->trigger();
         },
         199, 200},
        {"Delete old",
         [](EditorWindowTest& t) {
             t.ClickRow(120);
             t.platform.answers = {Answer::Ok};
             t.form->Deleteold1->trigger();
         },
         120, 118},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropChangesAtNextQuestion();
        OpenRows(*this, 200, {3, 50});
        c.act(*this);
        // The user selects nothing and scrolls to the top before the undo.
        form->Document().Select(-1);
        form->ListView1->ScrollToTop();
        form->Undo1->trigger();
        EXPECT_EQ(form->Document().Selected(), c.undone);
        EXPECT_TRUE(RowInView(*this, c.undone));
        form->ListView1->ScrollToTop();
        form->Redo1->trigger();
        EXPECT_EQ(form->Document().Selected(), c.redone);
        EXPECT_TRUE(RowInView(*this, c.redone));
        platform.shown.clear();
    }
}

// Under Hide expired the hit is scrolled to by its place in the list, not
// in the table, and a tick that ends a ban takes its row out of the list.
TEST_F(WindowStateTest, HiddenRowsMoveFindsScrollAndTheTimerHidesEndedRows) {
    // Rows 0 .. 149 have ended; row 160 is the 11th row of the list.
    std::vector<int> past;
    for (int i = 0; i < 150; ++i) past.push_back(i);
    OpenRows(*this, 350, past);
    EditCell(160, 0, "needle");
    form->Hideexpired1->trigger();
    ASSERT_EQ(form->ListView1->model()->rowCount(), 200);
    form->Edit2->setText("needle");
    Click("BitBtn3");
    EXPECT_EQ(form->Document().Selected(), 160);
    EXPECT_TRUE(RowInView(*this, 160));

    const BanTime end = ParseBanTime(kFuture) + 3600;
    JudgeAt(*this, end - 60);
    EXPECT_EQ(form->ListView1->model()->rowCount(), 200);
    JudgeAt(*this, end + 60);
    EXPECT_EQ(form->ListView1->model()->rowCount(), 0);
    EXPECT_EQ(form->StatusBar1Info->text(), "скрыто/hidden 350");
    JudgeAt(*this, end - 60);
    EXPECT_EQ(form->ListView1->model()->rowCount(), 200);
}

// Records the cursor the program shows whenever the list's rows are replaced.
class CursorAtReset : public QuietListObserver {
public:
    std::vector<Qt::CursorShape> shapes;

private:
    void Reset() override {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        shapes.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
    }
};

TEST_F(WindowStateTest, LongCommandsShowTheBusyCursorWhileTheyWork) {
    CursorAtReset seen;
    form->Document().AddListObserver(&seen);
    OpenRows(*this, 5, {1});
    const std::size_t opened = seen.shapes.size();
    EXPECT_GE(opened, 1u);
    platform.answers = {Answer::Ok};
    form->Deleteold1->trigger();
    form->Document().RemoveListObserver(&seen);
    EXPECT_EQ(seen.shapes.size(), opened + 1);
    for (Qt::CursorShape shape : seen.shapes) EXPECT_EQ(shape, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace qev::test
