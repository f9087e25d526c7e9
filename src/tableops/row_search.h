// Find and Next over a BanTable. Cells are visited row by row; within a row
// the caption (column 0) first, then every sub-item (columns 1..n, also those
// past the table's last column). ASCII letters match without regard to case;
// every other byte, Cyrillic included, matches only itself. No wrap-around.
#pragma once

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
    std::string SearchText;  // the text of the last Find that searched
    int FoundRow = 0;        // position of the last hit
    int FoundColumn = 0;

    // Fresh (resume false): from row 0, column 0. Resumed: from the cell after
    // the last hit. A hit is stored and returned; a miss changes nothing.
    std::optional<SearchHit> SearchRows(const BanTable& table, bool resume);

    enum class Outcome {
        Nothing,   // the command does nothing at all, shows nothing
        Hit,       // select, scroll to and focus hit.row
        NotFound,  // show "Не найдено\r\nNot Found"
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

private:
    Result ResultOf(std::optional<SearchHit> hit) const;
};

}  // namespace qev
