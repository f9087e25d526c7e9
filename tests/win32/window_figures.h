// The speed figures of win32_tests --figures: the window's list commands on
// a generated ban log and the editor dialog on a cell of 10 MB, each beside
// its goal. They print figures and set no limits.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform.h"

namespace qev {
class TForm1;
}

namespace qev::test {

// Answers every question with OK/Yes and shows nothing.
class QuietPlatform : public Platform {
public:
    Answer AskQuestion(HWND, const std::wstring&, const std::wstring&, QuestionButtons buttons) override {
        return buttons == QuestionButtons::OkCancel ? Answer::Ok : Answer::Yes;
    }
    void ShowMessage(HWND, const std::wstring&) override { ++shown; }
    void ShowException(HWND, const std::wstring&) override { ++shown; }
    std::optional<std::wstring> OpenFileName(HWND, const std::wstring&) override { return std::nullopt; }
    POINT CursorPos() override { return {100, 100}; }
    int shown = 0;
};

// End, Home, then Delete old and its undo in form, which shows a generated
// file, beside the core's purge of the same file's table (`corePurge`
// seconds).
void PrintListFigures(TForm1& form, double corePurge);
// The editor dialog on a row whose name holds 10 MB: from Edit to the
// dialog shown and drawn, twice; 0, or 1 on a failure.
int PrintEditorFigures();

}  // namespace qev::test
