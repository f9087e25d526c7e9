// Double-click, Edit, Add new and Delete, and the editor dialog they open.
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "ban_table.h"
#include "ban_table_model.h"
#include "editor_window_fixture.h"
#include "report_list_view.h"

namespace qev::test {
namespace {

using RowCommandsTest = EditorWindowTest;

// What the dialog showed when it opened.
struct EditorView {
    QStringList labels, texts;
    std::vector<bool> enabled;
    QPoint position;
};

// Copies the widgets' state by value, so a test can check it after the dialog has closed or its
// boxes were typed over. Entries count from 0 while the boxes count from 1: texts[6] is Edit7.
EditorView Look(TForm2& dialog) {
    EditorView view;
    QLineEdit* edits[] = {dialog.Edit1, dialog.Edit2, dialog.Edit3, dialog.Edit4,
                          dialog.Edit5, dialog.Edit6, dialog.Edit7};
    QLabel* labels[] = {dialog.Label1, dialog.Label2, dialog.Label3, dialog.Label4,
                        dialog.Label5, dialog.Label6, dialog.Label7};
    // Labels and boxes are read in pairs, so both arrays above must keep the same order.
    for (int k = 0; k < 7; ++k) {
        view.labels << labels[k]->text();
        view.texts << edits[k]->text();
        view.enabled.push_back(edits[k]->isEnabled());
    }
    view.position = dialog.pos();
    return view;
}

// The enabled flags expected when a row fills the first n boxes: EnabledFirst(2) is true, true,
// then five false. n must stay within 0 to 7, since the loop indexes the vector unchecked.
std::vector<bool> EnabledFirst(int n) {
    std::vector<bool> enabled(7, false);
    for (int k = 0; k < n; ++k) enabled[static_cast<std::size_t>(k)] = true;
    return enabled;
}

// Cells are Windows-1251 bytes, as the table holds them; the first one shows as "Вася".
const std::vector<std::string> kFullRow = {
    "\xC2\xE0\xF1\xFF", "1001", "05 Mar 2021 14:30:00", "60", "1.2.3.4", "r", "adm"};

TEST_F(RowCommandsTest, EditorShowsABanLogRowUnderItsColumnsAndWritesItBack) {
    OpenLog({{"a", "1", "d", "60", "ip", "r", "adm"},
             {"\xC2\xE0\xF1\xFF", "1001", "05 Mar 2021 14:30:00", "60", "1.2.3.4", "r", "adm"}});
    ClickRow(1);
    ASSERT_EQ(form->Document().Selected(), 1);
    EditorView seen;
    // Set before the double-click, because the handler runs while the dialog is up and the checks
    // after the click read what it stored in seen.
    WhenEditorShows([&](TForm2& dialog) {
        seen = Look(dialog);
        // EditPending is 1 while the dialog waits; OK takes it to 0, as checked below, but Cancel
        // leaves it at 1.
        EXPECT_EQ(dialog.EditPending, 1);
        Type(dialog.Edit1, "Петя");
        Type(dialog.Edit7, "");
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    });
    // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // list widget itself.
    QTest::mouseDClick(form->ListView1->viewport(), Qt::LeftButton, {},
                       form->ListView1->visualRect(form->Model().index(1, 0)).center());
    EXPECT_EQ(EditorShows(), 1);
    EXPECT_EQ(seen.labels, QStringList({"Имя/Name", "qev_id", "Дата/Date", "Срок бана/Ban for", "IP", "ПричинаReason",
                                        "Админ/Admin"}));
    EXPECT_EQ(seen.texts, QStringList({"Вася", "1001", "05 Mar 2021 14:30:00", "60", "1.2.3.4", "r", "adm"}));
    EXPECT_EQ(seen.enabled, EnabledFirst(7));
    // Emptying Edit7 leaves an empty seventh cell; the row does not get shorter.
    EXPECT_EQ(RowTexts(1), QStringList({"Петя", "1001", "05 Mar 2021 14:30:00", "60", "1.2.3.4", "r", ""}));
    EXPECT_EQ(form->Form2().EditPending, 0);
    EXPECT_TRUE(form->Document().Modified());
    EXPECT_FALSE(form->Form2().isVisible());
}

// Only the row's own sub-items are shown and written; a disabled box keeps
// what an earlier opening left in it; sub-items past the sixth stay as
// they are.
TEST_F(RowCommandsTest, EditorFitsRowsOfAnyLength) {
    // Each row's ban end reads, so that OK writes it.
    const std::string date = "05 Mar 2035 14:30:00";
    // Rows of seven, four and nine cells against seven boxes. In the nine-cell row the boxes reach
    // as far as "s5"; "s6" and "s7" have no box and must survive OK.
    OpenLog({{"a", "1", date, "60", "ip", "r", "adm"},
             {"three", "s0", date, "60"},
             {"eight", "s0", date, "60", "s3", "s4", "s5", "s6", "s7"}});
    struct Case {
        int row;
        int enabled;
        QStringList after;
    };
    const QString shownDate = QString::fromStdString(date);
    const Case cases[] = {
        {1, 4, {"X", "s0", shownDate, "60"}},
        {2, 7, {"X", "s0", shownDate, "60", "s3", "s4", "s5", "s6", "s7"}},
    };
    // Fill every box first so leftovers show.
    form->Document().Select(0);
    // Cancel, so that opening row 0 puts text in all seven boxes without changing the row.
    WhenEditorShows([](TForm2& d) { QTest::mouseClick(d.BitBtn2, Qt::LeftButton); });
    form->N1->trigger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        form->Document().Select(c.row);
        EditorView seen;
        WhenEditorShows([&](TForm2& dialog) {
            seen = Look(dialog);
            Type(dialog.Edit1, "X");
            QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        });
        form->N1->trigger();
        EXPECT_EQ(seen.enabled, EnabledFirst(c.enabled));
        // Only the four-cell row gets here. Edit7 held "adm" when row 0 was opened just before.
        if (c.enabled < 7) {
            EXPECT_EQ(seen.texts[6], "");  // nothing of row 0 left in a box the row has no cell for
        }
        // Compares the whole row, so a cell added to the short row or lost from the long one fails
        // as surely as a wrong caption.
        EXPECT_EQ(RowTexts(c.row), c.after);
    }
}

TEST_F(RowCommandsTest, EditorOnABanListRowUsesTwoBoxesAndKeepsOneSubItem) {
    OpenLog({kFullRow});
    form->Document().Select(0);
    WhenEditorShows([](TForm2& d) {
        Type(d.Edit1, "changed");
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    });
    form->N1->trigger();

    // The OK above changed the log, so opening another file asks about saving first; No drops the
    // change. The answer has to be in place before OpenList.
    platform.answers = {Answer::No};
    OpenList({{42, 0}});
    form->Document().Select(0);
    EditorView seen;
    WhenEditorShows([&](TForm2& dialog) {
        seen = Look(dialog);
        Type(dialog.Edit2, "01 Jan 2030 00:00:00");
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    });
    // Called directly, with no mouse position: the row comes from the selection made above.
    form->ListView1DblClick();
    EXPECT_EQ(seen.labels, QStringList({"qev_id", "Бан до / Ban for", "", "", "", "", ""}));
    EXPECT_EQ(seen.enabled, EnabledFirst(2));
    // The boxes a list row has no cell for show nothing of the log row.
    EXPECT_EQ(seen.texts.mid(2), QStringList({"", "", "", "", ""}));
    // The id keeps the trailing spaces it was loaded with, though OK was pressed with its box
    // untouched.
    EXPECT_EQ(RowTexts(0), QStringList({"42        ", "01 Jan 2030 00:00:00"}));
}

TEST_F(RowCommandsTest, CancelLeavesTheRowAndNothingToSave) {
    OpenLog({kFullRow});
    form->Document().Select(0);
    WhenEditorShows([](TForm2& dialog) {
        Type(dialog.Edit1, "changed");
        QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
    });
    form->N1->trigger();
    EXPECT_EQ(RowTexts(0)[0], "Вася");
    // After Cancel the flag still reads 1, so it does not tell whether the dialog is open.
    EXPECT_EQ(form->Form2().EditPending, 1);
    EXPECT_FALSE(form->Document().Modified());
}

TEST_F(RowCommandsTest, NothingSelectedOpensNothing) {
    OpenLog({kFullRow});
    // Fails the test at the moment the editor opens, whichever of the three actions below caused
    // it.
    WhenEditorShows([](TForm2&) { ADD_FAILURE() << "the editor opened"; });
    // A double-click below the last row.
    QTest::mouseDClick(form->ListView1->viewport(), Qt::LeftButton, {}, QPoint(20, 300));
    form->N1->trigger();
    form->N2->trigger();
    EXPECT_EQ(EditorShows(), 0);
    EXPECT_FALSE(form->Document().Modified());
    EXPECT_EQ(form->Table().ItemsCount(), 1);
}

TEST_F(RowCommandsTest, TextOutsideTheCodePageIsRefusedNamingTheField) {
    OpenLog({kFullRow});
    form->Document().Select(0);
    // Ω has no Windows-1251 byte. The first OK must leave the dialog open with the edit still
    // pending, so the same handler can correct the box and press OK again.
    WhenEditorShows([&](TForm2& dialog) {
        Type(dialog.Edit6, QStringLiteral("Ω"));
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.EditPending, 1);
        Type(dialog.Edit6, QStringLiteral("ok"));
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    });
    form->N1->trigger();
    // Exactly one message: the refused OK reports, the accepted one stays silent.
    ASSERT_EQ(platform.Texts(Shown::Kind::Message).size(), 1u);
    EXPECT_TRUE(platform.Texts(Shown::Kind::Message)[0].contains("ПричинаReason"));
    EXPECT_EQ(RowTexts(0)[5], "ok");
}

TEST_F(RowCommandsTest, EditorOpensAtTheCursorInsideTheScreen) {
    OpenLog({kFullRow});
    form->Document().Select(0);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QPoint cursor;
        bool atCursor;
    };
    // From the top left there is room for the dialog at the cursor. At the bottom right corner it
    // would run off the screen, so it is moved back until its own bottom right corner meets the
    // area's.
    for (const Case c : {Case{area.topLeft() + QPoint(30, 40), true}, Case{area.bottomRight(), false}}) {
        platform.cursor = c.cursor;
        QRect frame;
        WhenEditorShows([&](TForm2& dialog) {
            // Taken with the window frame included and while the dialog is showing, since the
            // title bar and borders must fit on the screen too.
            frame = dialog.frameGeometry();
            QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
        });
        form->N1->trigger();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
        EXPECT_EQ(frame.topLeft() == c.cursor, c.atCursor);
        if (!c.atCursor) {
            EXPECT_EQ(frame.bottomRight(), area.bottomRight());
        }
    }
}

TEST_F(RowCommandsTest, AddNewKeepsTheRowOnOkAndDropsItOnCancel) {
    std::vector<std::pair<std::uint32_t, std::int32_t>> records;
    // Enough rows that the list has to scroll; the scroll bar checks at the end depend on it.
    for (std::uint32_t id = 1; id <= 60; ++id) records.emplace_back(id, FutureMinutes());
    OpenList(records);

    EditorView seen;
    WhenEditorShows([&](TForm2& dialog) {
        seen = Look(dialog);
        QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
    });
    form->N3->trigger();
    // The row count is back at 60 and the document unmodified, so a cancelled Add new leaves
    // nothing to save.
    EXPECT_EQ(form->Table().ItemsCount(), 60);
    EXPECT_FALSE(form->Document().Modified());
    EXPECT_EQ(seen.enabled, EnabledFirst(2));
    EXPECT_EQ(seen.texts.mid(0, 2), QStringList({"", ""}));

    WhenEditorShows([&](TForm2& dialog) {
        Type(dialog.Edit1, "61");
        Type(dialog.Edit2, "unbaned");
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    });
    form->N3->trigger();
    ASSERT_EQ(form->Table().ItemsCount(), 61);
    // Typed text is stored as typed: "61" gets no padding, unlike ids read from a file.
    EXPECT_EQ(RowTexts(60), QStringList({"61", "unbaned"}));
    EXPECT_EQ(form->Document().Selected(), 60);
    // The list shows its last row.
    QScrollBar* bar = form->ListView1->verticalScrollBar();
    // Without this, a list too short to scroll would pass the next check with 0 equal to 0.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

// A row needs a file to go into: with none open the editor does not open.
TEST_F(RowCommandsTest, AddNewWithNoFileAddsNothing) {
    // If the editor did open, this would press OK, and the added row would show in the counts
    // below.
    WhenEditorShows([](TForm2& dialog) {
        Type(dialog.Edit1, "alone");
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    });
    form->N3->trigger();
    EXPECT_EQ(EditorShows(), 0);
    EXPECT_EQ(form->Table().ItemsCount(), 0);
    EXPECT_EQ(form->Model().rowCount(), 0);
    EXPECT_FALSE(form->Document().Modified());
    EXPECT_TRUE(platform.shown.empty());
}

TEST_F(RowCommandsTest, DeleteRemovesTheSelectedRowWithoutAsking) {
    OpenLog({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    ClickRow(1);
    form->N2->trigger();
    ASSERT_EQ(form->Table().ItemsCount(), 2);
    // "c" moved up from row 2 to row 1, so the selected index stays 1 while the row behind it
    // changes.
    EXPECT_EQ(RowTexts(1)[0], "c");
    // The row that took its place is selected, in the list too.
    EXPECT_EQ(form->Document().Selected(), 1);
    // Must hold before the next line takes element [0] of the list.
    ASSERT_EQ(form->ListView1->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(form->ListView1->selectionModel()->selectedRows()[0].row(), 1);
    EXPECT_TRUE(platform.shown.empty());
    EXPECT_TRUE(form->Document().Modified());
}

// The view's selection and the document's are one.
TEST_F(RowCommandsTest, SelectionIsSharedByListAndDocument) {
    // Row 2's ban has ended: Delete old takes it out.
    OpenLog({{"a", "1", "05 Mar 2035 14:30:00", "60", "ip", "r", "adm"},
             {"b", "2", "05 Mar 2035 14:30:00", "60", "ip", "r", "adm"},
             {"c", "3", "05 Mar 2001 14:30:00", "60", "ip", "r", "adm"}});
    // From list to document first; the Select call below then checks the other direction.
    ClickRow(2);
    EXPECT_EQ(form->Document().Selected(), 2);
    form->Document().Select(0);
    const auto rows = form->ListView1->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 0);
    // Delete old asks before it removes anything, so the Ok is queued ahead of the trigger.
    platform.answers = {Answer::Ok};
    form->Deleteold1->trigger();
    ASSERT_EQ(form->Table().ItemsCount(), 2);
    // The removed row 2 lay below the selected row 0, so the selection keeps both its index and
    // its row.
    EXPECT_EQ(form->Document().Selected(), 0);
    EXPECT_EQ(form->ListView1->selectionModel()->selectedRows().size(), 1);
}

}  // namespace
}  // namespace qev::test
