// Edits and row commands while Hide expired changes what the list shows: a
// change goes to the row the user chose, never to a row the filter moved
// under the selection, and never to a row the user cannot see.
#include <QLabel>
#include <QTest>

#include "ban_table.h"
#include "ban_table_model.h"
#include "ban_time.h"
#include "cell_tip.h"
#include "editor_window_fixture.h"
#include "report_list_view.h"

namespace qev::test {
namespace {

using HiddenRowsTest = EditorWindowTest;

const BanTime kNow = ParseBanTime("12 Dec 2025 10:00");
const std::int32_t kNowMinutes = static_cast<std::int32_t>(kNow / 60);

QString InfoText(const EditorWindowTest& t) {
    return t.form->StatusBar1Info->text();
}

int ViewSelectionCount(const EditorWindowTest& t) {
    return static_cast<int>(t.form->ListView1->selectionModel()->selectedRows().size());
}

// Ids 1, 2 and 3; id 2's ban ends a minute after kNow, the others run for
// years. Judged at kNow with Hide expired on, all three show.
void OpenThreeBansHidingExpired(EditorWindowTest& t) {
    t.OpenList({{1, FutureMinutes()}, {2, kNowMinutes + 1}, {3, FutureMinutes()}});
    JudgeAt(t, kNow);
    t.form->Hideexpired1->trigger();
    ASSERT_EQ(t.form->ListView1->model()->rowCount(), 3);
}

// The editor is open on id 2 when its ban ends and the timer hides the row;
// OK writes id 2's row, and one undo step takes exactly that back.
TEST_F(HiddenRowsTest, EditorOkWritesTheRowItOpenedOnAfterTheTimerHidIt) {
    OpenThreeBansHidingExpired(*this);
    const auto before = AllRows();
    ClickRow(1);
    ASSERT_EQ(form->Document().Selected(), 1);
    WhenEditorShows([this](TForm2& d) {
        JudgeAt(*this, kNow + 120);
        ASSERT_EQ(form->ListView1->model()->rowCount(), 2);
        Type(d.Edit2, "01 Jan 2030 00:00");
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    });
    form->N1->trigger();
    ASSERT_EQ(EditorShows(), 1);

    auto expected = before;
    expected[1][1] = "01 Jan 2030 00:00:00";  // as it will be written
    EXPECT_EQ(AllRows(), expected);
    ASSERT_TRUE(form->Undo1->isEnabled());
    form->Undo1->trigger();
    EXPECT_EQ(AllRows(), before);
    form->Redo1->trigger();
    EXPECT_EQ(AllRows(), expected);
    EXPECT_TRUE(platform.shown.empty());
}

// A row taken out of the table while its editor is open: OK writes nothing
// anywhere, says so, and leaves nothing to undo beyond the removal.
TEST_F(HiddenRowsTest, EditorOkOnARowThatIsGoneWritesNothingAndSaysSo) {
    OpenThreeBansHidingExpired(*this);
    const auto before = AllRows();
    ClickRow(1);
    std::vector<QStringList> left;
    WhenEditorShows([this, &left](TForm2& d) {
        DeleteRow(1);
        left = AllRows();
        Type(d.Edit1, "99");
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.EditPending, 1);
    });
    form->N1->trigger();
    EXPECT_EQ(AllRows(), left);
    EXPECT_EQ(platform.Texts(Shown::Kind::Message),
              std::vector<QString>({"Строки больше нет, правка не записана\r\nThe row is gone; nothing was written"}));
    form->Undo1->trigger();
    EXPECT_EQ(AllRows(), before);
    EXPECT_FALSE(form->Document().CanUndo());
}

// The selected row stops being selected when Hide expired or the timer hides
// it; Edit, Delete and a double-click then do nothing, and neither do they on
// a row the table still selects while the list hides it.
TEST_F(HiddenRowsTest, CommandsActOnlyOnASelectedRowThatShows) {
    struct Case {
        const char* name;
        std::function<void(EditorWindowTest&)> hide;
    };
    const Case cases[] = {
        {"timer tick",
         [](EditorWindowTest& t) {
             t.form->Hideexpired1->trigger();
             JudgeAt(t, kNow);
             t.ClickRow(1);
             JudgeAt(t, kNow + 120);
         }},
        {"Hide expired turned on",
         [](EditorWindowTest& t) {
             JudgeAt(t, kNow + 120);
             t.ClickRow(1);
             t.form->Hideexpired1->trigger();
         }},
        {"brought back hidden by undo",
         [](EditorWindowTest& t) {
             t.form->Hideexpired1->trigger();
             t.ClickRow(1);
             t.form->N2->trigger();
             JudgeAt(t, kNow + 120);
             t.form->Undo1->trigger();
         }},
        {"selected while hidden",
         [](EditorWindowTest& t) {
             JudgeAt(t, kNow + 120);
             t.form->Hideexpired1->trigger();
             t.form->Document().Select(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropChangesAtNextQuestion();
        OpenList({{1, FutureMinutes()}, {2, kNowMinutes + 1}, {3, FutureMinutes()}});
        JudgeAt(*this, kNow);
        c.hide(*this);
        ASSERT_EQ(form->ListView1->model()->rowCount(), 2);
        EXPECT_EQ(ViewSelectionCount(*this), 0);
        if (std::string(c.name) != "selected while hidden") {
            EXPECT_EQ(form->Document().Selected(), -1);
        }
        const auto before = AllRows();
        const int shows = EditorShows();
        WhenEditorShows([](TForm2& d) { QTest::mouseClick(d.BitBtn1, Qt::LeftButton); });
        form->N1->trigger();
        form->ListView1DblClick();
        form->N2->trigger();
        EXPECT_EQ(EditorShows(), shows);
        EXPECT_EQ(AllRows(), before);
        EXPECT_FALSE(form->Document().CanUndo());
        form->Hideexpired1->trigger();
    }
}

// notes, then the end of the selected row, if any, as the status bar tells it.
QString WithSelectedEnd(const EditorWindowTest& t, const std::string& notes) {
    const std::string end = SelectedRowTip(t.form->Document());
    return QString::fromStdString(end.empty() ? notes : notes + ", " + end);
}

// "hidden N" counts the rows the list leaves out after every change.
TEST_F(HiddenRowsTest, HiddenCountFollowsEveryChange) {
    OpenList({{1, FutureMinutes()}, {2, kNowMinutes - 1}, {3, FutureMinutes()}, {4, kNowMinutes - 5}});
    JudgeAt(*this, kNow);
    form->Hideexpired1->trigger();
    EXPECT_EQ(InfoText(*this), WithSelectedEnd(*this, "скрыто/hidden 2"));

    // Add new of an ended ban: the new row is hidden once OK writes it.
    WhenEditorShows([](TForm2& d) {
        Type(d.Edit1, "5");
        Type(d.Edit2, "01 Jan 2001 00:00:00");
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    });
    form->N3->trigger();
    ASSERT_EQ(form->Table().ItemsCount(), 5);
    EXPECT_EQ(InfoText(*this), WithSelectedEnd(*this, "скрыто/hidden 3"));

    ClickRow(0);
    form->N2->trigger();
    EXPECT_EQ(form->Table().ItemsCount(), 4);
    EXPECT_EQ(InfoText(*this), WithSelectedEnd(*this, "скрыто/hidden 3"));

    platform.answers = {Answer::Ok};
    form->Deleteold1->trigger();
    EXPECT_EQ(InfoText(*this), WithSelectedEnd(*this, "удалено/removed 3 из/of 4, скрыто/hidden 0"));
    form->Undo1->trigger();
    EXPECT_EQ(InfoText(*this), WithSelectedEnd(*this, "скрыто/hidden 3"));
    form->Undo1->trigger();  // the Delete
    EXPECT_EQ(InfoText(*this), WithSelectedEnd(*this, "скрыто/hidden 3"));
    form->Undo1->trigger();  // the Add new
    EXPECT_EQ(InfoText(*this), WithSelectedEnd(*this, "скрыто/hidden 2"));
    form->Redo1->trigger();
    EXPECT_EQ(InfoText(*this), WithSelectedEnd(*this, "скрыто/hidden 3"));
    JudgeAt(*this, 0);
    EXPECT_EQ(InfoText(*this), WithSelectedEnd(*this, "скрыто/hidden 0"));
}

}  // namespace
}  // namespace qev::test
