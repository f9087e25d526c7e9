#include "platform.h"

#include <commdlg.h>

#include <vector>

#include "cell_text.h"
#include "editor_texts.h"

namespace qev {
namespace {

// One entry for the ban files, as the file dialog of the original has it,
// then every file.
const wchar_t kOpenFilter[] = L"qev_ban.dat; qev_ban.log\0*ban.dat;*ban.log\0"
                              L"\u0412\u0441\u0435 \u0444\u0430\u0439\u043b\u044b/All files\0*\0";

// Room for a long path (the manifest makes the program long path aware).
constexpr DWORD kPathRoom = 32768;

}  // namespace

std::wstring ApplicationTitle() {
    return Wide(kApplicationTitle);
}

Answer Win32Platform::AskQuestion(HWND owner, const std::wstring& text, const std::wstring& caption,
                                   QuestionButtons buttons) {
    UINT type = MB_YESNOCANCEL;
    if (buttons == QuestionButtons::YesNo) type = MB_YESNO;
    if (buttons == QuestionButtons::YesNoDefaultNo) type = MB_YESNO | MB_DEFBUTTON2;
    if (buttons == QuestionButtons::OkCancel) type = MB_OKCANCEL;
    switch (MessageBoxW(owner, text.c_str(), caption.c_str(), type)) {
        case IDYES: return Answer::Yes;
        case IDOK: return Answer::Ok;
        case IDNO: return Answer::No;
        default:
            return buttons == QuestionButtons::YesNo || buttons == QuestionButtons::YesNoDefaultNo ? Answer::No
                                                                                                  : Answer::Cancel;
    }
}

void Win32Platform::ShowMessage(HWND owner, const std::wstring& text) {
    MessageBoxW(owner, text.c_str(), ApplicationTitle().c_str(), MB_OK);
}

void Win32Platform::ShowException(HWND owner, const std::wstring& message) {
    MessageBoxW(owner, message.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONERROR);
}

std::optional<std::wstring> Win32Platform::OpenFileName(HWND owner, const std::wstring& folder) {
    std::vector<wchar_t> path(kPathRoom, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = kOpenFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = kPathRoom;
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ENABLESIZING;
    if (!GetOpenFileNameW(&dialog)) return std::nullopt;
    return std::wstring(path.data());
}

POINT Win32Platform::CursorPos() {
    POINT point{};
    GetCursorPos(&point);
    return point;
}

}  // namespace qev
