// One row of a BanTable followed through the table's changes: rows put in or
// taken out before it move its position, and the row itself being taken out,
// or the table being replaced wholesale, loses it. The editor dialog holds
// one, so that its OK writes the row it was opened on, wherever that row is
// by then and whatever the list selects meanwhile.
#pragma once

#include "ban_table.h"

namespace qev {

class TrackedRow : private BanTableObserver {
public:
    // Follows row `row` of table (-1: no row) until destroyed; the table
    // must outlive it.
    TrackedRow(BanTable& table, int row);
    ~TrackedRow() override;
    TrackedRow(const TrackedRow&) = delete;
    TrackedRow& operator=(const TrackedRow&) = delete;

    // The row's position now; -1 once it is gone.
    int Row() const { return row_; }

private:
    void RowsAboutToBeInserted(int, int) override {}
    void RowsInserted(int first, int last) override;
    void RowsAboutToBeRemoved(int, int) override {}
    void RowsRemoved(int first, int last) override;
    void RowChanged(int, int, int) override {}
    void AboutToReset() override {}
    void Reset() override { row_ = -1; }
    void ColumnsChanged() override {}
    void SelectionChanged(int) override {}

    BanTable& table_;
    int row_;
};

}  // namespace qev
