#include "row_steps.h"

#include <algorithm>
#include <utility>

namespace qev {
namespace {

// After a row went: the row now in its place, or the last row.
void SelectAfterRemoval(const BanTable& table, TrackedRow& selection, int at) {
    selection.Set(std::min(at, table.ItemsCount() - 1));
}

}  // namespace

EditRowStep::EditRowStep(BanTable& table, TrackedRow& selection, int row, BanRow before, BanRow after)
    : table_(table), selection_(selection), row_(row), before_(std::move(before)), after_(std::move(after)) {}

void EditRowStep::Undo() {
    table_.ReplaceRow(row_, before_);
    selection_.Set(row_);
}

void EditRowStep::Redo() {
    table_.ReplaceRow(row_, after_);
    selection_.Set(row_);
}

AddRowsStep::AddRowsStep(BanTable& table, TrackedRow& selection, int at, std::vector<BanRow> rows)
    : table_(table), selection_(selection), at_(at), rows_(std::move(rows)) {}

void AddRowsStep::Undo() {
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i) table_.Delete(at_ + i);
    SelectAfterRemoval(table_, selection_, at_);
}

void AddRowsStep::Redo() {
    for (const BanRow& row : rows_) table_.ItemsAdd(row);
    selection_.Set(at_);
}

DeleteRowStep::DeleteRowStep(BanTable& table, TrackedRow& selection, int at)
    : table_(table), selection_(selection), at_(at) {
    // The Delete itself leaves nothing selected; a redo shows where it acted.
    Remove();
}

void DeleteRowStep::Remove() {
    row_ = table_.Item(at_);
    table_.Delete(at_);
}

void DeleteRowStep::Undo() {
    table_.InsertRows({at_}, {std::move(row_)});
    selection_.Set(at_);
}

void DeleteRowStep::Redo() {
    Remove();
    SelectAfterRemoval(table_, selection_, at_);
}

DeleteOldStep::DeleteOldStep(BanTable& table, TrackedRow& selection, std::vector<bool> removed)
    : table_(table), selection_(selection), removed_(std::move(removed)) {
    for (std::size_t i = 0; i < removed_.size(); ++i)
        if (removed_[i]) positions_.push_back(static_cast<int>(i));
    if (!positions_.empty()) Redo();
}

void DeleteOldStep::Undo() {
    table_.InsertRows(positions_, std::move(rows_), stores_);
    rows_.clear();
    selection_.Set(selected_);
}

void DeleteOldStep::Redo() {
    selected_ = selection_.Row();
    // A selected row that stays keeps its selection at its new place.
    int kept = -1;
    if (selected_ >= 0 && !removed_[static_cast<std::size_t>(selected_)])
        kept = selected_ - static_cast<int>(std::lower_bound(positions_.begin(), positions_.end(), selected_) -
                                            positions_.begin());
    rows_.clear();
    rows_.reserve(positions_.size());
    // Moved out, not copied: the table's row store stays alive with them.
    stores_ = table_.Stores();
    table_.DeleteRows(removed_, &rows_);
    selection_.Set(kept);
}

}  // namespace qev
