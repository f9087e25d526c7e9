/*
 * Shows the main window on a scripted platform layer and gives tests the user's moves: opening
 * files, clicking, typing, and editing rows through the document's commands. Helpers that open a
 * file queue the file dialog's answer first and then click, since the click runs the whole command
 * before it returns. The editor dialog is modal, so a test installs its action beforehand and an
 * event filter runs it once the dialog shows. At the end, a scripted answer that was not used
 * fails the test.
 */
#include "editor_window_fixture.h"

#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <ctime>

#include "ban_table.h"
#include "editor_dialog.h"
#include "platform/cell_text.h"
#include "report_list_view.h"

namespace qev::test {

// 5 * 365 * 24 * 60 is 2,628,000 minutes, which added to today's count stays far below the 32-bit
// limit.
std::int32_t FutureMinutes() {
    return static_cast<std::int32_t>(std::time(nullptr) / 60 + 5 * 365 * 24 * 60);
}

// Answers the dialog's Show event by running the action from the event
// loop, inside the dialog's modal loop.
class EditorWindowTest::ShowWatcher : public QObject {
public:
    ShowWatcher(EditorWindowTest& test, std::function<void(TForm2&)> action)
        : test_(test), action_(std::move(action)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* dialog = static_cast<TForm2*>(watched);
            ++test_.editorShows_;
            // A zero timer fires only when control is back in the event loop, so the action meets
            // a dialog that is already shown. With this as the context object, a watcher destroyed
            // before then takes the pending call with it.
            QTimer::singleShot(0, this, [this, dialog] {
                action_(*dialog);
                // A dialog left open would keep its modal loop running, and the click that opened
                // it would never return.
                if (dialog->isVisible()) dialog->close();
            });
        }
        return false;
    }

private:
    EditorWindowTest& test_;
    std::function<void(TForm2&)> action_;
};

EditorWindowTest::EditorWindowTest() {
    form = std::make_unique<TForm1>(platform);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

EditorWindowTest::~EditorWindowTest() {
    if (watcher_) form->Form2().removeEventFilter(watcher_.get());
    // The scripted answers must all have been used.
    EXPECT_TRUE(platform.answers.empty()) << "unused answers";
    EXPECT_TRUE(platform.files.empty()) << "unused file dialog answers";
    // Should closing ask about unsaved changes, it keeps nothing.
    DropChangesAtNextQuestion();
    form.reset();
}

QString EditorWindowTest::WriteFile(const QString& name, const std::string& bytes) const {
    const QString path = Path(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

// The marker for a file that cannot be opened is 9 bytes long, so it never passes for a list of
// one or two 8-byte records in tests that compare sizes.
std::string EditorWindowTest::ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

void EditorWindowTest::OpenViaButton(const QString& path) {
    platform.files.push_back(path);
    Click("BitBtn1");
}

void EditorWindowTest::OpenLog(const std::vector<std::vector<std::string>>& rows) {
    std::string bytes;
    for (const auto& row : rows) bytes += LogLine(row);
    OpenViaButton(WriteFile(QStringLiteral("qev_ban.log"), bytes));
    ASSERT_EQ(form->Table().ItemsCount(), static_cast<int>(rows.size()));
}

void EditorWindowTest::OpenList(const std::vector<std::pair<std::uint32_t, std::int32_t>>& records) {
    std::string bytes;
    for (const auto& [id, minutes] : records) bytes += ListRecord(id, minutes);
    OpenViaButton(WriteFile(QStringLiteral("qev_ban.dat"), bytes));
    ASSERT_EQ(form->Table().ItemsCount(), static_cast<int>(records.size()));
}

void EditorWindowTest::Click(const char* buttonName) {
    QPushButton* button = Child<QPushButton>(buttonName);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Here row counts the rows shown, not those of the table: with expired rows hidden, ClickRow(1)
// can select table row 3. Scrolling comes first because visualRect gives viewport coordinates, and
// a click outside the viewport would miss the row.
void EditorWindowTest::ClickRow(int row) {
    QTableView* list = form->ListView1;
    list->scrollTo(list->model()->index(row, 0));
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

void EditorWindowTest::WhenEditorShows(std::function<void(TForm2&)> action) {
    if (watcher_) form->Form2().removeEventFilter(watcher_.get());
    watcher_ = std::make_unique<ShowWatcher>(*this, std::move(action));
    form->Form2().installEventFilter(watcher_.get());
}

void EditorWindowTest::Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // keyClicks knows only ASCII; Cyrillic goes in as key events with text.
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void EditorWindowTest::EditCell(int row, int cell, const std::string& bytes) {
    const BanRow& item = form->Table().Item(row);
    EditBoxes boxes;
    boxes[0] = std::string(item.Caption());
    // Box 0 holds the caption and box j + 1 sub-item j, so the row's other cells are written back
    // as they were; cells past the last box are not copied.
    for (int j = 0; j < item.SubItemsCount() && j + 1 < kEditBoxes; ++j)
        boxes[static_cast<std::size_t>(j + 1)] = std::string(item.SubItemsGet(j));
    ASSERT_LT(cell, std::min(item.CellCount(), kEditBoxes)) << "the editor has no box for cell " << cell;
    boxes[static_cast<std::size_t>(cell)] = bytes;
    form->Document().EditorOpened(row);
    ASSERT_EQ(form->Document().EditOk(boxes), EditorDocument::EditResult::Written);
}

void EditorWindowTest::AddRow(const std::vector<std::string>& cells) {
    EditorDocument& document = form->Document();
    const int row = document.AddNew();
    ASSERT_GE(row, 0) << "no file is open";
    ASSERT_LE(static_cast<int>(cells.size()), document.Table().Item(row).CellCount());
    EditBoxes boxes;
    std::copy(cells.begin(), cells.end(), boxes.begin());
    document.EditorOpened(row);
    ASSERT_EQ(document.EditOk(boxes), EditorDocument::EditResult::Written);
    document.AddNewClosed(true);
}

void EditorWindowTest::DeleteRow(int row) {
    form->Document().Select(row);
    ASSERT_TRUE(form->Document().Delete());
}

void EditorWindowTest::ChangedAndBack(int row) {
    // Two edits: the caption changed, then back to what it was.
    EditorDocument& document = form->Document();
    EditorFields fields = EditorFieldsOf(document.Table(), row);
    const std::string caption = fields.texts[0];
    // Each pass is a written edit of its own, so the document counts as modified even though the
    // second restores the first caption.
    for (const std::string& text : {caption + "x", caption}) {
        fields.texts[0] = text;
        document.EditorOpened(row);
        ASSERT_EQ(document.EditOk(fields.texts), EditorDocument::EditResult::Written);
    }
}

// An answer is queued only when there are changes to ask about: one left over would fail the check
// in the destructor.
void EditorWindowTest::DropChangesAtNextQuestion() {
    if (form->Document().Modified()) platform.answers.push_back(Answer::No);
}

void EditorWindowTest::TypeLogBanEnd(TForm2& dialog) {
    Type(dialog.Edit3, QStringLiteral("05 Mar 2035 14:30:00"));
    Type(dialog.Edit4, QStringLiteral("60"));
}

// The clock is replaced before the tick because the tick is what judges by it. Emitting timeout
// directly spares the wait, and the clock stays at now until a test sets another.
void JudgeAt(EditorWindowTest& t, BanTime now) {
    t.form->Now = [now] { return now; };
    QMetaObject::invokeMethod(t.form->JudgingTimer, "timeout");
}

QStringList EditorWindowTest::RowTexts(int row) const {
    const BanRow& r = form->Table().Item(row);
    QStringList texts{CellText(r.Caption())};
    for (const std::string& s : r.SubItems()) texts << CellText(s);
    return texts;
}

}  // namespace qev::test

namespace qev::test {

std::vector<QStringList> EditorWindowTest::AllRows() const {
    std::vector<QStringList> rows;
    for (int i = 0; i < form->Table().ItemsCount(); ++i) rows.push_back(RowTexts(i));
    return rows;
}

}  // namespace qev::test
