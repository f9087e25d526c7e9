#include "Unit2.h"

#include <algorithm>
#include <string>

#include "cell_text.h"
#include "dpi_scale.h"
#include "editor_dialog.h"
#include "editor_document.h"
#include "editor_texts.h"
#include "platform.h"
#include "resource_ids.h"
#include "window_layout.h"

namespace qev {

TForm2::TForm2(EditorDocument& document, Platform& platform) : document_(document), platform_(platform) {}

TForm2::~TForm2() {
    if (dialog_) DestroyWindow(dialog_);
    if (font_) DeleteObject(font_);
}

void TForm2::Create(HWND owner) {
    owner_ = owner;
    // The returned handle isn't needed here: InitDialog stores it in dialog_ during WM_INITDIALOG,
    // before this call returns.
    CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_FORM2), owner, DialogProc,
                       reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK TForm2::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Stored before InitDialog runs, so messages sent while it lays out the controls already
        // reach Dispatch. Those that arrive earlier find a null pointer and get FALSE, the default
        // handling.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<TForm2*>(lParam)->InitDialog(dialog);
        // FALSE keeps the system from setting the focus; ShowModal does that at each showing.
        return FALSE;
    }
    auto* self = reinterpret_cast<TForm2*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return self ? self->Dispatch(message, wParam, lParam) : FALSE;
}

INT_PTR TForm2::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == EN_SETFOCUS) texts_.Focused(reinterpret_cast<HWND>(lParam));
            if (HIWORD(wParam) == EN_CHANGE) texts_.Changed(reinterpret_cast<HWND>(lParam));
            // Enter comes as the default button (or IDOK): OK; Esc as IDCANCEL: Cancel.
            if (LOWORD(wParam) == IDC_FORM2_BITBTN1 || LOWORD(wParam) == IDOK) BitBtn1Click();
            if (LOWORD(wParam) == IDC_FORM2_BITBTN2 || LOWORD(wParam) == IDCANCEL) BitBtn2Click();
            return TRUE;
        case WM_CLOSE: Close(); return TRUE;  // the close box, Alt+F4: as Cancel
        case WM_SHOWWINDOW:
            if (wParam) FormShow();
            return FALSE;
        case WM_DPICHANGED: Layout(); return TRUE;
        default: return FALSE;
    }
}

void TForm2::InitDialog(HWND dialog) {
    dialog_ = dialog;
    BitBtn1 = GetDlgItem(dialog, IDC_FORM2_BITBTN1);
    BitBtn2 = GetDlgItem(dialog, IDC_FORM2_BITBTN2);
    for (int k = 0; k < kEditBoxes; ++k) {
        Edit[static_cast<std::size_t>(k)] = GetDlgItem(dialog, IDC_FORM2_EDIT1 + k);
        Label[static_cast<std::size_t>(k)] = GetDlgItem(dialog, IDC_FORM2_LABEL1 + k);
    }
    SetWindowTextW(dialog, Wide(kEditorCaption).c_str());
    SetWindowTextW(BitBtn1, Wide(look::kDialogOk.caption).c_str());
    SetWindowTextW(BitBtn2, Wide(look::kDialogCancel.caption).c_str());
    // A cell is never cut: the boxes take as much as a cell holds.
    for (HWND edit : Edit) SendMessageW(edit, EM_SETLIMITTEXT, look::kEditBoxLimit, 0);
    Layout();
}

void TForm2::Layout() {
    const DpiScale scale = ScaleOf(dialog_);
    layoutDpi_ = scale.dpi;
    if (font_) DeleteObject(font_);
    font_ = CreateWindowFont(scale);
    RECT frame{0, 0, scale(look::kDialogWidth), scale(look::kDialogHeight)};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_EXSTYLE));
    AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, scale.dpi);
    SetWindowPos(dialog_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int k = 0; k < kEditBoxes; ++k) {
        PlaceAt(Label[static_cast<std::size_t>(k)], scale, look::DialogLabel(k));
        PlaceAt(Edit[static_cast<std::size_t>(k)], scale, look::DialogEdit(k));
    }
    PlaceAt(BitBtn1, scale, look::kDialogOk.place);
    PlaceAt(BitBtn2, scale, look::kDialogCancel.place);
    EnumChildWindows(
        dialog_,
        [](HWND child, LPARAM font) {
            SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(font_));
}

void TForm2::FillFromRow(int row) {
    const EditorFields fields = EditorFieldsOf(document_.Table(), row);
    for (std::size_t k = 0; k < Edit.size(); ++k) {
        SetWindowTextW(Label[k], CellText(fields.labels[k]).c_str());
        // A box that does not belong to the row shows nothing of another.
        const bool own = static_cast<int>(k) < fields.boxes;
        EnableWindow(Edit[k], own ? TRUE : FALSE);
        texts_.Set(Edit[k], own ? std::string_view(fields.texts[k]) : std::string_view());
    }
}

void TForm2::MoveToCursor(POINT pos) {
    RECT frame{};
    GetWindowRect(dialog_, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    int x = pos.x, y = pos.y;
    if (GetMonitorInfoW(MonitorFromPoint(pos, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& area = monitor.rcWork;
        x = PlacedInside(x, width, area.left, area.right);
        y = PlacedInside(y, height, area.top, area.bottom);
    }
    SetWindowPos(dialog_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A move to another monitor may have changed the DPI. Only then: a box
    // measures its whole text again at each change of its font or size.
    if (ScaleOf(dialog_).dpi != layoutDpi_) Layout();
}

void TForm2::ShowModal() {
    EnableWindow(owner_, FALSE);
    showing_ = true;
    ShowWindow(dialog_, SW_SHOW);
    // The first control in tab order, OK, has the focus.
    SetFocus(GetNextDlgTabItem(dialog_, nullptr, FALSE));
    MSG message;
    while (showing_) {
        // The null window filter takes messages for every window of the thread, so the disabled
        // main window still repaints.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The program is ending: the loop that waits for the end gets it too.
            PostQuitMessage(static_cast<int>(message.wParam));
            Close();
            break;
        }
        if (got < 0) break;
        // Handles Tab, Enter and Esc and dispatches what it takes itself, so such a message must
        // not be dispatched again below.
        if (IsDialogMessageW(dialog_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    EnableWindow(owner_, TRUE);
    SetActiveWindow(owner_);
}

void TForm2::Close() {
    // Ends the loop in ShowModal at its next check; the window is only hidden, ready for the next
    // row.
    showing_ = false;
    ShowWindow(dialog_, SW_HIDE);
}

void TForm2::FormShow() {  // the editor is shown
    EditPending = 1;
}

void TForm2::BitBtn1Click() {  // OK
    const EditorOkOutcome outcome = EditorOk(
        document_, [this](int k) { return texts_.Bytes(Edit[static_cast<std::size_t>(k)]); },
        [this](int k) { return IsWindowEnabled(Edit[static_cast<std::size_t>(k)]) != FALSE; });
    if (outcome.exception) platform_.ShowException(dialog_, Wide(*outcome.exception));
    if (outcome.focusBox >= 0) SetFocus(Edit[static_cast<std::size_t>(outcome.focusBox)]);
    if (outcome.confirmed) EditPending = 0;
    if (outcome.close) Close();
}

void TForm2::BitBtn2Click() {  // Cancel
    Close();
}

}  // namespace qev
