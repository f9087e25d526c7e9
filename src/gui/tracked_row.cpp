/*
 * Shifts the followed position by the size of the inserted or removed range; a lost row stays at
 * -1.
 */
#include "tracked_row.h"

namespace qev {

TrackedRow::TrackedRow(BanTable& table, int row) : table_(table), row_(row < table.ItemsCount() ? row : -1) {
    table_.AddObserver(this);
}

TrackedRow::~TrackedRow() {
    table_.RemoveObserver(this);
}

void TrackedRow::RowsInserted(int first, int last) {
    if (row_ >= first) row_ += last - first + 1;
}

void TrackedRow::RowsRemoved(int first, int last) {
    if (row_ < first) return;
    // With rows 2 to 3 removed, row 5 becomes 3 and row 2 becomes -1.
    row_ = row_ > last ? row_ - (last - first + 1) : -1;
}

}  // namespace qev
