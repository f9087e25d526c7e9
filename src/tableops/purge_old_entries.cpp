#include "purge_old_entries.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ban_list_layout.h"
#include "str_to_int.h"
#include "string_list_error.h"

namespace qev {
namespace {

std::string RowPrefix(int index) {
    return "Row " + std::to_string(index + 1) + ": ";
}

// Reads sub-item j of row i, naming the row when it is missing.
const std::string& Cell(const BanRow& row, int i, int j) {
    if (j < 0 || j >= row.SubItemsCount()) {
        const EStringListError plain(j);
        throw EStringListError(RowPrefix(i) + plain.what(), j);
    }
    return row.SubItems()[static_cast<std::size_t>(j)];
}

std::int64_t BanLength(const std::string& text, int i) {
    try {
        return StrToInt(text);
    } catch (const EConvertError& e) {
        throw EConvertError(RowPrefix(i) + e.what(), text);
    }
}

}  // namespace

int PurgeOldEntries(BanTable& table, BanTime now) {
    const int columns = table.ColumnsCount();
    if (columns != layout::kBanListColumns && columns != layout::kBanLogColumns) return 0;
    const bool isList = columns == layout::kBanListColumns;
    const int count = table.ItemsCount();

    // Every row is decided before any is deleted, so an error leaves the
    // table as it was. Rows are visited from the bottom up: the lowest row in
    // the list keeps a key, and an error names the lowest row that has one.
    std::vector<bool> remove(static_cast<std::size_t>(count), false);
    std::vector<bool> superseded(static_cast<std::size_t>(count), false);
    std::unordered_set<std::string_view> laterKeys;
    laterKeys.reserve(static_cast<std::size_t>(count));
    for (int i = count - 1; i >= 0; --i) {
        const BanRow& row = table.Item(i);
        const std::string_view key = isList ? std::string_view(row.Caption()) : std::string_view(Cell(row, i, 0));
        if (!laterKeys.insert(key).second) superseded[static_cast<std::size_t>(i)] = true;
    }

    for (int i = count - 1; i >= 0; --i) {
        const auto at = static_cast<std::size_t>(i);
        if (superseded[at]) {
            remove[at] = true;
            continue;
        }
        const BanRow& row = table.Item(i);
        if (isList) {
            remove[at] = ParseBanTime(Cell(row, i, 0)) < now;
        } else {
            const std::string& date = Cell(row, i, 1);
            const std::int64_t length = BanLength(Cell(row, i, 2), i);
            remove[at] = length * 60 + ParseBanTime(date) < now || length == 0;
        }
    }
    return table.DeleteRows(remove);
}

}  // namespace qev
