// The editor dialog Form2: one row of the table, its caption and first six
// sub-items, each in an edit box under the caption of its column. One hidden
// instance, made from the dialog resource at start, serves every edit; the
// main window fills it and shows it modally.
#pragma once

#include <windows.h>

#include <array>

#include "box_texts.h"

namespace qev {

class EditorDocument;
class Platform;

class TForm2 {
public:
    TForm2(EditorDocument& document, Platform& platform);
    ~TForm2();
    TForm2(const TForm2&) = delete;
    TForm2& operator=(const TForm2&) = delete;

    // Makes the hidden dialog, owned by the main window.
    void Create(HWND owner);
    HWND Handle() const { return dialog_; }

    HWND BitBtn1 = nullptr;  // OK button
    HWND BitBtn2 = nullptr;  // Cancel button
    // Edit1 .. Edit7: the row's caption, then sub-items 0 .. 5.
    std::array<HWND, 7> Edit{};
    // Label1 .. Label7: the captions of columns 0 .. 6.
    std::array<HWND, 7> Label{};

    // 1 from the moment the dialog shows until OK; Add new reads it to learn
    // whether the user confirmed.
    int EditPending = 0;

    // Fills the dialog from the table's row: labels from the column
    // captions, edit boxes from the cells; boxes past the row's own
    // sub-items are empty and disabled. A box's text longer than
    // kMostBoxCharacters goes in when the box first takes the focus
    // (box_texts.h).
    void FillFromRow(int row);
    // Puts the top-left corner of the frame at pos, moved as little as
    // needed to lie inside the work area of the monitor under pos.
    void MoveToCursor(POINT pos);
    // Shows the dialog; returns once it has closed, the main window taking
    // no input meanwhile.
    void ShowModal();

    void FormShow();
    void BitBtn1Click();  // OK: writes the edit boxes into the row the editor was opened on
    void BitBtn2Click();  // Cancel

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void InitDialog(HWND dialog);
    // The controls at their 96-DPI pixel places, at the dialog's DPI.
    void Layout();
    void Close();

    EditorDocument& document_;
    Platform& platform_;
    HWND owner_ = nullptr;
    HWND dialog_ = nullptr;
    HFONT font_ = nullptr;
    UINT layoutDpi_ = 0;  // the DPI the controls were last placed at
    BoxTexts texts_;
    bool showing_ = false;
};

}  // namespace qev
