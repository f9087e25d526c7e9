// Find and Next over a BanTable. Cells are visited row by row; within a row
// the caption (column 0) first, then every sub-item (columns 1..n, also those
// past the table's last column). ASCII letters match without regard to case;
// every other byte, Cyrillic included, matches only itself. No wrap-around.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ban_table.h"

namespace qev {

struct SearchHit {
    int row = 0;     // from 0
    int column = 0;  // 0: the caption, k: sub-item k - 1
    friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

// The search state of the main window. It is not tied to the table: opening
// another file or changing rows keeps it, and a stored position past the end
// of the table simply finds nothing.
class RowSearch {
public:
    RowSearch() = default;
    // A search as a Find of searchText left it, its last hit at the given
    // cell (for resuming a stored search).
    RowSearch(std::string searchText, int foundRow, int foundColumn);

    const std::string& SearchText() const { return searchText_; }  // the text of the last Find that searched
    int FoundRow() const { return foundRow_; }                     // position of the last hit
    int FoundColumn() const { return foundColumn_; }

    // Fresh (resume false): from row 0, column 0. Resumed: from the cell after
    // the last hit. A hit is stored and returned; a miss changes nothing.
    std::optional<SearchHit> SearchRows(const BanTable& table, bool resume);

    enum class Outcome {
        Nothing,   // the command does nothing at all, shows nothing
        Hit,       // select, scroll to and focus hit.row
        NotFound,  // the user is told that nothing was found
    };
    struct Result {
        Outcome outcome = Outcome::Nothing;
        SearchHit hit;
    };

    // Find: an empty box does nothing; otherwise the box's text becomes
    // SearchText and the search starts afresh.
    Result Find(const BanTable& table, std::string_view boxText);
    // Next: nothing while no file is open (empty path) or no Find has
    // searched yet; otherwise the search resumes after the last hit.
    Result Next(const BanTable& table, std::string_view currentPath);

    // The position back at the first cell, the text kept: as a Find that
    // cannot match anything leaves it.
    void ForgetPosition();

    // Goes on past the hits in rows that shown rejects, from the next row's
    // first cell each time. When no row that shows holds a hit, the outcome
    // is NotFound and the position is before's again (a miss changes
    // nothing the user saw).
    Result SkipRows(const BanTable& table, Result result, const RowSearch& before,
                    const std::function<bool(int row)>& shown);

private:
    // From cell `column` of row `row` on; stores a hit.
    std::optional<SearchHit> SearchFrom(const BanTable& table, int row, int column);
    Result ResultOf(std::optional<SearchHit> hit) const;

    std::string searchText_;
    int foundRow_ = 0;
    int foundColumn_ = 0;
};

}  // namespace qev
