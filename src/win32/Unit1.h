// The main window Form1: the report list of the open ban file, the bottom
// panel with the search box and the command buttons, the status bar with the
// current file path, and the list's popup menu. Every command is one of the
// handlers below; an error that escapes a command ends that command only and
// shows in the exception box.
//
// Beyond the commands of the buttons and the popup menu the window offers:
// undo and redo of the row commands, keys that run the same handlers,
// expired bans drawn muted (and hidden on request), the result of Delete
// old and the hidden rows in the status bar, and opening a file dropped on
// the window. Sizes are the 96-DPI ones, scaled for the monitor's DPI.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Unit2.h"
#include "ban_time.h"
#include "caption_fit.h"
#include "dpi_scale.h"
#include "editor_document.h"
#include "editor_host.h"
#include "report_list.h"
#include "window_commands.h"

namespace qev {

class Platform;

enum class CloseAction { Free, None };

// The handlers that read no widget (Save, Next, Edit, Delete, Add new,
// Delete old, Undo, Redo, the list's double-click and resize, the judging
// timer) are WindowCommands', the same as the Qt window's.
class TForm1 : private EditorHost, public WindowCommands {
public:
    explicit TForm1(Platform& platform);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Makes the window and its controls, hidden, centred on the screen at
    // its size; then the hidden editor dialog.
    void Create();
    HWND Handle() const { return form_; }
    // When the window is destroyed, the message loop ends (the program's
    // window; a test's windows leave it running).
    bool quitOnDestroy = false;

    HWND ListView1 = nullptr;    // report list showing the table
    HWND Panel1 = nullptr;       // bottom panel with the search box and the buttons
    HWND StatusBar1 = nullptr;   // status bar: the current file path, then the notes
    HWND Edit2 = nullptr;        // search box
    HWND BitBtn1 = nullptr;      // Open button
    HWND BitBtn2 = nullptr;      // Save button
    HWND BitBtn3 = nullptr;      // Find button
    HWND BitBtn4 = nullptr;      // Next button
    HWND BitBtn5 = nullptr;      // About button
    HMENU PopupMenu1 = nullptr;  // the list's popup menu: N1 Edit (default), N2 Delete, N3 Add new,
                                 // Deleteold1, then Undo1, Redo1, Hideexpired1

    TForm2& Form2() { return form2_; }
    ReportList& List() { return list_; }

    // The keys of the window and of the focused control, and the dialog
    // keys (Tab): true when msg was taken, else the loop dispatches it.
    bool TranslateKeys(MSG& msg);
    // Reads the file into the table as Open does after its file dialog.
    bool OpenFile(const std::wstring& path);
    // OpenFile for the file named on the command line, once the window
    // runs, with errors shown in the exception box like any command's.
    void OpenGivenFile(const std::wstring& path);

    void BitBtn1Click();  // Open
    void BitBtn3Click();  // Find
    void BitBtn5Click();  // About
    void FormClose(CloseAction& action);
    void Hideexpired1Click();
    // The Open command for a file dropped on the window.
    void FileDropped(const std::wstring& path);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id);
    LRESULT OnNotify(NMHDR& header);
    void OnContextMenu(LPARAM at);
    void OnDropFiles(HDROP drop);
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    bool OnClose();

    // What the document asks and tells.
    Reply Ask(Question question) override;
    void Tell(const Notice& notice) override;
    void SetBusy(bool busy) override;

    // What the commands show.
    void ShowException(const std::string& text) override;
    void ShowPath() override;
    void ShowStatusInfo(const std::string& notes) override;
    int ListWidth() const override;  // in 96-DPI pixels
    void ApplyColumnWidths() override;
    void ShowHit(int row) override;
    void ScrollToSelected() override;
    void ScrollToBottom() override;
    bool ShowEditor(int row) override;

    void BuildControls();
    void BuildPanel();
    void BuildPopupMenu();
    void ApplyFonts();
    void FitCaptions();
    void Layout();
    // The status bar's parts: the path, then the notes as wide as their text.
    void SplitStatusBar(int width);
    HWND AddButton(int id, const std::string& caption, int glyph);
    std::wstring OpenFolder() const;

    Platform& platform_;
    ReportList list_;  // after the document: it leaves the document's observers first
    TForm2 form2_;
    HWND form_ = nullptr;
    DpiScale scale_;
    HFONT font_ = nullptr;
    std::vector<HFONT> captionFonts_;  // of the buttons whose caption needs a narrower font
    UINT captionsFor_ = 0;             // the DPI the captions were fitted for
    TextUndo searchUndo_;
    std::vector<HIMAGELIST> glyphs_;
    HACCEL windowKeys_ = nullptr, listKeys_ = nullptr, searchKeys_ = nullptr;
    SIZE listSize_{};
    std::wstring infoText_;
    std::wstring givenFile_;
    int busy_ = 0;
};

}  // namespace qev
