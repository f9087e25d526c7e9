// When a row's ban ends, by the rules of Delete old:
//   ban list: BanListRowEnd (its loaded Minutes while the cell holds their
//             text, else ParseBanTime(sub-item 0));
//   ban log:  ParseBanTime(sub-item 1) + StrToInt(sub-item 2) minutes, and a
//             ban length of 0 has ended whatever its date.
// A ban has ended once its end lies before now; one ending exactly now runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ban_table.h"
#include "ban_time.h"

namespace qev {

struct BanEnd {
    BanTime end = 0;
    bool noLength = false;  // a ban log row of length 0

    bool EndedBefore(BanTime now) const { return noLength || end < now; }
};

BanEnd ListBanEnd(const BanRow& row);  // throws EStringListError without sub-item 0
BanEnd LogBanEnd(std::string_view date, std::int64_t lengthMinutes);

// The end of row i of a table in either layout; nothing when the row cannot
// be judged (another layout, a missing cell, a ban length that is no number).
// For many rows, keep a LocalZoneScope around the calls.
std::optional<BanEnd> BanEndOfRow(const BanTable& table, int i);

}  // namespace qev
