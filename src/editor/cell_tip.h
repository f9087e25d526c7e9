// The tooltip of a cell of the list, the same in every front end: for a ban
// time cell (a ban list's ban end, a ban log's date and length) of a row
// whose end is known, the end and the time left at the judging time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "editor_document.h"

namespace qev {

// A list shows at most this many bytes (characters) of a cell, then an
// ellipsis: a huge cell would cost seconds at every paint. The editor dialog
// shows and edits the whole text.
inline constexpr std::size_t kMostShownCellBytes = 1000;
inline std::string_view ShownCellBytes(std::string_view cell) {
    return cell.substr(0, kMostShownCellBytes);
}

// Whether column holds a part of the ban's end in a table of columns.
bool IsBanTimeColumn(int columns, int column);

// The tip of cell column of table row tableRow (UTF-8); empty for any other
// cell and for a row whose end cannot be judged.
std::string CellTip(const EditorDocument& document, int tableRow, int column);
// The tip of the selected row's time cells; empty when no row shown is
// selected or its end cannot be judged.
std::string SelectedRowTip(const EditorDocument& document);

}  // namespace qev
