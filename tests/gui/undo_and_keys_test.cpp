// Undo and redo of the row commands, and the keyboard shortcuts: each key
// runs the handler of its button or menu item, with the same questions.
#include <QMenu>
#include <QTest>

#include "ban_table.h"
#include "ban_table_model.h"
#include "editor_window_fixture.h"
#include "report_list_view.h"

namespace qev::test {
namespace {

using UndoTest = EditorWindowTest;
using ShortcutTest = EditorWindowTest;

const std::string kFuture = "05 Mar 2035 14:30:00";
const std::string kPast = "05 Mar 2001 14:30:00";

std::vector<std::string> LogRow(const std::string& name, const std::string& id, const std::string& date,
                                const std::string& length = "60") {
    return {name, id, date, length, "ip", "r", "adm"};
}

void Press(EditorWindowTest& t, QKeyCombination key) {
    // The offscreen platform leaves a closed dialog the active window; a
    // desktop gives the activation back to the main window.
    if (QApplication::activeWindow() != t.form.get()) {
        t.form->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&t] { return QApplication::activeWindow() == t.form.get(); }));
    }
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : t.form.get();
    QTest::keyClick(target, key.key(), key.keyboardModifiers());
}

class ActiveWindowTest : public EditorWindowTest {
public:
    ActiveWindowTest() {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};

using UndoKeysTest = ActiveWindowTest;

// One user action is one step: Ctrl+Z brings the table back exactly, each
// redo key does the action again; the unsaved-changes flag is lowered back at
// the opened state and raised away from it.
TEST_F(UndoKeysTest, EachRowCommandUndoesAndRedoesAsOneStep) {
    struct Case {
        const char* name;
        std::function<void(EditorWindowTest&)> act;
    };
    const Case cases[] = {
        {"editor OK",
         [](EditorWindowTest& t) {
             t.form->Document().Select(2);
             t.WhenEditorShows([](TForm2& d) {
                 EditorWindowTest::Type(d.Edit1, "edited");
                 EditorWindowTest::Type(d.Edit4, "1");
                 QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
             });
             t.form->N1->trigger();
         }},
        {"Add new",
         [](EditorWindowTest& t) {
             t.WhenEditorShows([](TForm2& d) {
                 EditorWindowTest::Type(d.Edit1, "added");
                 EditorWindowTest::TypeLogBanEnd(d);
                 QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
             });
             t.form->N3->trigger();
         }},
        {"Delete",
         [](EditorWindowTest& t) {
             t.ClickRow(1);
             t.form->N2->trigger();
         }},
        {"Delete old",
         [](EditorWindowTest& t) {
             t.platform.answers = {Answer::Ok};
             t.form->Deleteold1->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropChangesAtNextQuestion();
        // Rows 0, 2 (superseded by 4) and 3 (ended) go with Delete old.
        OpenLog({LogRow("a", "1", kPast), LogRow("b", "2", kFuture), LogRow("c", "3", kFuture),
                 LogRow("d", "4", kFuture, "0"), LogRow("e", "3", kFuture), LogRow("f", "6", kFuture)});
        platform.shown.clear();
        const auto before = AllRows();
        c.act(*this);
        const auto after = AllRows();
        ASSERT_NE(after, before);
        form->ListView1->setFocus();
        struct Step {
            QKeyCombination key;
            bool undone;
        };
        for (const Step s : {Step{Qt::CTRL | Qt::Key_Z, true}, Step{Qt::CTRL | Qt::SHIFT | Qt::Key_Z, false},
                             Step{Qt::CTRL | Qt::Key_Z, true}, Step{Qt::CTRL | Qt::Key_Y, false}}) {
            Press(*this, s.key);
            EXPECT_EQ(AllRows(), s.undone ? before : after) << QKeySequence(s.key).toString().toStdString();
            EXPECT_EQ(form->Document().Modified(), !s.undone);
        }
        EXPECT_EQ(form->Model().rowCount(), static_cast<int>(after.size()));
        EXPECT_TRUE(platform.shown.size() <= 1u);  // only Delete old's question
    }
}

TEST_F(UndoTest, CancelledEditsAndAddsLeaveNothingToUndo) {
    OpenLog({LogRow("a", "1", kFuture)});
    form->Document().Select(0);
    WhenEditorShows([](TForm2& d) {
        Type(d.Edit1, "changed");
        QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
    });
    form->N1->trigger();
    form->N3->trigger();
    EXPECT_FALSE(form->Document().CanUndo());
    EXPECT_FALSE(form->Undo1->isEnabled());
}

// After the list's items come a separator, Undo, Redo and Hide expired;
// Undo and Redo are enabled only when they can act; Open empties the stack.
TEST_F(UndoTest, MenuItemsFollowTheStackAndOpenClearsIt) {
    OpenLog({LogRow("a", "1", kFuture), LogRow("b", "2", kFuture)});
    auto* menu = Child<QMenu>("PopupMenu1");
    emit form->ListView1->customContextMenuRequested(QPoint(10, 10));
    ASSERT_TRUE(menu->isVisible());
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 8);
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(items[5], form->Undo1);
    EXPECT_EQ(items[5]->text(), "Отменить/Undo");
    EXPECT_EQ(items[6], form->Redo1);
    EXPECT_EQ(items[6]->text(), "Повторить/Redo");
    EXPECT_EQ(items[7], form->Hideexpired1);
    EXPECT_EQ(items[7]->text(), "Скрыть истёкшие/Hide expired");
    EXPECT_TRUE(items[7]->isCheckable());
    EXPECT_FALSE(items[7]->isChecked());
    menu->close();

    struct State {
        bool undo, redo;
    };
    const auto expect = [this](State s) {
        EXPECT_EQ(form->Undo1->isEnabled(), s.undo);
        EXPECT_EQ(form->Redo1->isEnabled(), s.redo);
    };
    expect({false, false});
    form->Undo1->trigger();  // nothing to undo: nothing happens
    EXPECT_EQ(form->Table().ItemsCount(), 2);
    form->Document().Select(0);
    form->N2->trigger();
    expect({true, false});
    form->Undo1->trigger();
    expect({false, true});
    EXPECT_EQ(RowTexts(0)[0], "a");
    form->Redo1->trigger();
    expect({true, false});
    form->Undo1->trigger();

    // Back at the opened state: no save question.
    EXPECT_FALSE(form->Document().Modified());
    OpenLog({LogRow("x", "1", kFuture)});
    expect({false, false});
    form->Undo1->trigger();
    EXPECT_EQ(form->Table().ItemsCount(), 1);
}

// Undo of Delete old on a table whose rows the reader loaded, more than once.
TEST_F(UndoTest, DeleteOldUndoneAndRedoneRepeatedlyKeepsEveryRow) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back(LogRow("n" + std::to_string(i), std::to_string(i % 200), i % 3 ? kFuture : kPast));
    OpenLog(rows);
    const auto before = AllRows();
    platform.answers = {Answer::Ok};
    form->Deleteold1->trigger();
    const auto after = AllRows();
    ASSERT_LT(after.size(), before.size());
    for (int round = 0; round < 3; ++round) {
        form->Undo1->trigger();
        ASSERT_EQ(AllRows(), before);
        form->Redo1->trigger();
        ASSERT_EQ(AllRows(), after);
    }
    // The rows taken out stay whole through a reopen of another file, and
    // once back they save to the file's own bytes.
    const std::string original = test::ReadBytes(Path(QStringLiteral("qev_ban.log")).toStdString());
    form->Undo1->trigger();
    Click("BitBtn2");
    EXPECT_EQ(test::ReadBytes(Path(QStringLiteral("qev_ban.log")).toStdString()), original);
    form->Redo1->trigger();
    platform.answers = {Answer::No};  // the changes are not saved
    OpenViaButton(WriteFile(QStringLiteral("other.log"), LogLine(LogRow("x", "1", kFuture))));
    EXPECT_EQ(form->Table().ItemsCount(), 1);
}

// In the editor's boxes Enter is OK and Esc is Cancel.
TEST_F(ShortcutTest, EditorEnterIsOkAndEscapeIsCancel) {
    OpenLog({LogRow("a", "1", kFuture)});
    form->Document().Select(0);
    struct Case {
        Qt::Key key;
        const char* typed;
        bool written;
    };
    for (const Case c : {Case{Qt::Key_Escape, "escaped", false}, Case{Qt::Key_Return, "returned", true},
                         Case{Qt::Key_Enter, "entered", true}}) {
        SCOPED_TRACE(c.typed);
        const QString before = RowTexts(0)[0];
        bool closed = false;
        int pending = -1;
        WhenEditorShows([&](TForm2& d) {
            Type(d.Edit1, QString::fromLatin1(c.typed));
            QTest::keyClick(d.Edit1, c.key);
            closed = !d.isVisible();
            pending = d.EditPending;
        });
        form->N1->trigger();
        EXPECT_TRUE(closed);
        EXPECT_EQ(pending, c.written ? 0 : 1);
        EXPECT_EQ(RowTexts(0)[0], c.written ? QString::fromLatin1(c.typed) : before);
    }
}

using KeysTest = ActiveWindowTest;

// Each key runs its command: what it shows and what it changes are those of
// the button or menu item.
TEST_F(KeysTest, EachKeyRunsItsCommand) {
    OpenLog({LogRow("a", "1", kFuture), LogRow("needle", "2", kFuture), LogRow("c needle", "3", kFuture)});
    QWidget* list = form->ListView1;
    QWidget* box = form->Edit2;

    // Ctrl+O: the save question first, then the file dialog; with the
    // change undone there is nothing to ask about.
    EditCell(0, 0, "changed");
    platform.answers = {Answer::Cancel};
    list->setFocus();
    Press(*this, Qt::CTRL | Qt::Key_O);
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].text, "Сохранить изменения?/Save changes?");
    platform.files.push_back(std::nullopt);
    form->Undo1->trigger();
    ASSERT_FALSE(form->Document().Modified());
    Press(*this, Qt::CTRL | Qt::Key_O);
    EXPECT_EQ(platform.fileDialogs, 2);  // the one of OpenLog and this one

    // Ctrl+S saves.
    EditCell(0, 0, "saved");
    Press(*this, Qt::CTRL | Qt::Key_S);
    EXPECT_FALSE(form->Document().Modified());
    EXPECT_EQ(ReadFile(form->CurrentPath()).substr(0, 13), "_!ya_!zasaved");

    // Ctrl+F: the search box, its text selected; Enter finds, F3 goes on.
    form->Edit2->setText("needle");
    list->setFocus();
    Press(*this, Qt::CTRL | Qt::Key_F);
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(form->Edit2->selectedText(), "needle");
    Press(*this, Qt::Key_Return);
    EXPECT_EQ(form->Document().Selected(), 1);
    Press(*this, Qt::Key_F3);
    EXPECT_EQ(form->Document().Selected(), 2);

    // Enter and F2 on the list edit the selected row.
    int shows = 0;
    WhenEditorShows([&](TForm2& d) {
        ++shows;
        QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
    });
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}) {
        list->setFocus();
        Press(*this, key);
        list->setFocus();
    }
    EXPECT_EQ(shows, 3);

    // Insert adds a row; Del on the list deletes the selected one.
    WhenEditorShows([](TForm2& d) {
        Type(d.Edit1, "inserted");
        TypeLogBanEnd(d);
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    });
    Press(*this, Qt::Key_Insert);
    ASSERT_EQ(form->Table().ItemsCount(), 4);
    EXPECT_EQ(RowTexts(3)[0], "inserted");
    ClickRow(0);
    list->setFocus();
    Press(*this, Qt::Key_Delete);
    ASSERT_EQ(form->Table().ItemsCount(), 3);
    EXPECT_EQ(RowTexts(0)[0], "needle");

    // Del in the search box edits the box, not the table.
    box->setFocus();
    form->Edit2->setCursorPosition(0);
    Press(*this, Qt::Key_Delete);
    EXPECT_EQ(form->Edit2->text(), "eedle");
    EXPECT_EQ(form->Table().ItemsCount(), 3);
    EXPECT_EQ(platform.shown.size(), 1u);
}

}  // namespace
}  // namespace qev::test
