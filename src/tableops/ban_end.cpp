/*
 * Works out the end of a ban from either table layout. BanEndOfRow picks the rule by the table's
 * column count and gives nothing for a row it cannot judge, while the two functions it calls let
 * their errors through to callers that use them directly.
 */
#include "ban_end.h"

#include "ban_file_layout.h"
#include "ban_list_file.h"
#include "convert_error.h"
#include "str_to_int.h"

namespace qev {

BanEnd ListBanEnd(const BanRow& row) {
    return {BanListRowEnd(row), false};
}

BanEnd LogBanEnd(std::string_view date, std::int64_t lengthMinutes) {
    // The sum is 64-bit, so a large length does not wrap: a length of 60 adds 3600 to the parsed
    // date.
    return {lengthMinutes * 60 + ParseBanTime(date), lengthMinutes == 0};
}

std::optional<BanEnd> BanEndOfRow(const BanTable& table, int i) {
    const BanRow& row = table.Item(i);
    switch (table.ColumnsCount()) {
        case layout::kBanListColumns:
            if (row.SubItemsCount() < 1) return std::nullopt;
            return ListBanEnd(row);
        case layout::kBanLogColumns:
            // Cells count from the caption, so Cell(2) and Cell(3) below are sub-items 1 and 2,
            // and three sub-items must be there.
            if (row.SubItemsCount() < 3) return std::nullopt;
            try {
                CellRoom date, length;  // nothing kept: called from two threads at once
                return LogBanEnd(row.Cell(2, date), StrToInt(row.Cell(3, length)));
            } catch (const EConvertError&) {
                return std::nullopt;
            }
        default: return std::nullopt;
    }
}

}  // namespace qev
