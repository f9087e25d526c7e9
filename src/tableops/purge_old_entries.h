// Delete old: removes from a ban list or ban log table every row that a later
// row with the same key supersedes and every row whose ban has ended.
//
//   key:  ban list: the caption; ban log: sub-item 0 (qev_id). Exact bytes.
//   superseded: a later row (higher index) has the same key; such a row goes
//               without any other cell of it being read.
//   ended (rows not superseded), as ban_end.h says:
//     ban list: the row's end (its loaded Minutes while sub-item 0 still
//               holds their text, else ParseBanTime(sub-item 0)) < now
//     ban log:  StrToInt(sub-item 2) * 60 + ParseBanTime(sub-item 1) < now,
//               or StrToInt(sub-item 2) == 0
//   Ends are 64-bit; a ban ending exactly at now stays. Tables with neither
//   2 nor 7 columns are left alone.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ban_table.h"
#include "ban_time.h"
#include "convert_error.h"

namespace qev {

// What a ban log date that ParseBanTime cannot read (-1) means to the purge.
enum class UnreadableDates {
    AsTimes,  // the time -1, like any other (the editor's Delete old)
    Refuse,   // an error when the row must be judged (qevban purge)
};

// All or nothing: every row is decided before any is deleted. A missing cell
// throws EStringListError, a ban length StrToInt cannot read EConvertError,
// and with UnreadableDates::Refuse an unreadable date of a ban log row that
// is not superseded and whose length is not 0 UnreadableDateError; their
// messages name the row (from 1) and the table is left unchanged. Rows are
// judged from the bottom up, so the error is that of the last row with one.
// Returns the number of rows removed.
int PurgeOldEntries(BanTable& table, BanTime now, UnreadableDates unreadableDates = UnreadableDates::AsTimes);

// The hash that groups rows of the same key; keys that share it are still
// told apart byte by byte. Open for tests that need two such keys.
std::uint32_t PurgeKeyHash(std::string_view key);

// The rows PurgeOldEntries would remove, one flag per row, without removing
// them; throws as PurgeOldEntries does.
std::vector<bool> OldEntryFlags(const BanTable& table, BanTime now,
                                UnreadableDates unreadableDates = UnreadableDates::AsTimes);

}  // namespace qev
