// The rows a list shows: every row of the table, or under Hide expired only
// the rows whose ban has not ended at the judging time. It maps list rows to
// table rows and back, and retells the table's changes to the list in list
// rows. While hiding it keeps the rows' ends in order (RowEndOrder), so that
// a change of one row or a move of the judging time costs what changed, not
// the table.
#pragma once

#include <vector>

#include "ban_table.h"
#include "ban_time.h"
#include "list_observer.h"
#include "row_end_order.h"

namespace qev {

class VisibleRows : private BanTableObserver {
public:
    VisibleRows(BanTable& table, BanTime judgingTime);
    ~VisibleRows() override;
    VisibleRows(const VisibleRows&) = delete;
    VisibleRows& operator=(const VisibleRows&) = delete;

    int Count() const;
    // The table row at list row `listRow`; -1 outside the list.
    int TableRow(int listRow) const;
    // The list row of table row `tableRow`; -1 when it is hidden or none.
    int ListRow(int tableRow) const;
    int HiddenCount() const { return table_.ItemsCount() - Count(); }

    bool Hiding() const { return hiding_; }
    // Hides the rows whose ban has ended, or shows every row again; the
    // list hears a change of layout.
    void SetHiding(bool hide);

    // The moment rows are judged against.
    BanTime JudgingTime() const { return now_; }
    void SetJudgingTime(BanTime now);
    // Whether the table row's ban ended before the judging time; false for
    // a row that Delete old could not judge.
    bool Ended(int tableRow) const;

    void AddObserver(ListObserver* observer);
    void RemoveObserver(ListObserver* observer);

private:
    void RowsAboutToBeInserted(int first, int last) override;
    void RowsInserted(int first, int last) override;
    void RowsAboutToBeRemoved(int first, int last) override;
    void RowsRemoved(int first, int last) override;
    void RowChanged(int row, int firstCell, int lastCell) override;
    void AboutToReset() override;
    void Reset() override;

    // The list row a shown table row has, or would have.
    int Place(int tableRow) const;
    void ShowRow(int tableRow);
    void HideRow(int tableRow);
    void Rebuild();
    template <typename F>
    void Notify(F&& f) {
        for (ListObserver* o : observers_) f(*o);
    }

    BanTable& table_;
    BanTime now_;
    bool hiding_ = false;
    RowEndOrder order_;
    std::vector<int> shown_;       // while hiding: the table rows shown, rising
    int removing_[2] = {0, 0};     // list rows of the rows being removed
    std::vector<ListObserver*> observers_;
};

}  // namespace qev
