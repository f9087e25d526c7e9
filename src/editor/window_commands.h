// The main window's commands as every front end runs them. Each front end's
// TForm1 derives from WindowCommands: the handlers below that read no widget
// are the same in every front end and live here; the window's own handlers
// (those that read a widget or show a dialog of the platform) call in here
// too. Each drives the document and has the window show the outcome through
// the pure virtual functions, which TForm1 implements with its widgets. An
// error that escapes a command ends that command only and shows in the
// exception box. It also keeps the widths of the list's columns.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ban_time.h"
#include "column_widths.h"
#include "editor_document.h"
#include "editor_host.h"

namespace qev {

// The file an Open reads: its full path, and that path as the status bar
// shows it (UTF-8).
struct FileToOpen {
    std::filesystem::path path;
    std::string shown;
};

// The status bar's notes: the last command's result, what the file holds
// that the table does not, under Hide expired the hidden rows, and the
// selected row's end and time left (the time cells' tooltip, which the list
// of the Win32 window under Wine does not show).
std::string StatusNotes(const EditorDocument& document);

// How far to scroll a list, from its top, to show a hit at list row
// `listRow` in rows rowHeight high.
int HitScrollOffset(int listRow, int rowHeight);

class WindowCommands {
public:
    // host: the window, which answers the document's questions.
    explicit WindowCommands(EditorHost& host);
    virtual ~WindowCommands();
    WindowCommands(const WindowCommands&) = delete;
    WindowCommands& operator=(const WindowCommands&) = delete;

    // The current time for Delete old and for judging which bans have ended.
    std::function<BanTime()> Now;

    EditorDocument& Document() { return document_; }
    const EditorDocument& Document() const { return document_; }

    void BitBtn2Click();       // Save
    void BitBtn4Click();       // Next
    void ListView1DblClick();  // double-click on the list: Edit
    void ListView1Resize();    // the list resized: the columns not widened by hand follow it
    void N1Click();            // Edit
    void N2Click();            // Delete
    void N3Click();            // Add new
    void Deleteold1Click();
    void Undo1Click();
    void Redo1Click();
    // Moves the judging time to Now(): colours, tooltips and hidden rows.
    void JudgingTimerTimer();

protected:
    // Runs command; an error that escapes it shows in the exception box.
    // True when it ran through.
    bool Guarded(const std::function<void()>& command);
    // Guarded, for a command of the user: it also ends the note of the last
    // command's result, and the status bar follows what it changed.
    bool Command(const std::function<void()>& command);

    // Reads the file as Open does after its file dialog; a file that cannot
    // be read is told and changes nothing.
    bool Read(const FileToOpen& file);
    // Open: the save question, then the file choose gives (nothing: the
    // user cancelled).
    void OpenChosen(const std::function<std::optional<FileToOpen>()>& choose);
    // Open for a file dropped on the window: the save question, then the file.
    void OpenDropped(const FileToOpen& file);
    // Read, for the file named on the command line, with errors shown.
    void OpenGiven(const FileToOpen& file);
    // The window is closing: whether it may (the save question answered,
    // and no error meanwhile).
    bool MayClose();
    // Find; pattern: the search box's text as cell bytes (see
    // EditorDocument::Find).
    void Find(const std::optional<std::string>& pattern);
    void SetHideExpired(bool hide);
    void ColumnResizedByHand(int column, int width);
    const std::vector<int>& Widths() const { return widths_.Widths(); }
    // The status bar's notes, to what the document is now.
    void UpdateStatusInfo();

    // ---- What the window shows (UTF-8 texts).
    // An error ended a command: the exception box with its text (empty for
    // an error that has none).
    virtual void ShowException(const std::string& text) = 0;
    // The document's path in the status bar, after an Open.
    virtual void ShowPath() = 0;
    // The status bar's notes beside the path, after every command.
    virtual void ShowStatusInfo(const std::string& notes) = 0;
    // The list's width, in the unit of the column widths.
    virtual int ListWidth() const = 0;
    // The list's columns to the widths of Widths().
    virtual void ApplyColumnWidths() = 0;
    // A hit of Find or Next in table row `row`: scrolled to, selected, the
    // list focused.
    virtual void ShowHit(int row) = 0;
    // The list scrolled to the selected row (after an undo or redo), or to
    // its last row (after Add new).
    virtual void ScrollToSelected() = 0;
    virtual void ScrollToBottom() = 0;
    // The editor dialog on table row `row`, modal: true when it closed with
    // OK, false after Cancel or should it not show.
    virtual bool ShowEditor(int row) = 0;

    EditorDocument document_;  // after Now, which its clock reads

private:
    class SelectionWatch;
    bool EditRow(int row);

    ColumnWidths widths_;
    std::unique_ptr<SelectionWatch> selectionWatch_;  // after the document it watches
};

}  // namespace qev
