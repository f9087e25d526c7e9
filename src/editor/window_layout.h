// How both editor windows look and answer, written down once: the captions,
// the places of the controls in pixels at 96 DPI (a front end scales them
// for its screen), the popup menu and the keys. Each front end builds its
// widgets from these tables and maps the commands to its handlers.
#pragma once

#include <array>

#include "editor_document.h"
#include "editor_texts.h"

namespace qev::look {

// A control's place in its parent, in pixels at 96 DPI.
struct PixelRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// Every command a control, a menu item or a key gives.
enum class Command {
    Open,
    Save,
    FocusSearch,
    Find,
    Next,
    About,
    Edit,
    Delete,
    AddNew,
    DeleteOld,
    Undo,
    Redo,
    HideExpired
};

// ---- The main window.
inline constexpr int kClientWidth = 688, kClientHeight = 490;  // the client area
inline constexpr int kPanelHeight = 39;                        // the bottom panel
inline constexpr int kStatusHeight = 19;                       // the status bar, at least
inline constexpr int kLeastListRows = 8;                       // the window is never lower

enum class Glyph { None, Find, Open, Save };
// The bottom panel's controls in tab order: the search box (no caption, no
// command of its own) and the five buttons.
struct PanelControl {
    const char* name;
    const char* caption;  // UTF-8; nullptr for the search box
    PixelRect place;
    Command command;
    Glyph glyph;
};
inline constexpr std::array<PanelControl, 6> kPanel = {{
    {"BitBtn1", "Загрузить/Open", {341, 8, 116, 25}, Command::Open, Glyph::Open},
    {"BitBtn2", "Сохранить\\Save", {458, 8, 117, 25}, Command::Save, Glyph::Save},
    {"Edit2", nullptr, {2, 8, 161, 21}, Command::Find, Glyph::None},
    {"BitBtn3", "Найти/Find", {164, 8, 87, 25}, Command::Find, Glyph::Find},
    {"BitBtn4", "Далее/Next", {251, 8, 88, 25}, Command::Next, Glyph::None},
    {"BitBtn5", "О программе/About", {576, 8, 111, 25}, Command::About, Glyph::None},
}};
// A button's glyph: its size, and the gap between it and the caption.
inline constexpr int kGlyphWidth = 17, kGlyphHeight = 15, kGlyphGap = 4;

// The list's popup menu, in order. The first four are the list's; the rest,
// after a separator, are the window's too (their keys work with the menu
// closed).
struct MenuItem {
    const char* name;
    const char* caption;  // UTF-8
    Command command;
    bool separatorBefore = false;
    bool defaultItem = false;  // drawn bold: what a double-click does
    bool checkable = false;
};
inline constexpr std::array<MenuItem, 7> kPopupMenu = {{
    {"N1", "Редактировать/Edit", Command::Edit, false, true},
    {"N2", "Удалить/Delete", Command::Delete},
    {"N3", "Добавить новый/Add new", Command::AddNew},
    {"Deleteold1", "Удалить истёкшие/Delete old", Command::DeleteOld},
    {"Undo1", "Отменить/Undo", Command::Undo, true},
    {"Redo1", "Повторить/Redo", Command::Redo},
    {"Hideexpired1", "Скрыть истёкшие/Hide expired", Command::HideExpired, false, false, true},
}};

// The keys. A key of the list or of the search box acts only while that
// control has the focus; a key of the window acts anywhere in it, but for
// Undo and Redo in a text box, which act on the box's own text.
enum class KeyScope { Window, List, SearchBox };
enum class Key { O, S, F, Z, Y, F2, F3, Insert, Return, Delete };
struct Shortcut {
    Key key;
    bool ctrl = false, shift = false;
    KeyScope scope;
    Command command;
};
inline constexpr std::array<Shortcut, 12> kShortcuts = {{
    {Key::O, true, false, KeyScope::Window, Command::Open},
    {Key::S, true, false, KeyScope::Window, Command::Save},
    {Key::F, true, false, KeyScope::Window, Command::FocusSearch},
    {Key::F3, false, false, KeyScope::Window, Command::Next},
    {Key::Insert, false, false, KeyScope::Window, Command::AddNew},
    {Key::Z, true, false, KeyScope::Window, Command::Undo},
    {Key::Y, true, false, KeyScope::Window, Command::Redo},
    {Key::Z, true, true, KeyScope::Window, Command::Redo},
    {Key::Return, false, false, KeyScope::List, Command::Edit},
    {Key::F2, false, false, KeyScope::List, Command::Edit},
    {Key::Delete, false, false, KeyScope::List, Command::Delete},
    {Key::Return, false, false, KeyScope::SearchBox, Command::Find},
}};
// Whether a key is one a text box takes for its own text (undo and redo of
// the typing) while it has the focus.
bool TextBoxKey(const Shortcut& shortcut);

// ---- The editor dialog.
inline constexpr int kDialogWidth = 231, kDialogHeight = 319;  // the client area
// Label k (0 .. 6) names the column of box k; box k is 16 pixels below it.
inline constexpr PixelRect DialogLabel(int k) {
    return {16, 40 * k, 200, 13};
}
inline constexpr PixelRect DialogEdit(int k) {
    return {12, 16 + 40 * k, 200, 21};
}
static_assert(kEditBoxes == 7);
struct DialogButton {
    const char* name;
    const char* caption;  // UTF-8
    PixelRect place;
};
// In tab order, before the boxes; OK answers Enter, Cancel Esc.
inline constexpr DialogButton kDialogOk = {"BitBtn1", "OK", {8, 288, 105, 25}};
inline constexpr DialogButton kDialogCancel = {"BitBtn2", kCancelCaption, {120, 288, 105, 25}};

// The most characters an edit box takes: a cell has no limit of its own
// below the table's (a row's text up to 4 GiB), so the boxes go as far as an
// edit box can count.
inline constexpr int kEditBoxLimit = 0x7FFFFFFE;

}  // namespace qev::look
