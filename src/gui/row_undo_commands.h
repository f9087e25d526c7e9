// The undoable changes of the row commands: one QUndoCommand per user action
// (an editor OK, a confirmed Add new, a Delete, a Delete old). Undo and
// redo select the row they changed, or the row in the place of one they
// took away; Delete old's undo selects what was selected before it. Each keeps
// owned copies of the rows it takes away or replaces, so that it never
// depends on where the table keeps its loaded rows, and row positions, so
// that undo puts every row back in its place. Commands change the table
// through BanTable only; the window's model follows from the table.
#pragma once

#include <QUndoCommand>
#include <vector>

#include "ban_table.h"

namespace qev {

// An editor OK on row `row`: the row was `before` and is `after`. The change
// has been made when the command is pushed.
class EditRowCommand : public QUndoCommand {
public:
    EditRowCommand(BanTable& table, int row, BanRow before, BanRow after);
    void undo() override;
    void redo() override;

private:
    BanTable& table_;
    int row_;
    BanRow before_, after_;
    bool done_ = true;
};

// A confirmed Add new: `row` was appended at position `at`. The row is in the
// table when the command is pushed.
class AddRowCommand : public QUndoCommand {
public:
    AddRowCommand(BanTable& table, int at, BanRow row);
    void undo() override;
    void redo() override;

private:
    BanTable& table_;
    int at_;
    BanRow row_;
    bool done_ = true;
};

// Delete of row `at`; pushing it deletes the row.
class DeleteRowCommand : public QUndoCommand {
public:
    DeleteRowCommand(BanTable& table, int at);
    void undo() override;
    void redo() override;

private:
    BanTable& table_;
    int at_;
    BanRow row_;
    bool redone_ = false;  // set by the first redo, the Delete itself
};

// Delete old: removes the flagged rows (one flag per row of the table as it
// is when the command is pushed); undo puts every one back in its place.
class DeleteOldCommand : public QUndoCommand {
public:
    DeleteOldCommand(BanTable& table, std::vector<bool> removed);
    int RemovedCount() const { return static_cast<int>(positions_.size()); }
    void undo() override;
    void redo() override;

private:
    BanTable& table_;
    std::vector<bool> removed_;
    std::vector<int> positions_;  // of the removed rows, rising
    std::vector<BanRow> rows_;    // the removed rows while they are out of the table
    RowStores stores_;            // where they live
    int selected_ = -1;           // the selection before the removal
};

}  // namespace qev
