// Expired bans at a glance: muted rows and the ban end tooltip, judged at a
// time that moves on by itself; Hide expired; the result of Delete old.
#include <QHelpEvent>
#include <QLabel>
#include <QMetaObject>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "ban_table.h"
#include "ban_table_model.h"
#include "ban_time.h"
#include "cell_tip.h"
#include "editor_window_fixture.h"
#include "report_list_view.h"

namespace qev::test {
namespace {

using ExpiredBansTest = EditorWindowTest;

std::vector<std::string> LogRow(const std::string& id, const std::string& date, const std::string& length) {
    return {"name" + id, id, date, length, "ip", "r", "adm"};
}

bool Muted(const QAbstractItemModel& model, int row) {
    return model.data(model.index(row, 0), Qt::ForegroundRole).isValid();
}

const BanTime kNow = ParseBanTime("12 Dec 2025 10:00");

TEST_F(ExpiredBansTest, EndedRowsAreMutedByTheRulesOfDeleteOld) {
    struct Case {
        std::vector<std::string> row;
        bool muted;
    };
    const Case log[] = {
        {LogRow("1", "12 Dec 2025 09:00:00", "60"), false},  // ends exactly now: runs
        {LogRow("2", "12 Dec 2025 08:59:00", "60"), true},
        {LogRow("3", "12 Dec 2035 09:00:00", "0"), true},     // length 0 has ended
        {LogRow("4", "12 Dec 2035 09:00:00", "abc"), false},  // cannot be judged
        {{"short", "5", "12 Dec 2001 09:00:00"}, false},      // no length
        {LogRow("6", "no date", "60"), true},                 // an unreadable date is a time like any other
    };
    std::vector<std::vector<std::string>> rows;
    for (const Case& c : log) rows.push_back(c.row);
    OpenLog(rows);
    JudgeAt(*this, kNow);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) EXPECT_EQ(Muted(form->Model(), i), log[i].muted) << i;

    OpenList({{1, static_cast<std::int32_t>(kNow / 60)}, {2, static_cast<std::int32_t>(kNow / 60 - 1)}, {3, 0}});
    JudgeAt(*this, kNow);
    const bool list[] = {false, true, true};  // "unbaned" has ended
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Muted(form->Model(), i), list[i]) << i;
}

// The tooltip of a cell of the list as the view shows it.
QString ToolTipAt(EditorWindowTest& t, int row, int column) {
    QTableView* view = t.form->ListView1;
    // A cell without a tooltip shows none; the last one may still be fading.
    if (!view->model()->data(view->model()->index(row, column), Qt::ToolTipRole).isValid()) return {};
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QHelpEvent event(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &event);
    const QString text = QToolTip::text();
    QToolTip::hideText();
    return text;
}

TEST_F(ExpiredBansTest, TimeCellsTellTheEndAndTheTimeLeft) {
    OpenLog({LogRow("1", "12 Dec 2027 09:00:00", "60"), LogRow("2", "12 Dec 2025 09:00:00", "0"),
             LogRow("3", "no date", "60"), LogRow("4", "no date", "0")});
    const BanTime end = ParseBanTime("12 Dec 2027 10:00");
    struct Case {
        BanTime now;
        int row, column;
        const char* tip;
    };
    const Case cases[] = {
        {end - (361 * 24 + 4) * 3600, 0, 2, "до/until 12 Dec 2027 10:00 — осталось/left 361 d 4 h"},
        {end - (361 * 24 + 4) * 3600, 0, 3, "до/until 12 Dec 2027 10:00 — осталось/left 361 d 4 h"},
        {end - 125 * 60, 0, 2, "до/until 12 Dec 2027 10:00 — осталось/left 2 h 5 min"},
        {end + 3 * 24 * 3600 + 300, 0, 3, "истёк/ended 3 d ago"},
        {end, 1, 2, "истёк: срок 0/ended: length 0"},
        {end, 2, 2, "дата не читается/date unreadable"},
        {end, 2, 3, "дата не читается/date unreadable"},
        {end, 3, 2, "истёк: срок 0/ended: length 0"},  // ended whatever its date
        {end, 0, 0, ""},                               // the name says nothing of the ban's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        JudgeAt(*this, c.now);
        EXPECT_EQ(ToolTipAt(*this, c.row, c.column), QString::fromUtf8(c.tip));
    }
    OpenList({{1, static_cast<std::int32_t>(end / 60)}});
    JudgeAt(*this, end - 3600);
    EXPECT_EQ(ToolTipAt(*this, 0, 1), "до/until 12 Dec 2027 10:00 — осталось/left 1 h 0 min");
    // The tooltip follows an edit of the cell.
    EditCell(0, 1, "12 Dec 2027 12:00:00");
    EXPECT_EQ(ToolTipAt(*this, 0, 1), "до/until 12 Dec 2027 12:00 — осталось/left 3 h 0 min");
}

// A ban that ends while the file is open turns muted at the next tick,
// without a reload; the tick comes at least once a minute.
TEST_F(ExpiredBansTest, RowTurnsMutedWhenTheTimerMovesTheJudgingTimeOn) {
    EXPECT_TRUE(form->JudgingTimer->isActive());
    EXPECT_LE(form->JudgingTimer->interval(), 60 * 1000);
    OpenList({{1, static_cast<std::int32_t>(kNow / 60)}});
    JudgeAt(*this, kNow);
    EXPECT_FALSE(Muted(form->Model(), 0));
    form->Now = [] { return kNow + 60; };
    EXPECT_FALSE(Muted(form->Model(), 0));  // nothing is judged until the tick
    QMetaObject::invokeMethod(form->JudgingTimer, "timeout");
    EXPECT_TRUE(Muted(form->Model(), 0));
}

QString InfoText(EditorWindowTest& t) {
    return t.Child<QLabel>("StatusBar1Info")->text();
}

// Hide expired shows only the running bans; the table keeps every row and
// Save writes them all; row commands and the search act on what is shown.
TEST_F(ExpiredBansTest, HideExpiredFiltersTheViewOnly) {
    const std::vector<std::vector<std::string>> rows = {
        LogRow("1", "12 Dec 2001 09:00:00", "60"), LogRow("2", "12 Dec 2035 09:00:00", "60"),
        LogRow("3", "12 Dec 2001 09:00:00", "60"), LogRow("4", "12 Dec 2035 09:00:00", "60"),
        LogRow("5", "12 Dec 2035 09:00:00", "0")};
    OpenLog(rows);
    const std::string bytes = ReadFile(form->CurrentPath());
    const QString path = form->findChild<QLabel*>("StatusBar1Text")->text();
    QAbstractItemModel* shown = form->ListView1->model();
    EXPECT_EQ(InfoText(*this), "");

    form->Hideexpired1->trigger();
    ASSERT_TRUE(form->Hideexpired1->isChecked());
    shown = form->ListView1->model();
    ASSERT_EQ(shown->rowCount(), 2);
    EXPECT_EQ(shown->data(shown->index(1, 1)).toString(), "4");
    EXPECT_EQ(form->Table().ItemsCount(), 5);
    EXPECT_EQ(InfoText(*this), "скрыто/hidden 3");
    EXPECT_EQ(form->findChild<QLabel*>("StatusBar1Text")->text(), path);

    // Find and Next skip the hidden rows: "name" is in every caption.
    form->Edit2->setText("name");
    Click("BitBtn3");
    EXPECT_EQ(form->Document().Selected(), 1);
    Click("BitBtn4");
    EXPECT_EQ(form->Document().Selected(), 3);
    Click("BitBtn4");
    EXPECT_EQ(platform.Texts(Shown::Kind::Message), std::vector<QString>({"Не найдено\r\nNot Found"}));
    EXPECT_EQ(form->Document().Search().FoundRow(), 3);

    // Save writes every row.
    ChangedAndBack(1);
    Click("BitBtn2");
    EXPECT_EQ(ReadFile(form->CurrentPath()), bytes);

    // The row the user selects is the one a command acts on.
    ClickRow(1);
    EXPECT_EQ(form->Document().Selected(), 3);
    form->N2->trigger();
    EXPECT_EQ(form->Table().ItemsCount(), 4);
    EXPECT_EQ(RowTexts(3)[1], "5");
    EXPECT_EQ(shown->rowCount(), 1);
    ClickRow(0);
    EXPECT_EQ(form->Document().Selected(), 1);

    form->Hideexpired1->trigger();
    EXPECT_EQ(form->ListView1->model()->rowCount(), 4);
    EXPECT_EQ(InfoText(*this), QString::fromStdString(SelectedRowTip(form->Document())));  // the selected row's end
    EXPECT_EQ(form->Document().Selected(), 1);
}

// After a Delete old that removed rows the label says how many, until the
// next command.
// The time cells' tooltip in the status bar too, for the selected row: the
// list of the Win32 window under Wine shows no tooltips.
TEST_F(ExpiredBansTest, TheStatusBarTellsTheSelectedRowsEnd) {
    OpenLog({LogRow("1", "12 Dec 2001 09:00:00", "60"), LogRow("2", "12 Dec 2035 09:00:00", "0"),
             LogRow("3", "12 Dec 2035 09:00:00", "60")});
    EXPECT_EQ(InfoText(*this), "");
    ClickRow(2);
    EXPECT_TRUE(InfoText(*this).startsWith("до/until 12 Dec 2035 10:00 — осталось/left "))
        << InfoText(*this).toStdString();
    EXPECT_EQ(InfoText(*this), ToolTipAt(*this, 2, 2));
    ClickRow(1);
    EXPECT_EQ(InfoText(*this), "истёк: срок 0/ended: length 0");
    ClickRow(0);
    EXPECT_TRUE(InfoText(*this).startsWith("истёк/ended ")) << InfoText(*this).toStdString();
}

TEST_F(ExpiredBansTest, DeleteOldResultShowsUntilTheNextCommand) {
    OpenLog({LogRow("1", "12 Dec 2001 09:00:00", "60"), LogRow("2", "12 Dec 2035 09:00:00", "60"),
             LogRow("2", "12 Dec 2035 09:00:00", "60")});
    platform.answers = {Answer::Ok};
    form->Deleteold1->trigger();
    EXPECT_EQ(InfoText(*this), "удалено/removed 2 из/of 3");
    form->Hideexpired1->trigger();
    EXPECT_EQ(InfoText(*this), "скрыто/hidden 0");
    platform.answers = {Answer::Ok};
    form->Deleteold1->trigger();  // removes nothing
    EXPECT_EQ(InfoText(*this), "скрыто/hidden 0");
    form->Hideexpired1->trigger();
    DropChangesAtNextQuestion();
    OpenLog({LogRow("1", "12 Dec 2001 09:00:00", "60"), LogRow("2", "12 Dec 2035 09:00:00", "60")});
    platform.answers = {Answer::Ok};
    form->Deleteold1->trigger();
    EXPECT_EQ(InfoText(*this), "удалено/removed 1 из/of 2");
    Click("BitBtn5");
    EXPECT_EQ(InfoText(*this), "");
}

}  // namespace
}  // namespace qev::test
