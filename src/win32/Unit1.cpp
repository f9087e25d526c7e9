// The main window's making, layout and window procedure; its commands are in
// Unit1_commands.cpp.
#include "Unit1.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include "cell_text.h"
#include "platform.h"
#include "resource_ids.h"
#include "window_layout.h"

namespace qev {
namespace {

const wchar_t kFormClass[] = L"TForm1";
const wchar_t kPanelClass[] = L"TPanel";
// Message numbers from WM_APP up are left to applications, so this one cannot collide with a
// system or common-control message. OpenGivenFile posts it and Dispatch answers it.
constexpr UINT kOpenGivenFile = WM_APP + 1;
constexpr UINT_PTR kJudgingTimer = 1;
// The judging time moves on at least once a minute.
constexpr UINT kJudgingIntervalMs = 30 * 1000;
using look::kClientHeight;
using look::kClientWidth;
using look::kPanelHeight;

// The window's id of each command.
int CommandId(look::Command command) {
    // Buttons, menu items and accelerator keys all carry these ids, so OnCommand needs one case
    // per command however it was given. A new command needs an entry here and a case there.
    switch (command) {
        case look::Command::Open: return IDC_BITBTN1;
        case look::Command::Save: return IDC_BITBTN2;
        case look::Command::FocusSearch: return IDM_FOCUS_SEARCH;
        case look::Command::Find: return IDC_BITBTN3;
        case look::Command::Next: return IDC_BITBTN4;
        case look::Command::About: return IDC_BITBTN5;
        case look::Command::Edit: return IDM_N1;
        case look::Command::Delete: return IDM_N2;
        case look::Command::AddNew: return IDM_N3;
        case look::Command::DeleteOld: return IDM_DELETEOLD1;
        case look::Command::Undo: return IDM_UNDO1;
        case look::Command::Redo: return IDM_REDO1;
        case look::Command::HideExpired: return IDM_HIDEEXPIRED1;
    }
    return 0;
}

// A letter key's virtual-key code equals its capital ASCII letter; the other keys need their VK_
// constants. MenuKeyText relies on this when it prints the code as a character.
WORD VirtualKey(look::Key key) {
    switch (key) {
        case look::Key::O: return 'O';
        case look::Key::S: return 'S';
        case look::Key::F: return 'F';
        case look::Key::Z: return 'Z';
        case look::Key::Y: return 'Y';
        case look::Key::F2: return VK_F2;
        case look::Key::F3: return VK_F3;
        case look::Key::Insert: return VK_INSERT;
        case look::Key::Return: return VK_RETURN;
        case look::Key::Delete: return VK_DELETE;
    }
    return 0;
}

// The keys of one scope as an accelerator table. The search box's table
// also takes the window's undo and redo keys for the box's own text.
HACCEL KeysOf(look::KeyScope scope) {
    std::vector<ACCEL> keys;
    for (const look::Shortcut& shortcut : look::kShortcuts) {
        // A Window shortcut that TextBoxKey accepts also enters the search box's table, under a
        // text id instead of the row command's. TranslateKeys tries the focused control's table
        // first, so with the focus in the box such a key changes the box's text and leaves the
        // rows alone.
        const bool textKey = scope == look::KeyScope::SearchBox && look::TextBoxKey(shortcut);
        if (shortcut.scope != scope && !textKey) continue;
        const int id = !textKey                                  ? CommandId(shortcut.command)
                       : shortcut.command == look::Command::Undo ? IDM_TEXT_UNDO
                                                                 : IDM_TEXT_REDO;
        // FVIRTKEY makes the entry's key a virtual-key code; without it the number would be taken
        // as a character code, and keys such as F3 or Insert could not be named.
        const BYTE flags = static_cast<BYTE>(FVIRTKEY | (shortcut.ctrl ? FCONTROL : 0) | (shortcut.shift ? FSHIFT : 0));
        keys.push_back(ACCEL{flags, VirtualKey(shortcut.key), static_cast<WORD>(id)});
    }
    // The system copies the entries, so the vector may go. The caller owns the handle; the
    // destructor frees all three tables.
    return CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

// The menu's text of a command's first Ctrl key of the window ("Ctrl+Z").
std::string MenuKeyText(look::Command command) {
    // The tab sets the key text in the menu's right-hand column. The cast suits letters only: a
    // Ctrl+F2 entry would read "Ctrl+q", since VK_F2 is 0x71. With no matching shortcut the result
    // is empty and the item shows its bare caption.
    for (const look::Shortcut& shortcut : look::kShortcuts)
        if (shortcut.command == command && shortcut.scope == look::KeyScope::Window && shortcut.ctrl)
            return std::string("\tCtrl+") + (shortcut.shift ? "Shift+" : "") +
                   static_cast<char>(VirtualKey(shortcut.key));
    return {};
}

// 0 tells AddButton to make the button without an image.
int GlyphId(look::Glyph glyph) {
    switch (glyph) {
        case look::Glyph::Find: return IDB_FIND;
        case look::Glyph::Open: return IDB_OPEN;
        case look::Glyph::Save: return IDB_SAVE;
        case look::Glyph::None: break;
    }
    return 0;
}

// The panel only holds its children: their commands go to the window.
LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    // Controls notify their direct parent, which for the buttons and the search box is the panel.
    // Without this forwarding TForm1::Dispatch would not hear of a click. The window's answer is
    // handed back as the panel's own.
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY: return SendMessageW(GetParent(panel), message, wParam, lParam);
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // BeginPaint also validates the update region; a WM_PAINT handled without it would be
            // sent again and again.
            HDC dc = BeginPaint(panel, &paint);
            RECT rect;
            GetClientRect(panel, &rect);
            DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RECT);
            EndPaint(panel, &paint);
            return 0;
        }
        default: return DefWindowProcW(panel, message, wParam, lParam);
    }
}

// The form's class starts with DefWindowProcW because messages arrive while CreateWindowExW still
// runs, before the window knows its TForm1. Create puts WindowProc in place afterwards.
void RegisterClasses(HINSTANCE instance) {
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = DefWindowProcW;
    form.hInstance = instance;
    form.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_MAINICON));
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A class background may be a system colour's index plus one, cast to a brush; such a value is
    // not an object to delete.
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = kFormClass;
    // A class can be registered once per process, so a second TForm1 finds it and skips this step.
    if (!GetClassInfoExW(instance, kFormClass, &form)) RegisterClassExW(&form);
    WNDCLASSEXW panel = form;
    panel.lpfnWndProc = PanelProc;
    panel.hIcon = nullptr;
    panel.lpszClassName = kPanelClass;
    if (!GetClassInfoExW(instance, kPanelClass, &panel)) RegisterClassExW(&panel);
}

}  // namespace

// Makes no window yet; Create does that. document_ is inherited, so it exists before list_ and
// form2_, which are built on it, and outlives them.
TForm1::TForm1(Platform& platform)
    : WindowCommands(static_cast<EditorHost&>(*this)),
      platform_(platform),
      list_(document_),
      form2_(document_, platform) {}

// Clearing the window's pointer first sends the messages of DestroyWindow to DefWindowProcW, not
// to an object being torn down; the WM_DESTROY case in Dispatch therefore does not run from here.
// After a normal close form_ is already null. Fonts and image lists go after the window, since the
// controls use them without owning them, and the popup menu is freed by hand because it is
// attached to no window.
TForm1::~TForm1() {
    if (form_) {
        SetWindowLongPtrW(form_, GWLP_USERDATA, 0);
        DestroyWindow(form_);
    }
    for (HIMAGELIST glyph : glyphs_) ImageList_Destroy(glyph);
    for (HACCEL keys : {windowKeys_, listKeys_, searchKeys_})
        if (keys) DestroyAcceleratorTable(keys);
    if (font_) DeleteObject(font_);
    for (HFONT font : captionFonts_) DeleteObject(font);
    if (PopupMenu1) DestroyMenu(PopupMenu1);
}

void TForm1::Create() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterClasses(instance);
    const std::wstring title = ApplicationTitle();
    form_ = CreateWindowExW(0, kFormClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                            CW_USEDEFAULT, kClientWidth, kClientHeight, nullptr, nullptr, instance, nullptr);
    // The pointer must be stored before the procedure is switched, so that WindowProc can find its
    // object from its first message on.
    SetWindowLongPtrW(form_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(form_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    // The scale is known only once the window exists on some monitor. Keys, controls and fonts
    // follow, and the unscaled size given at creation is replaced below.
    scale_ = ScaleOf(form_);
    windowKeys_ = KeysOf(look::KeyScope::Window);
    listKeys_ = KeysOf(look::KeyScope::List);
    searchKeys_ = KeysOf(look::KeyScope::SearchBox);
    BuildControls();

    // The client area's size at this DPI, centred on the monitor's work area.
    RECT frame{0, 0, scale_(kClientWidth), scale_(kClientHeight)};
    AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, scale_.dpi);
    // The adjustment moves the rectangle's left and top below zero to make room for the frame, so
    // the outer size is the difference of the edges, not right and bottom alone.
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(form_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    // On a work area from 0 to 1920 a window 800 wide starts at 0 + (1920 - 800) / 2 = 560. Adding
    // area.left and area.top keeps this right beside a taskbar or on a second monitor.
    SetWindowPos(form_, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Called outright because SetWindowPos brings a WM_SIZE only when the size really changes.
    Layout();

    form2_.Create(form_);
    DragAcceptFiles(form_, TRUE);
    SetTimer(form_, kJudgingTimer, kJudgingIntervalMs, nullptr);
    SetFocus(BitBtn1);
}

// ApplyFonts sends the font to every control, so it comes after all of them are made. They are
// made with no size; Layout places them.
void TForm1::BuildControls() {
    ListView1 = list_.Create(form_, IDC_LISTVIEW1);
    list_.onColumnsReset = [this] { ApplyColumnWidths(); };
    list_.onRowsSettled = [this] { UpdateStatusInfo(); };
    BuildPanel();
    StatusBar1 = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, form_,
                                 reinterpret_cast<HMENU>(IDC_STATUSBAR1), GetModuleHandleW(nullptr), nullptr);
    BuildPopupMenu();
    ApplyFonts();
    // Tab order: the panel's Open, Save, search box, Find, Next, About, then the list.
    SetWindowPos(ListView1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm1::BuildPanel() {
    // WS_EX_CONTROLPARENT lets the dialog keys step into the panel's children; without it Tab
    // would pass over the buttons and the search box.
    Panel1 = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                             form_, reinterpret_cast<HMENU>(IDC_PANEL1), GetModuleHandleW(nullptr), nullptr);
    // Made in tab order.
    for (const look::PanelControl& control : look::kPanel) {
        // An entry with a caption is a button; the one without is the search box. The last arm of
        // the choice below takes any id not named before it, so a further button needs an arm of
        // its own.
        if (control.caption) {
            const int id = CommandId(control.command);
            HWND button = AddButton(id, control.caption, GlyphId(control.glyph));
            (id == IDC_BITBTN1   ? BitBtn1
             : id == IDC_BITBTN2 ? BitBtn2
             : id == IDC_BITBTN3 ? BitBtn3
             : id == IDC_BITBTN4 ? BitBtn4
                                 : BitBtn5) = button;
            continue;
        }
        Edit2 =
            CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0,
                            0, 0, Panel1, reinterpret_cast<HMENU>(IDC_EDIT2), GetModuleHandleW(nullptr), nullptr);
        SendMessageW(Edit2, EM_SETLIMITTEXT, look::kEditBoxLimit, 0);
    }
}

HWND TForm1::AddButton(int id, const std::string& caption, int glyph) {
    HWND button = CreateWindowExW(
        0, WC_BUTTONW, Wide(caption).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, Panel1,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (glyph == 0) return button;
    // The glyph left of the caption; its silver background shows the button.
    HIMAGELIST list = ImageList_Create(scale_(17), scale_(15), ILC_COLOR24 | ILC_MASK, 1, 0);
    // Loaded at the list's own image size, as the image list expects; the resource is stretched at
    // higher DPIs.
    auto* bitmap = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(glyph), IMAGE_BITMAP, scale_(17), scale_(15), 0));
    // The image list keeps its own copy, so the bitmap can be deleted at once. Pixels of exactly
    // this colour become transparent.
    ImageList_AddMasked(list, bitmap, RGB(192, 192, 192));
    DeleteObject(bitmap);
    BUTTON_IMAGELIST image{list, {scale_(2), 0, 0, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
    SendMessageW(button, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&image));
    // The button only refers to the image list, so the handle is kept until the destructor frees
    // it.
    glyphs_.push_back(list);
    return button;
}

void TForm1::BuildPopupMenu() {
    PopupMenu1 = CreatePopupMenu();
    for (const look::MenuItem& item : look::kPopupMenu) {
        if (item.separatorBefore) AppendMenuW(PopupMenu1, MF_SEPARATOR, 0, nullptr);
        const auto id = static_cast<UINT>(CommandId(item.command));
        // An item whose command has Ctrl+Z gets its caption followed by a tab and "Ctrl+Z". The
        // menu copies the text, so the temporary string may go.
        AppendMenuW(PopupMenu1, MF_STRING, id, Wide(item.caption + MenuKeyText(item.command)).c_str());
        // The default item, drawn bold, is what a double-click does.
        if (item.defaultItem) SetMenuDefaultItem(PopupMenu1, id, FALSE);
    }
}

void TForm1::ApplyFonts() {
    // The buttons get the plain window font below, which replaces any narrower one, so the
    // captions must be fitted anew even at an unchanged DPI.
    captionsFor_ = 0;  // fitted again at the next layout
    if (font_) DeleteObject(font_);
    font_ = CreateWindowFont(scale_);
    for (HWND control : {ListView1, StatusBar1, Edit2, BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
}

void TForm1::FitCaptions() {
    // A caption that does not fit its button at this DPI gets a narrower,
    // then a smaller font, until it does. The buttons must be at their size.
    for (HFONT font : captionFonts_) DeleteObject(font);
    captionFonts_.clear();
    for (const look::PanelControl& control : look::kPanel) {
        if (!control.caption) continue;
        HWND button = GetDlgItem(Panel1, CommandId(control.command));
        // The room the image takes from the caption, with a small gap; none for a button without
        // an image.
        const int glyph = control.glyph == look::Glyph::None ? 0 : scale_(look::kGlyphWidth + 2);
        // Null means the window's own font will do. A font that is returned belongs to this object
        // and is kept in captionFonts_ for deletion.
        HFONT font = FittingFont(button, scale_, glyph);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : font_), TRUE);
        if (font) captionFonts_.push_back(font);
    }
}

void TForm1::Layout() {
    RECT client;
    GetClientRect(form_, &client);
    // A status bar places and sizes itself on WM_SIZE whatever the parameters, so it is told first
    // and then measured.
    SendMessageW(StatusBar1, WM_SIZE, 0, 0);
    RECT status;
    GetWindowRect(StatusBar1, &status);
    const int statusHeight = status.bottom - status.top, panelHeight = scale_(kPanelHeight);
    const int width = client.right,
              listHeight = std::max(0, static_cast<int>(client.bottom) - statusHeight - panelHeight);
    // The list fills the top, the panel lies under it and the status bar at the bottom. With a
    // client height of 300, a status bar of 20 and a panel of 40 the list gets 240; in a window
    // too low for both it gets 0, not a negative height.
    SetWindowPos(Panel1, nullptr, 0, listHeight, width, panelHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(ListView1, nullptr, 0, 0, width, listHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // The panel's children keep their places when the window grows.
    for (const look::PanelControl& control : look::kPanel)
        PlaceAt(GetDlgItem(Panel1, control.caption ? CommandId(control.command) : IDC_EDIT2), scale_, control.place);
    // Button sizes depend on the DPI alone, so one fitting per DPI is enough. It follows the
    // placing above because the buttons are measured.
    if (captionsFor_ != scale_.dpi) {
        captionsFor_ = scale_.dpi;
        FitCaptions();
    }
    SplitStatusBar(width);
    // Layout also runs when the list's size has not changed; the resize handler is spared then.
    if (listSize_.cx != width || listSize_.cy != listHeight) {
        listSize_ = {width, listHeight};
        ListView1Resize();
    }
}

void TForm1::SplitStatusBar(int width) {
    // The notes at the right, as wide as their text.
    int infoWidth = 0;
    if (!infoText_.empty()) {
        HDC dc = GetDC(StatusBar1);
        // Measured with the font the status bar draws in; a fresh DC would measure with the system
        // font. The old font goes back before the DC is released.
        HGDIOBJ old = SelectObject(dc, font_);
        SIZE size{};
        GetTextExtentPoint32W(dc, infoText_.c_str(), static_cast<int>(infoText_.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(StatusBar1, dc);
        infoWidth = size.cx + scale_(24);
    }
    // Each number is a part's right edge, and -1 runs to the window's end. At 96 DPI, in a width
    // of 800, notes of 150 pixels take 150 + 24 = 174, so the path ends at 626. Without notes the
    // path has the whole width.
    const int parts[2] = {std::max(0, width - infoWidth), -1};
    SendMessageW(StatusBar1, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
}

bool TForm1::TranslateKeys(MSG& msg) {
    // A disabled window has a modal dialog over it, whose keys must not run commands here.
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || !IsWindowEnabled(form_)) return false;
    if (msg.hwnd != form_ && !IsChild(form_, msg.hwnd)) return false;
    const HWND focus = GetFocus();
    // The order settles who gets a key: the focused control's table, then the window's, and the
    // dialog keys last. A key in a table thus wins over its dialog meaning. Accelerators arrive as
    // WM_COMMAND in OnCommand.
    const HACCEL focused = focus == ListView1 ? listKeys_ : focus == Edit2 ? searchKeys_ : nullptr;
    if (focused && TranslateAcceleratorW(form_, focused, &msg)) return true;
    if (TranslateAcceleratorW(form_, windowKeys_, &msg)) return true;
    return IsDialogMessageW(form_, &msg) != FALSE;
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until Create has stored the object and again once the destructor has cleared it.
    auto* self = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->Dispatch(message, wParam, lParam);
}

LRESULT TForm1::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE: Layout(); return 0;
        // Only the id is looked at. The search box's own notifications carry IDC_EDIT2, which
        // OnCommand passes over.
        case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
        case WM_NOTIFY: return OnNotify(*reinterpret_cast<NMHDR*>(lParam));
        case WM_CONTEXTMENU:
            if (reinterpret_cast<HWND>(wParam) != ListView1) break;
            OnContextMenu(lParam);
            return 0;
        case WM_INITMENUPOPUP:
            // The states are read from the document each time a menu opens, so commands need not
            // keep the menu up to date.
            EnableMenuItem(PopupMenu1, IDM_UNDO1, document_.CanUndo() ? MF_ENABLED : MF_GRAYED);
            EnableMenuItem(PopupMenu1, IDM_REDO1, document_.CanRedo() ? MF_ENABLED : MF_GRAYED);
            CheckMenuItem(PopupMenu1, IDM_HIDEEXPIRED1, document_.HideExpired() ? MF_CHECKED : MF_UNCHECKED);
            return 0;
        case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
        case WM_TIMER:
            if (wParam == kJudgingTimer) JudgingTimerTimer();
            return 0;
        case WM_SETCURSOR:
            // During long work each mouse move would otherwise bring the class's arrow back; TRUE
            // ends the cursor handling here.
            if (busy_ == 0) break;
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        case WM_GETMINMAXINFO: {
            // No narrower than the panel's buttons; tall enough for a few rows.
            RECT least{0, 0, scale_(kClientWidth),
                       scale_(kPanelHeight + look::kStatusHeight + look::kLeastListRows * 14)};
            // The limit applies to the outer window, so the frame is added to the client size, as
            // in Create.
            AdjustWindowRectExForDpi(&least, WS_OVERLAPPEDWINDOW, FALSE, 0, scale_.dpi);
            auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
            limits.ptMinTrackSize = {least.right - least.left, least.bottom - least.top};
            return 0;
        }
        case WM_DPICHANGED: OnDpiChanged(HIWORD(wParam), *reinterpret_cast<RECT*>(lParam)); return 0;
        case kOpenGivenFile: Guarded([this] { OpenFile(givenFile_); }); return 0;
        case WM_CLOSE:
            // Returning without DestroyWindow keeps the window open, since the default handling,
            // which would destroy it, is not reached.
            if (OnClose()) DestroyWindow(form_);
            return 0;
        case WM_DESTROY:
            KillTimer(form_, kJudgingTimer);
            if (quitOnDestroy) PostQuitMessage(0);
            // Tells the destructor that the window is already gone.
            form_ = nullptr;
            return 0;
        default: break;
    }
    return DefWindowProcW(form_, message, wParam, lParam);
}

void TForm1::OnDpiChanged(UINT dpi, const RECT& suggested) {
    // The scale changes first because everything below reads it. The fonts precede the resize,
    // whose WM_SIZE may already run Layout and fit the captions. Column widths are kept in 96-DPI
    // pixels and applied last: 100 becomes 150 at 144 DPI.
    scale_ = DpiScale{dpi};
    ApplyFonts();
    SetWindowPos(form_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    ApplyColumnWidths();
}

void TForm1::OnCommand(int id) {
    switch (id) {
        case IDC_BITBTN1: BitBtn1Click(); break;
        case IDC_BITBTN2: BitBtn2Click(); break;
        case IDC_BITBTN3: BitBtn3Click(); break;
        case IDC_BITBTN4: BitBtn4Click(); break;
        case IDC_BITBTN5: BitBtn5Click(); break;
        case IDM_N1: N1Click(); break;
        case IDM_N2: N2Click(); break;
        case IDM_N3: N3Click(); break;
        case IDM_DELETEOLD1: Deleteold1Click(); break;
        case IDM_UNDO1: Undo1Click(); break;
        case IDM_REDO1: Redo1Click(); break;
        case IDM_HIDEEXPIRED1: Hideexpired1Click(); break;
        case IDM_FOCUS_SEARCH:
            SetFocus(Edit2);
            // From 0 to -1 selects the whole text, so typing replaces the last search.
            Edit_SetSel(Edit2, 0, -1);
            break;
        case IDM_TEXT_UNDO: searchUndo_.Undo(Edit2); break;
        case IDM_TEXT_REDO: searchUndo_.Redo(Edit2); break;
        default: break;
    }
}

LRESULT TForm1::OnNotify(NMHDR& header) {
    // The list passes on its header's notes: a column the user widened by
    // hand keeps that width until the next Open.
    if (header.hwndFrom == ListView_GetHeader(ListView1) && header.code == HDN_ENDTRACKW) {
        const auto& track = reinterpret_cast<NMHEADERW&>(header);
        // The header may send no item, or one without a width. The width is stored for 96 DPI: 150
        // pixels at 144 DPI count as 100.
        if (track.pitem && (track.pitem->mask & HDI_WIDTH))
            ColumnResizedByHand(track.iItem, scale_.To96(track.pitem->cxy));
        return 0;
    }
    if (header.hwndFrom != ListView1) return 0;
    if (header.code == NM_DBLCLK) {
        ListView1DblClick();
        return 0;
    }
    // Some list notifications expect an answer, so list_ can set the value that goes back to the
    // control; it stays 0 otherwise.
    LRESULT result = 0;
    list_.OnNotify(header, result);
    return result;
}

void TForm1::OnContextMenu(LPARAM at) {
    // These macros keep the sign: positions on a monitor left of or above the main one are
    // negative, and the keyboard's -1, -1 would read as 65535 through LOWORD.
    POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (point.x == -1 && point.y == -1) {
        // From the keyboard: at the selected row, or the list's corner.
        RECT row{};
        const int selected = document_.SelectedListRow();
        // With no selected row, or no rectangle for it, the empty rectangle puts the menu at the
        // list's top left corner.
        if (selected < 0 || !ListView_GetItemRect(ListView1, selected, &row, LVIR_LABEL)) row = RECT{};
        point = {row.left, row.bottom};
        ClientToScreen(ListView1, &point);
    }
    // The chosen item comes back as WM_COMMAND to form_, the same way as a button's click.
    TrackPopupMenuEx(PopupMenu1, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, form_, nullptr);
}

void TForm1::OnDropFiles(HDROP drop) {
    // One file, nothing else.
    std::wstring path;
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
        // The first call gives the length without the closing null, so one more is reserved; the
        // second returns the count copied and trims it again. "C:\bans.txt" has 11 characters:
        // room for 12, then back to 11.
        path.resize(DragQueryFileW(drop, 0, nullptr, 0) + 1);
        path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
    }
    DragFinish(drop);
    // The path stays empty for several files, which are ignored. The drop handle is released
    // before the command starts, as the path is a copy by then.
    if (!path.empty()) FileDropped(path);
}

void TForm1::OpenGivenFile(const std::wstring& path) {
    // Once the window shows and its loop runs.
    givenFile_ = path;
    // Posted, not sent, so the call returns at once; the path waits in givenFile_ until the
    // message is handled.
    PostMessageW(form_, kOpenGivenFile, 0, 0);
}

}  // namespace qev
