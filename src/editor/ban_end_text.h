// The ban end cells of a row as the editor takes them: a ban list's end, a
// ban log's date and length. A ban end is a date the readers and the purge
// can read, or it is refused: never saved as a text that reads as "no ban".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ban_file_error.h"
#include "ban_table.h"

namespace qev {

// The cells that hold a table layout's ban end; -1 where it has none.
struct BanEndCells {
    int date = -1;    // a ban list's end, a ban log's date
    int length = -1;  // a ban log's length in minutes
};
BanEndCells BanEndCellsOf(int columns);

// A ban end as typed, in the shape it is written ("05 Mar 2030 14:30:00", or
// "unbaned" in any case): read strictly, unlike the files' ParseBanTime,
// only as "DD Mon YYYY[ HH:MM[:SS]]" with one of the twelve month words in
// any case, "YYYY-MM-DD[ HH:MM[:SS]]" or "DD.MM.YYYY[ HH:MM[:SS]]" (local
// time), naming a day and time that exist. Nothing for any other text.
std::optional<std::string> WrittenBanEnd(std::string_view typed);
// Whether a ban length reads as a whole number of minutes.
bool BanLengthReadable(std::string_view text);

// The first row whose ban end cannot be read (its cell holds no time, or its
// length no number), as the error of a refused row; rows without the cell
// pass.
std::optional<BanFileError> CheckBanEnds(const BanTable& table);

}  // namespace qev
