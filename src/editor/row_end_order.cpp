#include "row_end_order.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "ban_end.h"
#include "two_threads.h"

namespace qev {

BanTime RowEndOrder::KeyOfRow(const BanTable& table, int row) {
    const auto end = BanEndOfRow(table, row);
    if (!end) return std::numeric_limits<BanTime>::max();
    if (end->noLength) return std::numeric_limits<BanTime>::min();
    return end->end;
}

void RowEndOrder::Build(const BanTable& table) {
    const auto n = static_cast<std::size_t>(table.ItemsCount());
    // Sorted as (key, row) pairs side by side: a million rows sort several
    // times faster than positions compared through their keys. Each half is
    // judged and sorted on a thread of its own, then the halves merged.
    std::vector<std::pair<BanTime, int>> sorted(n);
    keys_.resize(n);
    const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    const std::size_t cut = SplitInTwo(n, kTwoThreadRows, [&](std::size_t begin, std::size_t end) {
        const LocalZoneScope zone;  // the zone as each thread finds it: the same
        for (std::size_t i = begin; i < end; ++i) {
            keys_[i] = KeyOfRow(table, static_cast<int>(i));
            sorted[i] = {keys_[i], static_cast<int>(i)};
        }
        // Rows of equal keys may come in any order.
        std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(begin),
                  sorted.begin() + static_cast<std::ptrdiff_t>(end), byKey);
    });
    std::inplace_merge(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(cut), sorted.end(), byKey);
    order_.resize(n);
    for (std::size_t i = 0; i < n; ++i) order_[i] = sorted[i].second;
    built_ = true;
}

void RowEndOrder::Clear() {
    built_ = false;
    std::vector<BanTime>().swap(keys_);
    std::vector<int>().swap(order_);
}

std::vector<int>::const_iterator RowEndOrder::LowerBound(BanTime key) const {
    return std::partition_point(order_.begin(), order_.end(),
                                [this, key](int row) { return keys_[static_cast<std::size_t>(row)] < key; });
}

void RowEndOrder::Place(int row) {
    const auto at = LowerBound(keys_[static_cast<std::size_t>(row)]);
    order_.insert(order_.begin() + (at - order_.cbegin()), row);
}

void RowEndOrder::Inserted(const BanTable& table, int first, int last) {
    const int count = last - first + 1;
    for (int& row : order_)
        if (row >= first) row += count;
    keys_.insert(keys_.begin() + first, static_cast<std::size_t>(count), 0);
    for (int row = first; row <= last; ++row) {
        keys_[static_cast<std::size_t>(row)] = KeyOfRow(table, row);
        Place(row);
    }
}

void RowEndOrder::Removed(int first, int last) {
    const int count = last - first + 1;
    order_.erase(
        std::remove_if(order_.begin(), order_.end(), [first, last](int row) { return row >= first && row <= last; }),
        order_.end());
    for (int& row : order_)
        if (row > last) row -= count;
    keys_.erase(keys_.begin() + first, keys_.begin() + last + 1);
}

void RowEndOrder::Changed(const BanTable& table, int row) {
    const BanTime key = KeyOfRow(table, row);
    if (key == keys_[static_cast<std::size_t>(row)]) return;
    order_.erase(std::find(order_.begin(), order_.end(), row));
    keys_[static_cast<std::size_t>(row)] = key;
    Place(row);
}

std::vector<int> RowEndOrder::Flipped(BanTime from, BanTime to) const {
    // Ended at t when key < t: the state differs for keys in [low, high).
    const auto begin = LowerBound(std::min(from, to));
    const auto end = LowerBound(std::max(from, to));
    std::vector<int> rows(begin, end);
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace qev
