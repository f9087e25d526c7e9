#include "purge_old_entries.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ban_end.h"
#include "ban_file_layout.h"
#include "convert_error.h"
#include "str_to_int.h"
#include "string_list_error.h"
#include "two_threads.h"
#include "unreadable_date_error.h"

namespace qev {
namespace {

// Sorts in place by the whole 64-bit value, 16 bits at a time.
void RadixSort(std::vector<std::uint64_t>& values) {
    if (values.size() < (1u << 16)) {  // the buckets would cost more than they save
        std::sort(values.begin(), values.end());
        return;
    }
    std::vector<std::uint64_t> buffer(values.size());
    std::vector<std::size_t> counts(1 << 16);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (std::uint64_t v : values) ++counts[(v >> shift) & 0xFFFF];
        std::size_t sum = 0;
        for (std::size_t& c : counts) sum += std::exchange(c, sum);
        for (std::uint64_t v : values) buffer[counts[(v >> shift) & 0xFFFF]++] = v;
        values.swap(buffer);
    }
}

// For each key the last row that holds it keeps it; every row above with
// the same key is superseded. Rows are grouped by a hash of their key (hash
// in the high half, row in the low half, sorted), so that a million keys are
// compared without a random access per key.
// keyOf(i, room) is the key of row i, made in room when the row makes its
// texts on demand; it is called from two threads at once.
template <typename KeyOfRow>
std::vector<bool> SupersededRows(int count, const KeyOfRow& keyOf) {
    std::vector<std::uint64_t> hashedRows(static_cast<std::size_t>(count));
    SplitInTwo(hashedRows.size(), kTwoThreadRows, [&](std::size_t begin, std::size_t end) {
        CellRoom room;
        for (std::size_t at = end;
             at-- > begin;) {  // bottom-up, so a missing key is met where the pairwise scan meets it
            const auto i = static_cast<int>(at);
            hashedRows[at] = std::uint64_t{PurgeKeyHash(keyOf(i, room))} << 32 | static_cast<std::uint32_t>(i);
        }
    });
    RadixSort(hashedRows);

    CellRoom keeperRoom, rowRoom;
    std::vector<bool> superseded(static_cast<std::size_t>(count), false);
    std::vector<int> keepers;  // within one hash: the last row of each distinct key
    for (std::size_t begin = 0, end; begin < hashedRows.size(); begin = end) {
        end = begin + 1;
        while (end < hashedRows.size() && hashedRows[end] >> 32 == hashedRows[begin] >> 32) ++end;
        if (end - begin == 1) continue;
        keepers.clear();
        for (std::size_t k = end; k-- > begin;) {  // rows in falling order
            const int row = static_cast<int>(hashedRows[k] & 0xFFFFFFFFu);
            bool later = false;
            for (int keeper : keepers)
                if (keyOf(keeper, keeperRoom) == keyOf(row, rowRoom)) later = true;
            if (later)
                superseded[static_cast<std::size_t>(row)] = true;
            else
                keepers.push_back(row);
        }
    }
    return superseded;
}

std::string RowPrefix(int index) {
    return "Row " + std::to_string(index + 1) + ": ";
}

// Reads sub-item j of row i, naming the row when it is missing.
std::string_view Cell(const BanRow& row, int i, int j, CellRoom& room) {
    if (j < 0 || j >= row.SubItemsCount()) throw EStringListError(RowPrefix(i), j);
    return row.Cell(j + 1, room);
}

std::int64_t BanLength(std::string_view text, int i) {
    try {
        return StrToInt(text);
    } catch (const EConvertError&) {
        throw EConvertError(RowPrefix(i), text);
    }
}

}  // namespace

std::vector<bool> OldEntryFlags(const BanTable& table, BanTime now, UnreadableDates unreadableDates) {
    const int columns = table.ColumnsCount();
    if (columns != layout::kBanListColumns && columns != layout::kBanLogColumns)
        return std::vector<bool>(static_cast<std::size_t>(table.ItemsCount()), false);
    const bool isList = columns == layout::kBanListColumns;
    const int count = table.ItemsCount();

    // Every row is decided before any is deleted, so an error leaves the
    // table as it was. Keys are read first (a missing key is the first error),
    // then the rows not superseded are judged from the bottom up, so an error
    // names the lowest row that has one.
    const LocalZoneScope zone;
    auto keyOf = [&](int i, CellRoom& room) {
        return isList ? table.Item(i).Cell(0, room) : Cell(table.Item(i), i, 0, room);
    };
    std::vector<bool> remove = SupersededRows(count, keyOf);
    CellRoom dateRoom, lengthRoom, unused;
    for (int i = count - 1; i >= 0; --i) {
        const auto at = static_cast<std::size_t>(i);
        if (remove[at]) continue;
        const BanRow& row = table.Item(i);
        if (isList) {
            Cell(row, i, 0, unused);  // a missing ban end names its row
            remove[at] = ListBanEnd(row).EndedBefore(now);
        } else {
            const std::string_view date = Cell(row, i, 1, dateRoom);
            const std::int64_t length = BanLength(Cell(row, i, 2, lengthRoom), i);
            if (length != 0 && unreadableDates == UnreadableDates::Refuse && ParseBanTime(date) == -1)
                throw UnreadableDateError(i + 1, std::string(date));
            remove[at] = LogBanEnd(date, length).EndedBefore(now);
        }
    }
    return remove;
}

std::uint32_t PurgeKeyHash(std::string_view key) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

int PurgeOldEntries(BanTable& table, BanTime now, UnreadableDates unreadableDates) {
    return table.DeleteRows(OldEntryFlags(table, now, unreadableDates));
}

}  // namespace qev
