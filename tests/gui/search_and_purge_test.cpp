// Find and Next as the window shows them (selection, scrolling, focus, the
// not-found message), and Delete old with its confirmation.
#include <QScrollBar>
#include <QTest>

#include "ban_table.h"
#include "ban_table_model.h"
#include "editor_window_fixture.h"
#include "report_list_view.h"

namespace qev::test {
namespace {

using SearchTest = EditorWindowTest;
using DeleteOldTest = EditorWindowTest;

const QString kNotFound = QStringLiteral("Не найдено\r\nNot Found");

// Rows "id0" .. "id<n-1>" in a ban log; row 5 holds "needle" in its caption
// and its last sub-item, row 40 in its IP.
void OpenNeedles(EditorWindowTest& t, int n) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({"id" + std::to_string(i), std::to_string(i), "d", "60", "ip", "r", "a"});
    rows[5][0] = "NeedleName";
    rows[5][6] = "admin needle";
    rows[40][4] = "needle.ip";
    t.OpenLog(rows);
}

TEST_F(SearchTest, FindAndNextVisitEveryHitInOrderThenReportNotFound) {
    OpenNeedles(*this, 60);
    QTest::keyClicks(form->Edit2, "needle");
    struct Step {
        const char* button;
        int row, column;
    };
    const Step steps[] = {{"BitBtn3", 5, 0}, {"BitBtn4", 5, 6}, {"BitBtn4", 40, 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.row * 10 + s.column);
        form->ListView1->clearFocus();
        Click(s.button);
        EXPECT_TRUE(platform.shown.empty());
        EXPECT_EQ(form->Document().Selected(), s.row);
        EXPECT_EQ(form->Document().Search().FoundColumn(), s.column);
        EXPECT_TRUE(form->ListView1->hasFocus());
        const auto rows = form->ListView1->selectionModel()->selectedRows();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].row(), s.row);
    }
    // No wrap-around: each further Next says so and keeps the position.
    for (int i = 0; i < 2; ++i) Click("BitBtn4");
    EXPECT_EQ(platform.Texts(Shown::Kind::Message), std::vector<QString>({kNotFound, kNotFound}));
    EXPECT_EQ(form->Document().Selected(), 40);
    // Find starts over from the first row.
    Click("BitBtn3");
    EXPECT_EQ(form->Document().Selected(), 5);
}

// The hit shows with about three and a half rows above it; the first rows
// leave the list at its top.
TEST_F(SearchTest, HitScrollsTheListFromItsTop) {
    OpenNeedles(*this, 60);
    const int h = form->ListView1->RowHeight();
    QScrollBar* bar = form->ListView1->verticalScrollBar();
    struct Case {
        const char* text;
        int row;
    };
    for (const Case c : {Case{"id2", 2}, Case{"id3", 3}, Case{"id10", 10}, Case{"id4", 4}}) {
        SCOPED_TRACE(c.text);
        bar->setValue(bar->maximum());
        form->Edit2->setText(QString::fromLatin1(c.text));
        Click("BitBtn3");
        EXPECT_EQ(bar->value(), std::max(0, c.row * h - 50 * h / 14));
        // The hit is in view.
        const QRect hit = form->ListView1->visualRect(form->Model().index(c.row, 0));
        EXPECT_TRUE(form->ListView1->viewport()->rect().contains(hit));
    }
}

TEST_F(SearchTest, CommandsThatDoNothing) {
    OpenNeedles(*this, 60);
    form->Document().Select(7);
    // Next before any Find; Find with an empty box.
    Click("BitBtn4");
    Click("BitBtn3");
    EXPECT_TRUE(platform.shown.empty());
    EXPECT_EQ(form->Document().Selected(), 7);
    EXPECT_TRUE(form->Document().Search().SearchText().empty());
}

// With no file open the list is empty: Find finds nothing and says so; Next
// does nothing at all.
TEST_F(SearchTest, NextWithoutAnOpenFileDoesNothing) {
    form->Edit2->setText("needle");
    Click("BitBtn3");
    EXPECT_EQ(platform.Texts(Shown::Kind::Message), std::vector<QString>({kNotFound}));
    Click("BitBtn4");
    EXPECT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(form->Document().Selected(), -1);
}

TEST_F(SearchTest, CyrillicMatchesExactlyAndForeignTextIsNotFound) {
    OpenLog({{"a", "1", "d", "60", "ip", "\xC1\xC0\xCD", "adm"}, {"b", "2", "d", "60", "ip", "\xE1\xE0\xED", "adm"}});
    form->Edit2->setText("бан");
    Click("BitBtn3");
    EXPECT_EQ(form->Document().Selected(), 1);
    form->Edit2->setText("Ω");
    Click("BitBtn3");
    EXPECT_EQ(platform.Texts(Shown::Kind::Message), std::vector<QString>({kNotFound}));
    // Next goes on with that search, not with the one before it.
    form->Edit2->setText("a");
    Click("BitBtn4");
    EXPECT_EQ(platform.Texts(Shown::Kind::Message), std::vector<QString>({kNotFound, kNotFound}));
    EXPECT_EQ(form->Document().Selected(), 1);
}

const std::vector<std::string> Row(const std::string& id, const std::string& length) {
    return {"name", id, "05 Mar 2035 14:30:00", length, "ip", "reason", "admin"};
}

TEST_F(DeleteOldTest, CancelChangesNothingAndOkPurges) {
    OpenLog({Row("1", "60"), Row("2", "0"), Row("1", "60"), Row("3", "60")});
    platform.answers = {Answer::Cancel};
    form->Deleteold1->trigger();
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].text, "Вы уверен?\r\nAre you sure?");
    EXPECT_EQ(platform.shown[0].caption, "Del old");
    EXPECT_EQ(platform.shown[0].buttons, QuestionButtons::OkCancel);
    EXPECT_EQ(form->Table().ItemsCount(), 4);
    EXPECT_FALSE(form->Document().Modified());

    platform.answers = {Answer::Ok};
    form->Deleteold1->trigger();
    ASSERT_EQ(form->Table().ItemsCount(), 2);
    EXPECT_EQ(RowTexts(0)[1], "1");
    EXPECT_EQ(RowTexts(1)[1], "3");
    EXPECT_TRUE(form->Document().Modified());
    EXPECT_EQ(form->Model().rowCount(), 2);

    // Nothing left to purge: the flag stays as it was.
    Click("BitBtn2");
    ASSERT_FALSE(form->Document().Modified());
    platform.answers = {Answer::Ok};
    form->Deleteold1->trigger();
    EXPECT_FALSE(form->Document().Modified());
}

TEST_F(DeleteOldTest, ErrorShowsInTheExceptionBoxAndLeavesTheTable) {
    struct Case {
        std::vector<std::string> bad;
        const char* message;
    };
    const Case cases[] = {
        {Row("7", "abc"), "'abc' is not a valid integer value."},
        {{"name", "7", "d"}, "List index out of bounds (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        platform.shown.clear();
        OpenLog({Row("1", "60"), c.bad, Row("1", "60")});
        platform.answers = {Answer::Ok};
        form->Deleteold1->trigger();
        const auto boxes = platform.Texts(Shown::Kind::Exception);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].endsWith(QString::fromUtf8(c.message))) << boxes[0].toStdString();
        EXPECT_EQ(form->Table().ItemsCount(), 3);
        EXPECT_FALSE(form->Document().Modified());
    }
}

}  // namespace
}  // namespace qev::test
