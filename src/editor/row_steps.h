// The undoable changes of the row commands: an editor OK, a confirmed Add
// new, a Delete, a Delete old. Undo and redo select the row they changed, or
// the row in the place of one they took away; Delete old's undo selects what
// was selected before it. Each keeps owned copies of the rows it takes away
// or replaces, so that it never depends on where the table keeps its loaded
// rows, and row positions, so that undo puts every row back in its place.
#pragma once

#include <vector>

#include "ban_table.h"
#include "tracked_row.h"
#include "undo_stack.h"

namespace qev {

// An editor OK on row `row`: the row was `before` and is `after`. The change
// has been made when the step is pushed.
class EditRowStep : public UndoStep {
public:
    EditRowStep(BanTable& table, TrackedRow& selection, int row, BanRow before, BanRow after);
    void Undo() override;
    void Redo() override;

private:
    BanTable& table_;
    TrackedRow& selection_;
    int row_;
    BanRow before_, after_;
};

// Rows added at the end from `at` on (a confirmed Add new, or the lines a
// server appended, taken in at a save). They are in the table when the step
// is pushed.
class AddRowsStep : public UndoStep {
public:
    AddRowsStep(BanTable& table, TrackedRow& selection, int at, std::vector<BanRow> rows);
    void Undo() override;
    void Redo() override;

private:
    BanTable& table_;
    TrackedRow& selection_;
    int at_;
    std::vector<BanRow> rows_;
};

// Delete of row `at`; the constructor deletes the row.
class DeleteRowStep : public UndoStep {
public:
    DeleteRowStep(BanTable& table, TrackedRow& selection, int at);
    void Undo() override;
    void Redo() override;

private:
    void Remove();
    BanTable& table_;
    TrackedRow& selection_;
    int at_;
    BanRow row_;
};

// Delete old: removes the flagged rows (one flag per row of the table as it
// is now) in the constructor; undo puts every one back in its place.
class DeleteOldStep : public UndoStep {
public:
    DeleteOldStep(BanTable& table, TrackedRow& selection, std::vector<bool> removed);
    int RemovedCount() const { return static_cast<int>(positions_.size()); }
    void Undo() override;
    void Redo() override;

private:
    BanTable& table_;
    TrackedRow& selection_;
    std::vector<bool> removed_;
    std::vector<int> positions_;  // of the removed rows, rising
    std::vector<BanRow> rows_;    // the removed rows while they are out of the table
    RowStores stores_;            // where they live
    int selected_ = -1;           // the selection before the removal
};

}  // namespace qev
