/*
 * Runs the real main window inside a test, driving it with window messages and reading its state
 * back from the controls. SetUp builds the window on the scripted platform, and a file is opened
 * by queuing its path for the scripted dialog and clicking the button. Helpers that act on the
 * window finish with Pump, so that posted messages are handled before the test checks anything. A
 * modal editor blocks the call that opens it, so its answer is stored beforehand in two file-wide
 * variables and run by a timer; they hold one answer at a time.
 */
#include "window_fixture.h"

#include <algorithm>

#include "cell_text.h"
#include "resource_ids.h"

namespace qev::test {
namespace {

// The list's control id, which the hand-made WM_NOTIFY messages in Muted and Tip carry as their
// sender.
constexpr UINT_PTR kListId = IDC_LISTVIEW1;

// The answer the next editor dialog gets, run from a thread timer inside the
// dialog's own message loop.
std::function<void(TForm2&)> editorAnswer;
// Points into the form, which owns the editor; it is used only while editorAnswer is set.
TForm2* answeredEditor = nullptr;

// Returns without stopping the timer while the dialog is not visible, so a later tick tries again.
void CALLBACK AnswerEditor(HWND, UINT, UINT_PTR timer, DWORD) {
    // Until the dialog shows.
    if (!editorAnswer || !answeredEditor || !IsWindowVisible(answeredEditor->Handle())) return;
    // The timer stops before the answer runs, since an answer may pump messages itself, as
    // SelectRow does, and would let it tick again.
    KillTimer(nullptr, timer);
    // Moved out and cleared first, so an answer runs once and may itself set up the next one.
    auto answer = std::move(editorAnswer);
    editorAnswer = nullptr;
    answer(*answeredEditor);
}

}  // namespace

std::filesystem::path ExampleFile(const std::string& name) {
    return std::filesystem::path(QEV_EXAMPLES_DIR) / name;
}

void WindowTest::SetUp() {
    form_ = std::make_unique<TForm1>(platform_);
    // Set before Create and reads now_ at each call, so a test can move the time while the window
    // is open.
    form_->Now = [this] { return now_; };
    form_->Create();
    ShowWindow(form_->Handle(), SW_SHOWNOACTIVATE);
    Pump();
}

void WindowTest::TearDown() {
    // Whatever the test left unsaved goes without a question.
    form_.reset();
    // Cleared before the last Pump, so a timer still ticking finds no answer and does not touch
    // the destroyed editor.
    editorAnswer = nullptr;
    Pump();
}

void WindowTest::Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The form sees its keys before normal dispatch. The null check matters in TearDown, which
        // pumps after the form is gone.
        if (form_ && form_->Handle() && form_->TranslateKeys(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::filesystem::path WindowTest::OpenExample(const std::string& name) {
    const auto path = dir_ / name;
    // Overwriting lets one test open the same example twice.
    std::filesystem::copy_file(ExampleFile(name), path, std::filesystem::copy_options::overwrite_existing);
    OpenPath(path);
    return path;
}

void WindowTest::OpenPath(const std::filesystem::path& path) {
    // The path must be queued before the click, which asks the scripted dialog for it at once.
    platform_.files.push_back(path.wstring());
    Click(form_->BitBtn1);
}

int WindowTest::ItemCount() const {
    return ListView_GetItemCount(form_->ListView1);
}

int WindowTest::ColumnCount() const {
    return Header_GetItemCount(ListView_GetHeader(form_->ListView1));
}

std::string WindowTest::ColumnCaption(int column) const {
    wchar_t text[256] = {};
    LVCOLUMNW info{};
    info.mask = LVCF_TEXT;
    info.pszText = text;
    info.cchTextMax = 256;
    ListView_GetColumn(form_->ListView1, column, &info);
    return Utf8(text);
}

int WindowTest::ColumnWidth(int column) const {
    return ListView_GetColumnWidth(form_->ListView1, column);
}

std::string WindowTest::CellText(int row, int column) const {
    std::wstring text(4096, L'\0');
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    // The row travels in wParam and the struct names only the column. The reply is the text's
    // length, to which the buffer is cut.
    const auto n = SendMessageW(form_->ListView1, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                reinterpret_cast<LPARAM>(&item));
    text.resize(static_cast<std::size_t>(n));
    return Utf8(text);
}

std::vector<std::string> WindowTest::RowTexts(int row) const {
    std::vector<std::string> texts;
    for (int c = 0; c < ColumnCount(); ++c) texts.push_back(CellText(row, c));
    return texts;
}

// Gives -1 when no row is selected.
int WindowTest::SelectedRow() const {
    return ListView_GetNextItem(form_->ListView1, -1, LVNI_SELECTED);
}

// Sends the form the notification the list sends before painting a row, and judges by the reply
// and the colour set. Starting from CLR_DEFAULT, a row the form leaves alone does not count as
// muted.
bool WindowTest::Muted(int row) const {
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdr = {form_->ListView1, kListId, static_cast<UINT>(NM_CUSTOMDRAW)};
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
    draw.clrText = CLR_DEFAULT;
    const LRESULT result = SendMessageW(form_->Handle(), WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&draw));
    return result == CDRF_NEWFONT && draw.clrText == GetSysColor(COLOR_GRAYTEXT);
}

std::string WindowTest::Tip(int row, int column) const {
    // Starts empty, so a form that writes no tip gives an empty string.
    wchar_t text[INFOTIPSIZE] = {};
    NMLVGETINFOTIPW tip{};
    tip.hdr = {form_->ListView1, kListId, static_cast<UINT>(LVN_GETINFOTIPW)};
    tip.pszText = text;
    tip.cchTextMax = INFOTIPSIZE;
    tip.iItem = row;
    tip.iSubItem = column;
    SendMessageW(form_->Handle(), WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&tip));
    return Utf8(text);
}

std::string WindowTest::StatusText(int part) const {
    // The low word holds the length; the high word tells how the part is drawn.
    const auto length = LOWORD(SendMessageW(form_->StatusBar1, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(form_->StatusBar1, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return Utf8(text);
}

std::string WindowTest::WindowText(HWND window) const {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Utf8(text);
}

void WindowTest::SelectRow(int row) {
    // Index -1 addresses all rows, so the old selection is gone before the new row is set.
    ListView_SetItemState(form_->ListView1, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(form_->ListView1, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump();
}

void WindowTest::Command(int id) {
    SendMessageW(form_->Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    Pump();
}

void WindowTest::Click(HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
    Pump();
}

void WindowTest::PressKey(HWND control, UINT key, bool ctrl, bool shift) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE before[2] = {keys[VK_CONTROL], keys[VK_SHIFT]};
    // 0x80 is the bit that marks a key as down in the thread's key table, where key state is
    // looked up while the message is handled.
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    SetFocus(control);
    MSG msg{control, WM_KEYDOWN, key, 1, static_cast<DWORD>(GetMessageTime()), {}};
    // Takes the same path as Pump. If the key opens the editor, this does not return until the
    // dialog closes.
    if (!form_->TranslateKeys(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    keys[VK_CONTROL] = before[0];
    keys[VK_SHIFT] = before[1];
    SetKeyboardState(keys);
    Pump();
}

void WindowTest::WhenEditorOpens(std::function<void(TForm2&)> answer) {
    editorAnswer = std::move(answer);
    answeredEditor = &form_->Form2();
    // Without a window the timer belongs to the thread, so the dialog's own loop delivers its
    // ticks.
    SetTimer(nullptr, 0, 1, AnswerEditor);
}

void WindowTest::TypeAndOk(TForm2& editor, const std::vector<std::pair<int, std::wstring>>& boxes) {
    for (const auto& [k, text] : boxes) SetWindowTextW(editor.Edit[static_cast<std::size_t>(k)], text.c_str());
    SendMessageW(editor.BitBtn1, BM_CLICK, 0, 0);
}

}  // namespace qev::test
