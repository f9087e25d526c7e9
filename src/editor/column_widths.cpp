#include "column_widths.h"

#include "ban_file_layout.h"

namespace qev {

int OpenedColumnWidth(int columns, int viewWidth) {
    if (columns == layout::kBanListColumns) return viewWidth / 2 - 10;
    if (columns == layout::kBanLogColumns) return viewWidth / 7 - 3;
    return ResizedColumnWidth(columns, viewWidth);
}

int ResizedColumnWidth(int columns, int viewWidth) {
    return columns > 0 ? viewWidth / columns - 30 / columns : 0;
}

}  // namespace qev
