// The main window's commands and its answers to the document.
#include "Unit1.h"

#include <commctrl.h>

#include <filesystem>
#include <vector>

#include "cell_text.h"
#include "column_widths.h"
#include "editor_texts.h"
#include "exception_text.h"
#include "platform.h"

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

std::wstring WindowText(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

bool TForm1::Guarded(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        platform_.ShowException(form_, ExceptionText(e));
    } catch (...) {
        platform_.ShowException(form_, std::wstring());
    }
    return false;
}

bool TForm1::Command(const std::function<void()>& command) {
    if (!document_.LastResult().empty()) {
        document_.CommandStarts();
        UpdateStatusInfo();
    }
    const bool done = Guarded(command);
    UpdateStatusInfo();
    return done;
}

// ---- What the document asks and tells ----------------------------------

Reply TForm1::Ask(Question question) {
    const Answer answer = platform_.AskQuestion(form_, Wide(QuestionText(question)), Wide(QuestionCaption(question)),
                                               ButtonsOf(question));
    switch (answer) {
        case Answer::Yes:
        case Answer::Ok: return Reply::Yes;
        case Answer::No: return Reply::No;
        case Answer::Cancel: return Reply::Cancel;
    }
    return Reply::Cancel;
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

// ---- File commands ------------------------------------------------------

bool TForm1::OpenFile(const std::wstring& path) {
    const std::wstring full = FullPath(path);
    if (!document_.Open(std::filesystem::path(full), Utf8(full))) return false;
    // The widths an Open gives, until the list changes size.
    const int n = document_.Table().ColumnsCount();
    widths96_.assign(static_cast<std::size_t>(n), OpenedColumnWidth(n, ListWidth96()));
    widthByHand_.assign(widths96_.size(), false);
    ApplyColumnWidths();
    ShowPath();
    UpdateStatusInfo();
    return true;
}

std::wstring TForm1::OpenFolder() const {
    if (document_.Path().empty()) return {};
    return std::filesystem::path(Wide(document_.Path())).parent_path().wstring();
}

void TForm1::BitBtn1Click() {  // Open
    Command([this] {
        if (!document_.ChangesSavedOrDropped()) return;
        const auto path = platform_.OpenFileName(form_, OpenFolder());
        if (path) OpenFile(*path);
    });
}

void TForm1::FileDropped(const std::wstring& path) {
    Command([this, &path] {
        if (!document_.ChangesSavedOrDropped()) return;
        OpenFile(path);
    });
}

void TForm1::BitBtn2Click() {  // Save
    Command([this] { document_.Save(); });
}

void TForm1::FormClose(CloseAction& action) {  // the window is closing
    // Until the command has run through, the window stays open.
    action = CloseAction::None;
    Guarded([this, &action] {
        if (document_.ChangesSavedOrDropped()) action = CloseAction::Free;
    });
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

int TForm1::ListWidth96() const {
    RECT rect{};
    GetWindowRect(ListView1, &rect);
    return scale_.To96(rect.right - rect.left);
}

void TForm1::ListView1Resize() {  // the list resized
    Guarded([this] {
        const int n = document_.Table().ColumnsCount();
        if (n == 0) return;
        widths96_.resize(static_cast<std::size_t>(n));
        widthByHand_.resize(widths96_.size(), false);
        for (std::size_t i = 0; i < widths96_.size(); ++i)
            if (!widthByHand_[i]) widths96_[i] = ResizedColumnWidth(n, ListWidth96());
        ApplyColumnWidths();
    });
}

void TForm1::ColumnResizedByHand(int column, int width) {
    if (column < 0 || column >= static_cast<int>(widths96_.size())) return;
    widths96_[static_cast<std::size_t>(column)] = scale_.To96(width);
    widthByHand_[static_cast<std::size_t>(column)] = true;
}

void TForm1::ApplyColumnWidths() {
    const int n = document_.Table().ColumnsCount();
    for (int i = 0; i < static_cast<int>(widths96_.size()) && i < n; ++i)
        list_.SetColumnWidth(i, scale_(widths96_[static_cast<std::size_t>(i)]));
}

void TForm1::ShowPath() {
    SendMessageW(StatusBar1, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(document_.Path()).c_str()));
}

void TForm1::UpdateStatusInfo() {
    std::string notes = document_.LastResult();
    if (!document_.FileNote().empty()) notes += (notes.empty() ? "" : ", ") + document_.FileNote();
    if (document_.HideExpired()) {
        if (!notes.empty()) notes += ", ";
        notes += HiddenNote(document_.Rows().HiddenCount());
    }
    const std::wstring text = Wide(notes);
    if (text == infoText_) return;
    infoText_ = text;
    Layout();
    SendMessageW(StatusBar1, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(infoText_.c_str()));
}

void TForm1::JudgingTimerTimer() {  // the judging timer ticked
    Guarded([this] {
        // Hidden rows follow from the rows whose state changed.
        document_.JudgeNow();
        UpdateStatusInfo();
    });
}

void TForm1::Hideexpired1Click() {  // Hide expired
    Command([this] {
        document_.SetHideExpired(!document_.HideExpired());
        ApplyColumnWidths();
    });
}

// ---- Search ---------------------------------------------------------------

void TForm1::ShowHit(int row) {
    // At the top first, then down so that about three and a half rows show
    // above the hit; the first four rows leave the list at its top.
    list_.ScrollToTop();
    const int h = list_.RowHeight();
    list_.ScrollBy(document_.Rows().ListRow(row) * h - 50 * h / 14);
    document_.Select(row);
    SetFocus(ListView1);
}

void TForm1::BitBtn3Click() {  // Find
    Command([this] {
        const auto result = document_.Find(CellBytes(WindowText(Edit2)));
        if (result.outcome == RowSearch::Outcome::Hit) ShowHit(result.hit.row);
    });
}

void TForm1::BitBtn4Click() {  // Next
    Command([this] {
        const auto result = document_.Next();
        if (result.outcome == RowSearch::Outcome::Hit) ShowHit(result.hit.row);
    });
}

// ---- Row commands -------------------------------------------------------

bool TForm1::EditRow(int row) {
    document_.EditorOpened(row);
    form2_.FillFromRow(row);
    form2_.MoveToCursor(platform_.CursorPos());
    form2_.ShowModal();
    return form2_.EditPending == 0;
}

void TForm1::ListView1DblClick() {  // double-click on the list: Edit
    Command([this] {
        const int row = document_.VisibleSelected();
        if (row >= 0) EditRow(row);
    });
}

void TForm1::N1Click() {  // Edit
    ListView1DblClick();
}

void TForm1::N2Click() {  // Delete
    Command([this] { document_.Delete(); });
}

void TForm1::N3Click() {  // Add new
    Command([this] {
        const int row = document_.AddNew();
        if (row < 0) return;  // no file open
        // Should the editor fail to open, the new row counts as not confirmed.
        form2_.EditPending = 1;
        bool confirmed = false;
        Guarded([this, row, &confirmed] { confirmed = EditRow(row); });
        document_.AddNewClosed(confirmed);
        if (confirmed) list_.ScrollToBottom();
    });
}

void TForm1::Deleteold1Click() {  // Delete old
    Command([this] { document_.DeleteOld(); });
}

void TForm1::Undo1Click() {  // Undo
    Command([this] {
        if (document_.Undo()) ScrollToSelected();
    });
}

void TForm1::Redo1Click() {  // Redo
    Command([this] {
        if (document_.Redo()) ScrollToSelected();
    });
}

void TForm1::ScrollToSelected() {
    list_.EnsureVisible(document_.SelectedListRow());
}

}  // namespace qev
