// The real main window with its editor dialog on a scripted platform, over a
// copy of a fixture file in a temporary folder; helpers that drive it by
// messages and read back what its list shows.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "scripted_platform.h"
#include "test_support.h"

namespace qev::test {

// The example files of the source tree.
std::filesystem::path ExampleFile(const std::string& name);

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the example file into the temporary folder and opens it
    // through the Open button and the scripted file dialog.
    std::filesystem::path OpenExample(const std::string& name);
    void OpenPath(const std::filesystem::path& path);

    // What the list shows, through its own messages.
    int ItemCount() const;
    int ColumnCount() const;
    std::string ColumnCaption(int column) const;
    int ColumnWidth(int column) const;
    std::string CellText(int row, int column) const;  // UTF-8
    std::vector<std::string> RowTexts(int row) const;
    int SelectedRow() const;
    // Whether custom draw draws list row `row` muted.
    bool Muted(int row) const;
    // The tooltip of a cell (UTF-8), empty when it has none of its own.
    std::string Tip(int row, int column) const;
    std::string StatusText(int part) const;
    std::string WindowText(HWND window) const;

    // Selects list row `row` as a click does (the list's own state).
    void SelectRow(int row);
    // A menu item or key command, as WM_COMMAND.
    void Command(int id);
    void Click(HWND button);
    // A key pressed in control, through the window's message loop; with
    // control held down when ctrl.
    void PressKey(HWND control, UINT key, bool ctrl = false, bool shift = false);
    // While the next editor dialog is open, answer runs inside its modal
    // loop (fill boxes, click OK or Cancel).
    void WhenEditorOpens(std::function<void(TForm2&)> answer);
    // Sets the text of editor box k (0 .. 6) and clicks OK.
    static void TypeAndOk(TForm2& editor, const std::vector<std::pair<int, std::wstring>>& boxes);
    // Dispatches whatever is waiting in the queue.
    void Pump();

    TempDir dir_;
    ScriptedPlatform platform_;
    std::unique_ptr<TForm1> form_;
    BanTime now_ = 1700000000;  // 14 Nov 2023
};

}  // namespace qev::test
