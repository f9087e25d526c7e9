// The main window as the user first sees it: controls, captions, sizes, the
// popup menu, the column widths that follow the list's width, About, and the
// item model that shows the table.
#include <QAbstractItemModelTester>
#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include "ban_table_model.h"
#include "cp1251.h"
#include "editor_window_fixture.h"
#include "report_list_view.h"

namespace qev::test {
namespace {

using MainWindowTest = EditorWindowTest;

TEST_F(MainWindowTest, StartsEmptyWithTitleAndHiddenEditor) {
    EXPECT_EQ(form->objectName(), "Form1");
    EXPECT_EQ(form->windowTitle(), "QEV Ban List Editor");
    EXPECT_EQ(form->size(), QSize(688, 490));
    EXPECT_FALSE(form->Document().Modified());
    EXPECT_TRUE(form->CurrentPath().isEmpty());
    EXPECT_EQ(form->ListView1->model()->columnCount(), 0);
    EXPECT_EQ(form->ListView1->model()->rowCount(), 0);
    EXPECT_FALSE(form->Form2().isVisible());
    EXPECT_EQ(form->Form2().objectName(), "Form2");
    EXPECT_EQ(form->Form2().windowTitle(), "Правка/Editor");
    EXPECT_EQ(Child<QLineEdit>("Edit2")->text(), "");
}

TEST_F(MainWindowTest, PanelHoldsSearchBoxAndButtonsAtFixedPlaces) {
    struct Control {
        const char* name;
        const char* caption;
        QRect geometry;
        bool glyph;
    };
    const Control controls[] = {
        {"BitBtn3", "Найти/Find", {164, 8, 87, 25}, true},
        {"BitBtn4", "Далее/Next", {251, 8, 88, 25}, false},
        {"BitBtn1", "Загрузить/Open", {341, 8, 116, 25}, true},
        {"BitBtn2", "Сохранить\\Save", {458, 8, 117, 25}, true},
        {"BitBtn5", "О программе/About", {576, 8, 111, 25}, false},
    };
    auto* panel = Child<QFrame>("Panel1");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->height(), 39);
    EXPECT_EQ(Child<QLineEdit>("Edit2")->geometry(), QRect(2, 8, 161, 21));
    form->resize(1000, 700);
    QTest::qWait(1);
    EXPECT_EQ(panel->width(), 1000);
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        auto* button = Child<QPushButton>(c.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->parentWidget(), panel);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(button->geometry(), c.geometry);
        EXPECT_EQ(!button->icon().isNull(), c.glyph);
        if (c.glyph) {
            EXPECT_FALSE(button->icon().pixmap(QSize(17, 15)).isNull());
        }
    }
    EXPECT_EQ(form->ListView1->height() + panel->height() + form->StatusBar1->height(), 700);
}

TEST_F(MainWindowTest, ListIsAReportOfWholeRowsThatNeitherSortsNorEdits) {
    QTableView* list = form->ListView1;
    EXPECT_EQ(list->objectName(), "ListView1");
    EXPECT_FALSE(list->verticalHeader()->isVisible());
    EXPECT_EQ(list->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_FALSE(list->horizontalHeader()->sectionsClickable());
    EXPECT_EQ(list->contextMenuPolicy(), Qt::CustomContextMenu);
}

// The list's four items come first; the window's own follow them.
TEST_F(MainWindowTest, PopupMenuHasItsFourItemsWithEditAsBoldDefault) {
    auto* menu = Child<QMenu>("PopupMenu1");
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 4);
    const char* names[] = {"N1", "N2", "N3", "Deleteold1"};
    const char* captions[] = {"Редактировать/Edit", "Удалить/Delete", "Добавить новый/Add new",
                              "Удалить истёкшие/Delete old"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(actions[i]->objectName(), names[i]);
        EXPECT_EQ(actions[i]->text(), QString::fromUtf8(captions[i]));
    }
    EXPECT_EQ(menu->defaultAction(), form->N1);
    EXPECT_TRUE(form->N1->font().bold());

    // A right click on the list opens it.
    emit form->ListView1->customContextMenuRequested(QPoint(10, 10));
    EXPECT_TRUE(menu->isVisible());
    menu->close();
}

TEST_F(MainWindowTest, AboutShowsNameVersionAndWhatItEdits) {
    Click("BitBtn5");
    ASSERT_EQ(platform.shown.size(), 1u);
    // The Russian and the English line break apart, not inside the English.
    const QStringList lines = platform.shown[0].text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("QEV Ban List Editor 1.")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(' '));
    EXPECT_EQ(lines[1], "Правка списков банов QEV (qev_ban.dat, qev_ban.log)/");
    EXPECT_EQ(lines[2], "Edits QEV ban files (qev_ban.dat, qev_ban.log)");
    EXPECT_EQ(platform.shown[0].kind, Shown::Kind::Message);
}

// The readers' widths stay until the list changes size; then every column
// gets W / n - 30 / n.
TEST_F(MainWindowTest, ColumnWidthsFollowTheListWidth) {
    struct Case {
        const char* kind;
        int columns, loaded, resized;
    };
    for (const Case c : {Case{"list", 2, 334, 329}, Case{"log", 7, 95, 94}}) {
        SCOPED_TRACE(c.kind);
        form->resize(688, 490);
        QTest::qWait(1);
        ASSERT_EQ(form->ListView1->width(), 688);
        if (c.columns == 2)
            OpenList({{7, FutureMinutes()}});
        else
            OpenLog({{"a", "1", "d", "60", "ip", "r", "adm"}});
        QHeaderView* header = form->ListView1->horizontalHeader();
        ASSERT_EQ(header->count(), c.columns);
        for (int i = 0; i < c.columns; ++i) EXPECT_EQ(header->sectionSize(i), c.loaded) << i;

        form->resize(900, 490);
        QTest::qWait(1);
        const int w = form->ListView1->width();
        for (int i = 0; i < c.columns; ++i) EXPECT_EQ(header->sectionSize(i), w / c.columns - 30 / c.columns);
        form->resize(688, 490);
        QTest::qWait(1);
        for (int i = 0; i < c.columns; ++i) EXPECT_EQ(header->sectionSize(i), c.resized) << i;
    }
}

// A column the user widened by hand keeps its width through resizes, and
// the next Open gives every column the reader's width again.
TEST_F(MainWindowTest, AColumnWidenedByHandKeepsItsWidthUntilTheNextOpen) {
    form->resize(688, 490);
    QTest::qWait(1);
    OpenList({{7, FutureMinutes()}});
    QHeaderView* header = form->ListView1->horizontalHeader();
    header->resizeSection(0, 200);  // as a drag of its edge does
    form->resize(900, 490);
    QTest::qWait(1);
    EXPECT_EQ(header->sectionSize(0), 200);
    EXPECT_EQ(header->sectionSize(1), form->ListView1->width() / 2 - 15);
    form->resize(688, 490);
    QTest::qWait(1);
    OpenList({{8, FutureMinutes()}});
    EXPECT_EQ(header->sectionSize(0), 334);
    EXPECT_EQ(header->sectionSize(1), 334);
}

TEST_F(MainWindowTest, ResizingWithoutColumnsChangesNothing) {
    form->resize(300, 200);
    QTest::qWait(1);
    form->ListView1Resize();
    EXPECT_TRUE(platform.shown.empty());
    EXPECT_EQ(form->Table().ColumnsCount(), 0);
}

// The model stays consistent through every kind of change the commands make.
TEST_F(MainWindowTest, ModelPassesItemModelTesterThroughChanges) {
    QAbstractItemModelTester tester(&form->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::string past = "05 Mar 2001 14:30:00", future = "05 Mar 2035 14:30:00";
    OpenLog({{Cp1251("Вася"), "1", past, "60", "ip", "r", "adm"},
             {"b", "2"},
             {"c", "3", "05 Mar 1999 14:30:00", "60", "ip", "r", "adm", "x"}});
    const QAbstractItemModel& model = form->Model();
    // Cells show as Unicode, one character per byte; missing cells as empty.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Вася");
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), "");

    EditorDocument& document = form->Document();
    document.Select(1);
    EditCell(1, 0, "renamed");
    EditCell(2, 6, "more");
    AddRow({"new", "9", future, "60", "ip", "r", "adm"});
    document.AddNew();
    document.AddNewClosed(false);
    DeleteRow(1);  // the short row, which Delete old could not judge
    document.Undo();
    document.Redo();
    // Rows hidden and shown again as the judging time moves.
    form->Hideexpired1->trigger();
    JudgeAt(*this, ParseBanTime("01 Jan 2040 00:00"));
    JudgeAt(*this, ParseBanTime("01 Jan 2000 00:00"));
    platform.answers = {Answer::Ok};
    form->Deleteold1->trigger();
    ASSERT_EQ(form->Table().ItemsCount(), 2);
    document.Undo();
    form->Hideexpired1->trigger();
    platform.answers = {Answer::No};  // the changes are not saved
    OpenList({{1, 0}, {2, FutureMinutes()}});

    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Бан до / Ban for");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "unbaned");
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    AddRow({Cp1251("Ёж"), "unbaned"});
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "Ёж");
}

}  // namespace
}  // namespace qev::test
