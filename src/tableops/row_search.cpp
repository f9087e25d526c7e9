/*
 * Searches a table cell by cell and remembers where the last hit was. Find stores a new text and
 * starts at the first cell, Next goes on from the cell after the stored one, and both end in
 * SearchFrom, which alone stores hits. SkipRows runs on the result of either and needs a copy of
 * the object taken before that search, to put the position back when it runs out of rows.
 */
#include "row_search.h"

#include "text_pattern.h"

namespace qev {

RowSearch::RowSearch(std::string searchText, int foundRow, int foundColumn)
    : searchText_(std::move(searchText)), foundRow_(foundRow), foundColumn_(foundColumn) {}

std::optional<SearchHit> RowSearch::SearchRows(const BanTable& table, bool resume) {
    // After a hit at row 4, column 2 the search resumes at row 4, column 3. A column past the
    // row's end is no error: the loops below pass on to the next row.
    return resume ? SearchFrom(table, foundRow_, foundColumn_ + 1) : SearchFrom(table, 0, 0);
}

std::optional<SearchHit> RowSearch::SearchFrom(const BanTable& table, int row, int column) {
    if (row < 0) row = 0, column = 0;  // a stored position never goes below the first cell
    const TextPattern pattern(searchText_);
    CellRoom room;  // a ban list row's texts are made here, not kept
    // Only the first row visited may start in its middle; the step to the next row sets the column
    // back to 0.
    for (; row < table.ItemsCount(); ++row, column = 0) {
        const BanRow& r = table.Item(row);
        if (column <= 0) {
            if (pattern.FoundIn(r.Cell(0, room))) {
                foundRow_ = row;
                foundColumn_ = 0;
                return SearchHit{row, 0};
            }
            column = 1;
        }
        // The bound is inclusive because column k is sub-item k - 1: a row with 3 sub-items has
        // columns 1 to 3.
        for (; column <= r.SubItemsCount(); ++column) {
            if (pattern.FoundIn(r.Cell(column, room))) {
                foundRow_ = row;
                foundColumn_ = column;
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
    // Returns before anything is changed, so the earlier text and position survive for a later
    // Next.
    if (boxText.empty()) return {};
    searchText_ = std::string(boxText);
    // Reset before the search, because a miss stores nothing and would otherwise leave the
    // previous text's position in place.
    ForgetPosition();
    return ResultOf(SearchRows(table, false));
}

RowSearch::Result RowSearch::Next(const BanTable& table, std::string_view currentPath) {
    if (currentPath.empty() || searchText_.empty()) return {};
    return ResultOf(SearchRows(table, true));
}

void RowSearch::ForgetPosition() {
    foundRow_ = 0;
    foundColumn_ = 0;
}

RowSearch::Result RowSearch::SkipRows(const BanTable& table, Result result, const RowSearch& before,
                                      const std::function<bool(int row)>& shown) {
    // Each pass starts at a higher row than the last hit, so the loop ends even when shown rejects
    // every row.
    while (result.outcome == Outcome::Hit && !shown(result.hit.row)) {
        // The rest of a row that does not show does not show either.
        const auto hit = SearchFrom(table, result.hit.row + 1, 0);
        if (!hit) {
            // SearchFrom has stored each rejected hit on the way, so the position must be put back
            // here. The result's hit still holds the last rejected cell and means something only
            // when the outcome is Hit.
            foundRow_ = before.foundRow_;
            foundColumn_ = before.foundColumn_;
            result.outcome = Outcome::NotFound;
            break;
        }
        result.hit = *hit;
    }
    return result;
}

}  // namespace qev
