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
