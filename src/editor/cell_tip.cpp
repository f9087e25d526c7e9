#include "cell_tip.h"

#include "ban_end.h"
#include "ban_file_layout.h"
#include "editor_texts.h"

namespace qev {
namespace {

// Whether the row's time cell (ban list: the ban end; ban log: the date)
// names no time; Delete old takes such a date as the time -1.
bool TimeUnreadable(const BanTable& table, int tableRow) {
    const int columns = table.ColumnsCount();
    const int cell = columns == layout::kBanListColumns ? 1 : columns == layout::kBanLogColumns ? 2 : 0;
    const BanRow& row = table.Item(tableRow);
    CellRoom room;
    return cell > 0 && cell < row.CellCount() && ParseBanTime(row.Cell(cell, room)) == -1;
}

}  // namespace

bool IsBanTimeColumn(int columns, int column) {
    if (columns == layout::kBanListColumns) return column == 1;
    if (columns == layout::kBanLogColumns) return column == 2 || column == 3;
    return false;
}

std::string CellTip(const EditorDocument& document, int tableRow, int column) {
    const BanTable& table = document.Table();
    if (tableRow < 0 || tableRow >= table.ItemsCount() || !IsBanTimeColumn(table.ColumnsCount(), column)) return {};
    const auto end = BanEndOfRow(table, tableRow);
    if (!end) return {};
    const BanEndFacts facts{end->end, end->noLength, TimeUnreadable(table, tableRow)};
    return BanEndTip(facts, document.Rows().JudgingTime());
}

std::string SelectedRowTip(const EditorDocument& document) {
    const int columns = document.Table().ColumnsCount();
    const int column = columns == layout::kBanListColumns ? 1 : columns == layout::kBanLogColumns ? 2 : -1;
    return CellTip(document, document.VisibleSelected(), column);
}

}  // namespace qev
