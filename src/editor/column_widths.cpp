/*
 * Shares the width of a view among its columns and remembers which ones the user sized. Opening a
 * table resets widths and marks; a later resize recomputes only the unmarked columns.
 */
#include "column_widths.h"

#include <cstddef>

#include "ban_file_layout.h"

namespace qev {

int OpenedColumnWidth(int columns, int viewWidth) {
    if (columns == layout::kBanListColumns) return viewWidth / 2 - 10;
    if (columns == layout::kBanLogColumns) return viewWidth / 7 - 3;
    return ResizedColumnWidth(columns, viewWidth);
}

// Both divisions drop the remainder: 7 columns in 700 give 100 - 4 = 96. No columns gives 0
// instead of dividing by zero.
int ResizedColumnWidth(int columns, int viewWidth) {
    return columns > 0 ? viewWidth / columns - 30 / columns : 0;
}

void ColumnWidths::Opened(int columns, int viewWidth) {
    widths_.assign(static_cast<std::size_t>(columns), OpenedColumnWidth(columns, viewWidth));
    byHand_.assign(widths_.size(), false);
}

bool ColumnWidths::Resized(int columns, int viewWidth) {
    if (columns == 0) return false;
    widths_.resize(static_cast<std::size_t>(columns));
    // Columns added here start unmarked, so the loop below gives them a width.
    byHand_.resize(widths_.size(), false);
    for (std::size_t i = 0; i < widths_.size(); ++i)
        if (!byHand_[i]) widths_[i] = ResizedColumnWidth(columns, viewWidth);
    return true;
}

void ColumnWidths::SetByHand(int column, int width) {
    if (column < 0 || column >= static_cast<int>(widths_.size())) return;
    widths_[static_cast<std::size_t>(column)] = width;
    byHand_[static_cast<std::size_t>(column)] = true;
}

}  // namespace qev
