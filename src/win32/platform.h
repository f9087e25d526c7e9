// The thin layer between the commands and the desktop: question boxes,
// plain messages, the exception box, the file-open dialog and the mouse
// cursor. Commands reach the user only through it, so tests can answer the
// questions themselves; the program uses Win32Platform.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "editor_host.h"

namespace qev {

class Platform {
public:
    virtual ~Platform() = default;
    // A modal question with the given buttons and no icon. Texts keep their
    // "\r\n" line breaks.
    virtual Answer AskQuestion(HWND owner, const std::wstring& text, const std::wstring& caption,
                               QuestionButtons buttons) = 0;
    // A modal message with an OK button and the application title as caption.
    virtual void ShowMessage(HWND owner, const std::wstring& text) = 0;
    // Like ShowMessage, with an error icon.
    virtual void ShowException(HWND owner, const std::wstring& message) = 0;
    // The open dialog starting in folder (empty: wherever the dialog likes):
    // only existing files; nothing when the user cancels.
    virtual std::optional<std::wstring> OpenFileName(HWND owner, const std::wstring& folder) = 0;
    // The mouse cursor in screen coordinates.
    virtual POINT CursorPos() = 0;
};

// The program's answers: the system's message boxes and file dialog.
class Win32Platform : public Platform {
public:
    Answer AskQuestion(HWND owner, const std::wstring& text, const std::wstring& caption,
                       QuestionButtons buttons) override;
    void ShowMessage(HWND owner, const std::wstring& text) override;
    void ShowException(HWND owner, const std::wstring& message) override;
    std::optional<std::wstring> OpenFileName(HWND owner, const std::wstring& folder) override;
    POINT CursorPos() override;
};

// The caption of every box and the main window's title.
std::wstring ApplicationTitle();

}  // namespace qev
