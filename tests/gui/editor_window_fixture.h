// The main window under test, shown on the offscreen platform, with a
// scripted platform layer and a temporary folder for its files.
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit2.h"
#include "ban_time.h"
#include "scripted_platform.h"
#include "test_support.h"

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace qev::test {

// Minutes since 1970 some years from now, for bans that are still running.
std::int32_t FutureMinutes();

class EditorWindowTest : public ::testing::Test {
public:
    EditorWindowTest();
    ~EditorWindowTest() override;

    QString Path(const QString& name) const { return dir.filePath(name); }
    QString WriteFile(const QString& name, const std::string& bytes) const;
    static std::string ReadFile(const QString& path);

    // Open with the file dialog answering path (and no question expected).
    void OpenViaButton(const QString& path);
    // A ban log of the given rows, opened.
    void OpenLog(const std::vector<std::vector<std::string>>& rows);
    // A ban list of (id, minutes) records, opened.
    void OpenList(const std::vector<std::pair<std::uint32_t, std::int32_t>>& records);

    template <typename T>
    T* Child(const char* name) const {
        T* child = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void Click(const char* buttonName);
    // Selects row in the list as a click on it would.
    void ClickRow(int row);

    // Runs action once the editor dialog is showing; the dialog is closed
    // afterwards if the action left it open. Returns how often it showed.
    void WhenEditorShows(std::function<void(TForm2&)> action);
    int EditorShows() const { return editorShows_; }
    // Types text into one of the dialog's edit boxes, replacing its text.
    static void Type(QLineEdit* edit, const QString& text);
    // Types a ban end that reads into the date and length boxes of a ban log
    // row (an Add new leaves them empty, and OK refuses that).
    static void TypeLogBanEnd(TForm2& dialog);

    // Changes made as the user makes them, through the document's commands.
    // Writes bytes into cell `cell` (0 the caption, k sub-item k - 1) of
    // table row `row` as the editor's OK does: one undo step, unsaved changes.
    void EditCell(int row, int cell, const std::string& bytes);
    // A row at the end as a confirmed Add new leaves it: the caption, then up
    // to one sub-item per column but the first (a file must be open).
    void AddRow(const std::vector<std::string>& cells);
    // Selects table row `row` and deletes it as Delete does.
    void DeleteRow(int row);
    // Unsaved changes, the table as it was: table row `row` edited, then
    // edited back.
    void ChangedAndBack(int row = 0);
    // With unsaved changes, the save question that the next Open or close
    // asks gets No.
    void DropChangesAtNextQuestion();

    // Caption and sub-items of a row, as Unicode.
    QStringList RowTexts(int row) const;
    // Every row of the table, as Unicode texts.
    std::vector<QStringList> AllRows() const;

    ScriptedPlatform platform;
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;

private:
    class ShowWatcher;
    std::unique_ptr<ShowWatcher> watcher_;
    int editorShows_ = 0;
};

// The clock reads `now` and the judging timer ticks once, as it would then.
void JudgeAt(EditorWindowTest& t, BanTime now);

}  // namespace qev::test
