#include "row_search.h"

#include "text_pattern.h"

namespace qev {

std::optional<SearchHit> RowSearch::SearchRows(const BanTable& table, bool resume) {
    int row = resume ? FoundRow : 0;
    int column = resume ? FoundColumn + 1 : 0;
    if (row < 0) row = 0, column = 0;  // a stored position never goes below the first cell
    const TextPattern pattern(SearchText);
    for (; row < table.ItemsCount(); ++row, column = 0) {
        const BanRow& r = table.Item(row);
        if (column <= 0) {
            if (pattern.FoundIn(r.Caption())) {
                FoundRow = row;
                FoundColumn = 0;
                return SearchHit{row, 0};
            }
            column = 1;
        }
        for (; column <= r.SubItemsCount(); ++column) {
            if (pattern.FoundIn(r.Cell(column))) {
                FoundRow = row;
                FoundColumn = column;
                return SearchHit{row, column};
            }
        }
    }
    return std::nullopt;
}

RowSearch::Result RowSearch::ResultOf(std::optional<SearchHit> hit) const {
    if (!hit) return {Outcome::NotFound, {}};
    return {Outcome::Hit, *hit};
}

RowSearch::Result RowSearch::Find(const BanTable& table, std::string_view boxText) {
    if (boxText.empty()) return {};
    SearchText = std::string(boxText);
    FoundRow = 0;
    FoundColumn = 0;
    return ResultOf(SearchRows(table, false));
}

RowSearch::Result RowSearch::Next(const BanTable& table, std::string_view currentPath) {
    if (currentPath.empty() || SearchText.empty()) return {};
    return ResultOf(SearchRows(table, true));
}

}  // namespace qev
