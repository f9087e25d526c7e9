// The main window's commands that read a widget, and what it shows of the
// commands and answers to the document.
#include "Unit1.h"

#include <commctrl.h>

#include <filesystem>
#include <vector>

#include "cell_text.h"
#include "editor_texts.h"
#include "platform.h"
#include "window_text.h"

#ifndef QEV_VERSION
#define QEV_VERSION "0"
#endif

namespace qev {
namespace {

std::wstring FullPath(const std::wstring& path) {
    const DWORD room = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (room == 0) return path;
    std::wstring full(room, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), room, full.data(), nullptr));
    return full;
}

// The file at path as Open reads it and the status bar shows it.
FileToOpen ToOpen(const std::wstring& path) {
    const std::wstring full = FullPath(path);
    return {std::filesystem::path(full), Utf8(full)};
}

}  // namespace

// ---- What the document asks and tells ----------------------------------

Reply TForm1::Ask(Question question) {
    return ReplyOf(platform_.AskQuestion(form_, Wide(QuestionText(question)), Wide(QuestionCaption(question)),
                                         ButtonsOf(question)));
}

void TForm1::Tell(const Notice& notice) {
    // Over the editor while it is open: a refused field leaves it open.
    HWND owner = form2_.Handle() && IsWindowVisible(form2_.Handle()) ? form2_.Handle() : form_;
    platform_.ShowMessage(owner, Wide(NoticeText(notice)));
}

void TForm1::SetBusy(bool busy) {
    // Around the commands whose work grows with the file.
    if (busy && busy_++ == 0) SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (!busy && --busy_ == 0) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

// ---- What the commands show ---------------------------------------------

void TForm1::ShowException(const std::string& text) {
    platform_.ShowException(form_, Wide(text));
}

void TForm1::ShowPath() {
    SendMessageW(StatusBar1, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(document_.Path()).c_str()));
}

void TForm1::ShowStatusInfo(const std::string& notes) {
    const std::wstring text = Wide(notes);
    if (text == infoText_) return;
    infoText_ = text;
    // Only the status bar: placing the list again has Wine's list draw all
    // its rows again, and the notes change with every selected row.
    RECT client{};
    GetClientRect(form_, &client);
    SplitStatusBar(client.right);
    SendMessageW(StatusBar1, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(infoText_.c_str()));
}

int TForm1::ListWidth() const {
    RECT rect{};
    GetWindowRect(ListView1, &rect);
    return scale_.To96(rect.right - rect.left);
}

void TForm1::ApplyColumnWidths() {
    const int n = document_.Table().ColumnsCount();
    const std::vector<int>& widths96 = Widths();
    for (int i = 0; i < static_cast<int>(widths96.size()) && i < n; ++i)
        list_.SetColumnWidth(i, scale_(widths96[static_cast<std::size_t>(i)]));
}

void TForm1::ShowHit(int row) {
    // At the top first, then down to the hit.
    list_.ScrollToTop();
    list_.ScrollBy(HitScrollOffset(document_.Rows().ListRow(row), list_.RowHeight()));
    document_.Select(row);
    SetFocus(ListView1);
}

void TForm1::ScrollToSelected() {
    list_.EnsureVisible(document_.SelectedListRow());
}

void TForm1::ScrollToBottom() {
    list_.ScrollToBottom();
}

bool TForm1::ShowEditor(int row) {
    form2_.EditPending = 1;
    form2_.FillFromRow(row);
    form2_.MoveToCursor(platform_.CursorPos());
    form2_.ShowModal();
    return form2_.EditPending == 0;
}

// ---- File commands ------------------------------------------------------

bool TForm1::OpenFile(const std::wstring& path) {
    return Read(ToOpen(path));
}

std::wstring TForm1::OpenFolder() const {
    if (document_.Path().empty()) return {};
    return std::filesystem::path(Wide(document_.Path())).parent_path().wstring();
}

void TForm1::BitBtn1Click() {  // Open
    OpenChosen([this]() -> std::optional<FileToOpen> {
        const auto path = platform_.OpenFileName(form_, OpenFolder());
        return path ? std::optional(ToOpen(*path)) : std::nullopt;
    });
}

void TForm1::FileDropped(const std::wstring& path) {
    OpenDropped(ToOpen(path));
}

void TForm1::FormClose(CloseAction& action) {  // the window is closing
    action = MayClose() ? CloseAction::Free : CloseAction::None;
}

bool TForm1::OnClose() {
    CloseAction action = CloseAction::Free;
    FormClose(action);
    return action == CloseAction::Free;
}

// ---- Main window --------------------------------------------------------

void TForm1::BitBtn5Click() {  // About
    Command([this] { platform_.ShowMessage(form_, Wide(AboutText(QEV_VERSION))); });
}

void TForm1::Hideexpired1Click() {  // Hide expired
    SetHideExpired(!document_.HideExpired());
}

// ---- Search ---------------------------------------------------------------

void TForm1::BitBtn3Click() {  // Find
    Find(CellBytes(WindowText(Edit2)));
}

}  // namespace qev
