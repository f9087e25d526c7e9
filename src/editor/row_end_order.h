// The rows' ban ends in order, so that judging a large table at a time that
// moves on looks only at the rows whose ban ended (or, going back, had not
// yet ended) in between, not at every row. Built once from the table, then
// kept up to date through the table's single-row changes; a wholesale change
// of the table builds it again.
//
// Each row gets a key with "ended at t" exactly when key < t, by the rules of
// Delete old: its end; the smallest key for a ban log row of length 0; the
// largest for a row that cannot be judged, which never ends.
#pragma once

#include <cstddef>
#include <vector>

#include "ban_table.h"
#include "ban_time.h"

namespace qev {

class RowEndOrder {
public:
    static BanTime KeyOfRow(const BanTable& table, int row);

    // Keys and order of every row of table (under one LocalZoneScope).
    void Build(const BanTable& table);
    void Clear();
    bool Built() const { return built_; }

    bool Ended(int row, BanTime now) const { return keys_[static_cast<std::size_t>(row)] < now; }

    // The table's rows first .. last are new, removed or row changed its
    // cells; positions as the table's observers hear them.
    void Inserted(const BanTable& table, int first, int last);
    void Removed(int first, int last);
    void Changed(const BanTable& table, int row);

    // The rows judged differently at `to` than at `from`, ascending.
    std::vector<int> Flipped(BanTime from, BanTime to) const;

private:
    // The place in order_ of the first row whose key is not below key.
    std::vector<int>::const_iterator LowerBound(BanTime key) const;
    void Place(int row);

    bool built_ = false;
    std::vector<BanTime> keys_;  // by row position
    std::vector<int> order_;     // row positions by rising key
};

}  // namespace qev
