// What is typed in the editor is what the list shows and the file holds: a
// ban end read as typed or refused, the list showing the table's text, no
// box cutting a long cell, Cancel leaving nothing to save; and the small
// ones: Delete selecting the row in its place, the search box's own undo.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

#include "ban_table.h"
#include "editor_texts.h"
#include "editor_window_fixture.h"
#include "report_list_view.h"

namespace qev::test {
namespace {

class TypedCellsTest : public EditorWindowTest {
protected:
    TypedCellsTest() {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The editor on table row `row`, opened by F2 on the list.
    void EditWithF2(int row, std::function<void(TForm2&)> action) {
        form->Document().Select(row);
        WhenEditorShows(std::move(action));
        // The offscreen platform leaves a closed dialog the active window.
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == form.get(); }));
        form->ListView1->setFocus();
        QTest::keyClick(form->ListView1, Qt::Key_F2);
    }
    ScopedZone zone{"UTC0"};
};

TEST_F(TypedCellsTest, AMistypedMonthIsRefusedWithTheEditorOpenInBothLayouts) {
    for (const bool list : {true, false}) {
        SCOPED_TRACE(list ? "ban list" : "ban log");
        DropChangesAtNextQuestion();
        if (list)
            OpenList({{1001, 31'561'920}});
        else
            OpenLog({{"a", "1", "05 Mar 2021 14:30:00", "60", "ip", "r", "adm"}});
        const QStringList before = RowTexts(0);
        platform.shown.clear();
        bool stayedOpen = false;
        EditWithF2(0, [&](TForm2& d) {
            Type(list ? d.Edit2 : d.Edit3, list ? "05 Mya 2030 14:30" : "5 March 2031 14:30");
            QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
            stayedOpen = d.isVisible();
            QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
        });
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(platform.Texts(Shown::Kind::Message).size(), 1u);
        EXPECT_TRUE(platform.Texts(Shown::Kind::Message)[0].contains("not a date"));
        EXPECT_EQ(RowTexts(0), before);
        EXPECT_FALSE(form->Document().Modified());
    }
}

TEST_F(TypedCellsTest, TheListShowsWhatTheFileWillHoldAndTheStatusBarSaysSo) {
    OpenList({{1001, 31'561'920}});
    EditWithF2(0, [](TForm2& d) {
        Type(d.Edit1, "76561198000000001");
        Type(d.Edit2, "2030-06-01");
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    });
    const QStringList shown = {"39734273  ", "01 Jun 2030 00:00:00"};
    EXPECT_EQ(RowTexts(0), shown);
    const QString note = form->StatusBar1Info->text();
    EXPECT_TRUE(note.contains("39734273")) << note.toStdString();
    EXPECT_TRUE(note.contains("01 Jun 2030 00:00:00")) << note.toStdString();
    Click("BitBtn2");
    DropChangesAtNextQuestion();
    OpenViaButton(form->CurrentPath());
    EXPECT_EQ(RowTexts(0), shown);
}

TEST_F(TypedCellsTest, AHundredThousandCharactersPastedIntoACellAreSavedWhole) {
    OpenLog({{"a", "1", "05 Mar 2021 14:30:00", "60", "ip", "r", "adm"}});
    const std::string reason(100'000, 'w');
    QApplication::clipboard()->setText(QString::fromStdString(reason));
    EditWithF2(0, [](TForm2& d) {
        d.Edit6->setFocus();
        d.Edit6->selectAll();
        QTest::keyClick(d.Edit6, Qt::Key_V, Qt::ControlModifier);
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    });
    Click("BitBtn2");
    EXPECT_EQ(ReadFile(form->CurrentPath()), LogLine({"a", "1", "05 Mar 2021 14:30:00", "60", "ip", reason, "adm"}));
    // The search box takes as much.
    form->Edit2->setFocus();
    QTest::keyClick(form->Edit2, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->Edit2->text().size(), 100'000);
}

TEST_F(TypedCellsTest, F2ThenEscapeLeavesNothingToSave) {
    OpenLog({{"a", "1", "05 Mar 2021 14:30:00", "60", "ip", "r", "adm"}});
    EditWithF2(0, [](TForm2& d) {
        Type(d.Edit1, "changed");
        QTest::keyClick(d.Edit1, Qt::Key_Escape);
    });
    EXPECT_EQ(EditorShows(), 1);
    EXPECT_FALSE(form->Document().Modified());
    // Open asks nothing (an unexpected question fails the test).
    OpenViaButton(form->CurrentPath());
    EXPECT_TRUE(platform.Texts(Shown::Kind::Question).empty());
}

TEST_F(TypedCellsTest, DelTwiceDeletesTwoRows) {
    OpenLog(
        {{"a", "1", "05 Mar 2035 14:30:00"}, {"b", "2", "05 Mar 2035 14:30:00"}, {"c", "3", "05 Mar 2035 14:30:00"}});
    ClickRow(0);
    form->ListView1->setFocus();
    QTest::keyClick(form->ListView1, Qt::Key_Delete);
    EXPECT_EQ(form->Document().SelectedListRow(), 0);
    QTest::keyClick(form->ListView1, Qt::Key_Delete);
    ASSERT_EQ(form->Table().ItemsCount(), 1);
    EXPECT_EQ(RowTexts(0)[0], "c");
    EXPECT_EQ(form->ListView1->selectionModel()->selectedRows().size(), 1);
}

TEST_F(TypedCellsTest, UndoAndRedoKeysInTheSearchBoxActOnItsText) {
    OpenLog({{"a", "1", "05 Mar 2035 14:30:00"}, {"b", "2", "05 Mar 2035 14:30:00"}});
    DeleteRow(0);  // a table change the keys must leave alone
    form->Edit2->setFocus();
    QTest::keyClicks(form->Edit2, "abc");
    QTest::keyClick(form->Edit2, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->Edit2->text(), "");
    QTest::keyClick(form->Edit2, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form->Edit2->text(), "abc");
    QTest::keyClick(form->Edit2, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(form->Edit2, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->Edit2->text(), "abc");
    EXPECT_EQ(form->Table().ItemsCount(), 1);
    EXPECT_TRUE(form->Document().CanUndo());
    EXPECT_FALSE(form->Document().CanRedo());
}

}  // namespace
}  // namespace qev::test
