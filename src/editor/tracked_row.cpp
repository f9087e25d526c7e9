/*
 * Keeps one row position current by listening to the table: inserts, removals and resets all end
 * in Move, which reports only real changes.
 */
#include "tracked_row.h"

#include <utility>

namespace qev {

TrackedRow::TrackedRow(BanTable& table, int row, std::function<void()> moved)
    : table_(table), row_(row >= 0 && row < table.ItemsCount() ? row : -1), moved_(std::move(moved)) {
    table_.AddObserver(this);
}

TrackedRow::~TrackedRow() {
    table_.RemoveObserver(this);
}

void TrackedRow::Set(int row) {
    Move(row >= 0 && row < table_.ItemsCount() ? row : -1);
}

void TrackedRow::Move(int row) {
    if (row == row_) return;
    row_ = row;
    if (moved_) moved_();
}

void TrackedRow::RowsInserted(int first, int last) {
    if (row_ >= first) Move(row_ + last - first + 1);
}

void TrackedRow::RowsRemoved(int first, int last) {
    if (row_ < first) return;
    // Following row 7, a removal of 2 to 4 gives 4; a removal of 6 to 8 gives -1.
    Move(row_ > last ? row_ - (last - first + 1) : -1);
}

}  // namespace qev
