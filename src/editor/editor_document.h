// The one document every editor window drives: the table of the open file,
// its path and what the file was when last read or saved, the unsaved-changes
// flag, the selection, undo and redo, Hide expired and the judging time, and
// the state of Find and Next. A window's handler is a call in here plus
// showing what came back; the document asks and tells through EditorHost and
// reports table changes in list rows through ListObserver.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ban_table.h"
#include "ban_time.h"
#include "editor_host.h"
#include "file_io.h"
#include "list_observer.h"
#include "row_search.h"
#include "tracked_row.h"
#include "undo_stack.h"
#include "visible_rows.h"

namespace qev {

// The editor dialog's edit boxes: the caption and sub-items 0 .. 5.
inline constexpr int kEditBoxes = 7;
using EditBoxes = std::array<std::string, kEditBoxes>;
// The boxes as the dialog gives them: each box's text as cell bytes, nothing
// where it holds a character without a Windows-1251 byte. Boxes that do not
// belong to the row hold any bytes: they are not written.
using TypedBoxes = std::array<std::optional<std::string>, kEditBoxes>;

class EditorDocument {
public:
    // clock gives "now" for Delete old and for judging which bans have ended.
    explicit EditorDocument(EditorHost& host, std::function<BanTime()> clock = {});
    ~EditorDocument();
    EditorDocument(const EditorDocument&) = delete;
    EditorDocument& operator=(const EditorDocument&) = delete;

    const BanTable& Table() const { return table_; }
    const VisibleRows& Rows() const { return rows_; }
    void AddListObserver(ListObserver* observer);
    void RemoveListObserver(ListObserver* observer);

    // The current file as the user named it (UTF-8); empty until an Open.
    const std::string& Path() const { return path_; }
    // Unsaved changes: raised when a row command changes the table (an OK
    // that changed its row, Add new confirmed, Delete, Delete old), lowered
    // by Open and Save; after an undo or redo, raised
    // unless the table is back at the state last opened or saved.
    bool Modified() const { return modified_; }

    // ---- Selection: at most one table row.
    int Selected() const { return selection_.Row(); }
    // The selected row when the list shows it, else -1: the row commands act
    // only on a row the user sees.
    int SelectedListRow() const { return rows_.ListRow(selection_.Row()); }
    int VisibleSelected() const { return SelectedListRow() >= 0 ? Selected() : -1; }
    void Select(int tableRow);
    void SelectListRow(int listRow) { Select(rows_.TableRow(listRow)); }

    // ---- File commands.
    // With unsaved changes asks whether to save them (and saves on Yes);
    // false when the command must stop: Cancel, or a save that failed.
    bool ChangesSavedOrDropped();
    // Reads the file into the table; an error is told and changes nothing.
    // shown is the path as the status bar shows it. A save in place that a
    // crash cut short is settled first, and the user told so.
    bool Open(const std::filesystem::path& path, const std::string& shown);
    // Saves the table over the current file, locked against other savers;
    // every failure is told. True when the file now holds the table.
    bool Save();
    // How long Save waits for another saver (qevban) of the same file.
    int saveLockWaitSeconds = 2;

    // ---- Row commands.
    // The editor opens on table row `row`: EditOk will write this row
    // wherever it is by then. Opening and cancelling change nothing.
    void EditorOpened(int row);
    enum class EditResult { Written, RowGone, NoEdit, Refused, NotInCodePage };
    // OK: the boxes' bytes go into the row the editor was opened on (the
    // caption and the row's own sub-items, the first six; the row keeps its
    // number of sub-items). One undo step, unless nothing changed. A ban end
    // the user changed is read strictly (WrittenBanEnd) and written in the
    // reader's shape, a ban list id typed as a Steam id as its account id,
    // and LastResult says what was converted; a ban end that names no time
    // (or a length that is no number) is refused and told: nothing is
    // written and the editor stays open.
    EditResult EditOk(const EditBoxes& boxes);
    // OK with the boxes as typed: every box is converted before the row
    // changes, all or nothing. The first box without cell bytes is told,
    // naming its field, and refused (NotInCodePage, its number in
    // refusedBox); otherwise as EditOk of the bytes.
    EditResult EditOk(const TypedBoxes& typed, int& refusedBox);
    // Add new: a row at the end with one empty sub-item per column but the
    // first, selected; its table row (-1, and nothing added, while no file is
    // open). AddNewClosed ends it: confirmed, it stays as one undo step;
    // otherwise it goes again.
    int AddNew();
    void AddNewClosed(bool confirmed);
    // Deletes the selected visible row and selects the row the list shows in
    // its place (or the last); false when there is none.
    bool Delete();
    // Asks, then removes the superseded and expired rows; how many it
    // removed (nothing when the user did not confirm).
    std::optional<int> DeleteOld();
    bool CanUndo() const { return undo_.CanUndo(); }
    bool CanRedo() const { return undo_.CanRedo(); }
    bool Undo();
    bool Redo();

    // ---- Hide expired and the judging time.
    bool HideExpired() const { return rows_.Hiding(); }
    void SetHideExpired(bool hide);
    // Moves the judging time to the clock's now.
    void JudgeNow();
    BanTime Now() const { return clock_(); }

    // ---- Find and Next; hits in rows the list does not show are passed over.
    // pattern: the box's text as cell bytes; nothing when it holds a
    // character no cell can hold (it finds nothing, and neither does Next).
    RowSearch::Result Find(const std::optional<std::string>& pattern);
    RowSearch::Result Next();
    const RowSearch& Search() const { return search_; }

    // The note of the last command's result ("removed 3 of 10"), until the
    // next command; the window shows it beside the path.
    const std::string& LastResult() const { return lastResult_; }
    void CommandStarts() { lastResult_.clear(); }
    // What the open file holds that the table does not (lines that gave no
    // row), until a save leaves it out or another file opens; empty if none.
    const std::string& FileNote() const { return fileNote_; }

private:
    bool SettleInterruptedSave(const std::filesystem::path& path, const std::string& shown);
    void TellEarlierSaves(const std::vector<std::string>& said);
    bool SaveNow();
    bool BanEndsReadable(EditBoxes& boxes, const BanRow& row);
    // Takes the rows a server appended since the file was read into the
    // table, as one undoable step; false when they cannot be read whole.
    bool TakeAppendedRows(const class LockedSave& save);
    void DropHiddenSelection();
    RowSearch::Result Shown(RowSearch::Result result, const RowSearch& before);
    void Push(std::unique_ptr<UndoStep> step);
    void NotifySelection();

    EditorHost& host_;
    std::function<BanTime()> clock_;
    BanTable table_;
    VisibleRows rows_;  // before the selection: the list hears of a change before the selection moves
    TrackedRow selection_;
    std::unique_ptr<TrackedRow> editing_;  // the row of the open (or last) editor
    std::unique_ptr<TrackedRow> adding_;   // the row of an Add new until it closes
    UndoStack undo_;
    RowSearch search_;
    bool searchMatchesNothing_ = false;
    std::string path_;
    std::filesystem::path file_;  // the current file
    ReadInfo known_;              // the file as last read or saved
    bool modified_ = false;
    std::string lastResult_;
    std::string fileNote_;
    std::uint64_t unreadable_ = 0;  // lines or bytes of the file that gave no row
    std::vector<ListObserver*> observers_;
};

}  // namespace qev
