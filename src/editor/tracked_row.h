// One row of a BanTable followed through the table's changes: rows put in or
// taken out before it move its position, and the row itself being taken out,
// or the table being replaced wholesale, loses it. The editor dialog's OK
// writes the row it was opened on through one, wherever that row is by then
// and whatever the list selects meanwhile; the document's selection is one.
#pragma once

#include <functional>

#include "ban_table.h"

namespace qev {

class TrackedRow : private BanTableObserver {
public:
    // Follows row `row` of table (-1: no row) until destroyed; the table
    // must outlive it. moved, when given, hears every change of Row().
    TrackedRow(BanTable& table, int row, std::function<void()> moved = {});
    ~TrackedRow() override;
    TrackedRow(const TrackedRow&) = delete;
    TrackedRow& operator=(const TrackedRow&) = delete;

    // The row's position now; -1 once it is gone.
    int Row() const { return row_; }
    // Follows another row from now on (-1 or a row past the end: none).
    void Set(int row);

private:
    void RowsAboutToBeInserted(int, int) override {}
    void RowsInserted(int first, int last) override;
    void RowsAboutToBeRemoved(int, int) override {}
    void RowsRemoved(int first, int last) override;
    void RowChanged(int, int, int) override {}
    void AboutToReset() override {}
    void Reset() override { Move(-1); }
    void Move(int row);

    BanTable& table_;
    int row_;
    std::function<void()> moved_;
};

}  // namespace qev
