#include "purge_old_entries.h"

#include <algorithm>
#include <cstdint>
#include <deque>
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

// Sorts in place by the high 32 bits, 16 bits at a time; values equal there
// keep their order (the radix passes are stable).
void SortByHighHalf(std::vector<std::uint64_t>& values) {
    if (values.size() < (1u << 16)) {  // the buckets would cost more than they save
        std::stable_sort(values.begin(), values.end(),
                         [](std::uint64_t a, std::uint64_t b) { return a >> 32 < b >> 32; });
        return;
    }
    std::vector<std::uint64_t> buffer(values.size());
    std::vector<std::size_t> counts(1 << 16);
    for (int shift = 32; shift < 64; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (std::uint64_t v : values) ++counts[(v >> shift) & 0xFFFF];
        std::size_t sum = 0;
        for (std::size_t& c : counts) sum += std::exchange(c, sum);
        for (std::uint64_t v : values) buffer[counts[(v >> shift) & 0xFFFF]++] = v;
        values.swap(buffer);
    }
}

// Marks the superseded rows among the runs of one hash in hashed[begin, end)
// (which starts and ends at a change of hash): within a run, the rows in
// falling order, each compared with the key of every distinct key's last row
// so far. Each row's key is read once: its rows lie anywhere in the table.
template <typename KeyOfRow>
void MarkSuperseded(const std::vector<std::uint64_t>& hashed, std::size_t from, std::size_t to, const KeyOfRow& keyOf,
                    std::vector<char>& superseded) {
    std::vector<std::string_view> keepers;  // their keys, each in its room when made on demand
    std::deque<CellRoom> rooms;             // grows without moving
    for (std::size_t begin = from, end; begin < to; begin = end) {
        end = begin + 1;
        while (end < to && hashed[end] >> 32 == hashed[begin] >> 32) ++end;
        if (end - begin == 1) continue;
        keepers.clear();
        for (std::size_t k = end; k-- > begin;) {
            const int row = static_cast<int>(hashed[k] & 0xFFFFFFFFu);
            if (rooms.size() == keepers.size()) rooms.emplace_back();
            const std::string_view key = keyOf(row, rooms[keepers.size()]);
            if (std::find(keepers.begin(), keepers.end(), key) != keepers.end())
                superseded[static_cast<std::size_t>(row)] = 1;
            else
                keepers.push_back(key);
        }
    }
}

// For each key the last row that holds it keeps it; every row above with
// the same key is superseded (1). Rows are grouped by a hash of their key
// (hash in the high half, row in the low half, sorted), so that a million
// keys are compared without a random access per key. Both the hashing and
// the comparing run on two threads: keyOf(i, room), the key of row i (made
// in room when the row makes its texts on demand), is called from both.
template <typename KeyOfRow>
std::vector<char> SupersededRows(int count, const KeyOfRow& keyOf) {
    std::vector<std::uint64_t> hashedRows(static_cast<std::size_t>(count));
    SplitInTwo(hashedRows.size(), kTwoThreadRows, [&](std::size_t begin, std::size_t end) {
        CellRoom room;
        // Bottom-up, so that a missing key is met where the pairwise scan meets it.
        for (std::size_t at = end; at-- > begin;) {
            const auto i = static_cast<int>(at);
            hashedRows[at] = std::uint64_t{PurgeKeyHash(keyOf(i, room))} << 32 | static_cast<std::uint32_t>(i);
        }
    });
    SortByHighHalf(hashedRows);  // rows of one hash stay in rising order

    std::vector<char> superseded(static_cast<std::size_t>(count), 0);
    // The halves meet where a hash changes, so no run is split.
    std::size_t cut = hashedRows.size() / 2;
    while (cut > 0 && cut < hashedRows.size() && hashedRows[cut] >> 32 == hashedRows[cut - 1] >> 32) ++cut;
    SplitAt(hashedRows.size(), hashedRows.size() >= kTwoThreadRows ? cut : hashedRows.size(),
            [&](std::size_t begin, std::size_t end) { MarkSuperseded(hashedRows, begin, end, keyOf, superseded); });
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

// Whether row i, not superseded, has ended by now.
bool RowHasEnded(const BanRow& row, int i, bool isList, BanTime now, UnreadableDates unreadableDates) {
    if (isList) {
        if (row.SubItemsCount() < 1) throw EStringListError(RowPrefix(i), 0);  // a missing ban end names its row
        return ListBanEnd(row).EndedBefore(now);
    }
    CellRoom dateRoom, lengthRoom;
    const std::string_view date = Cell(row, i, 1, dateRoom);
    const std::int64_t length = BanLength(Cell(row, i, 2, lengthRoom), i);
    if (length != 0 && unreadableDates == UnreadableDates::Refuse && ParseBanTime(date) == -1)
        throw UnreadableDateError(i + 1, std::string(date));
    return LogBanEnd(date, length).EndedBefore(now);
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
    auto keyOf = [&](int i, CellRoom& room) {
        return isList ? table.Item(i).Cell(0, room) : Cell(table.Item(i), i, 0, room);
    };
    std::vector<char> remove = SupersededRows(count, keyOf);
    // Judged on two threads too, each from the bottom up: the upper part's
    // error is passed on first, so it is still the lowest row's.
    SplitInTwo(remove.size(), kTwoThreadRows, [&](std::size_t begin, std::size_t end) {
        const LocalZoneScope zone;
        for (std::size_t at = end; at-- > begin;)
            if (!remove[at])
                remove[at] =
                    RowHasEnded(table.Item(static_cast<int>(at)), static_cast<int>(at), isList, now, unreadableDates);
    });
    return std::vector<bool>(remove.begin(), remove.end());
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
