/*
 * Replays and reverts row changes by stored position, so a command fits only the table state it
 * was made on, which the undo stack restores by going through commands in order. QUndoStack calls
 * redo on push: the edit and add commands skip that first call because their change is already in
 * the table, while the two deleting commands do their work in it.
 */
#include "row_undo_commands.h"

#include <QString>
#include <algorithm>
#include <utility>

namespace qev {
namespace {

// After a row went: the row now in its place, or the last row.
void SelectAfterRemoval(BanTable& table, int at) {
    // Removing row 4 of 5 leaves 4 rows, so min(4, 3) selects row 3; an emptied table gives -1.
    table.SetItemIndex(std::min(at, table.ItemsCount() - 1));
}

}  // namespace

EditRowCommand::EditRowCommand(BanTable& table, int row, BanRow before, BanRow after)
    : table_(table), row_(row), before_(std::move(before)), after_(std::move(after)) {
    setText(QStringLiteral("Правка/Edit"));
}

void EditRowCommand::undo() {
    table_.ReplaceRow(row_, before_);
    table_.SetItemIndex(row_);
}

void EditRowCommand::redo() {
    if (std::exchange(done_, false)) return;
    table_.ReplaceRow(row_, after_);
    table_.SetItemIndex(row_);
}

AddRowCommand::AddRowCommand(BanTable& table, int at, BanRow row) : table_(table), at_(at), row_(std::move(row)) {
    setText(QStringLiteral("Добавить новый/Add new"));
}

void AddRowCommand::undo() {
    table_.Delete(at_);
    SelectAfterRemoval(table_, at_);
}

void AddRowCommand::redo() {
    if (std::exchange(done_, false)) return;
    table_.InsertRows({at_}, {row_});
    table_.SetItemIndex(at_);
}

DeleteRowCommand::DeleteRowCommand(BanTable& table, int at) : table_(table), at_(at) {
    setText(QStringLiteral("Удалить/Delete"));
}

void DeleteRowCommand::undo() {
    // The row can be moved out because the next redo fetches it from the table again.
    table_.InsertRows({at_}, {std::move(row_)});
    table_.SetItemIndex(at_);
}

void DeleteRowCommand::redo() {
    row_ = table_.Item(at_);
    table_.Delete(at_);
    // The Delete itself leaves nothing selected; a redo shows where it acted.
    if (std::exchange(redone_, true)) SelectAfterRemoval(table_, at_);
}

DeleteOldCommand::DeleteOldCommand(BanTable& table, std::vector<bool> removed)
    : table_(table), removed_(std::move(removed)) {
    setText(QStringLiteral("Удалить истёкшие/Delete old"));
    // Flags {true, false, true} give positions {0, 2}.
    for (std::size_t i = 0; i < removed_.size(); ++i)
        if (removed_[i]) positions_.push_back(static_cast<int>(i));
}

void DeleteOldCommand::undo() {
    // Hands the rows back together with the stores they live in.
    table_.InsertRows(positions_, std::move(rows_), stores_);
    rows_.clear();
    table_.SetItemIndex(selected_);
}

void DeleteOldCommand::redo() {
    // Read before the rows go, while the selected position still refers to the full table.
    selected_ = table_.Selected();
    rows_.clear();
    rows_.reserve(positions_.size());
    // Moved out, not copied: the table's row store stays alive with them.
    stores_ = table_.Stores();
    table_.DeleteRows(removed_, &rows_);
}

}  // namespace qev
