/*
 * Translates between table rows and list rows, and passes the table's changes on to the list's
 * observers in list rows. Without hiding the two numberings are the same and calls pass straight
 * through. While hiding, shown_ holds the visible table rows in rising order and order_ holds each
 * row's end, and both must follow every table change before a row is looked up. A change of the
 * judging time goes through order_ to find the rows that flip, which are then shown or hidden one
 * by one or by a rebuild.
 */
#include "visible_rows.h"

#include <algorithm>

#include "ban_end.h"

namespace qev {
namespace {

// More rows than this turning ended or running at once are told as one
// change of layout: a view takes each single change in a time that grows
// with the list.
constexpr std::size_t kMostSingleChanges = 4;

}  // namespace

VisibleRows::VisibleRows(BanTable& table, BanTime judgingTime) : table_(table), now_(judgingTime) {
    table_.AddObserver(this);
}

VisibleRows::~VisibleRows() {
    table_.RemoveObserver(this);
}

int VisibleRows::Count() const {
    return hiding_ ? static_cast<int>(shown_.size()) : table_.ItemsCount();
}

int VisibleRows::TableRow(int listRow) const {
    if (listRow < 0 || listRow >= Count()) return -1;
    return hiding_ ? shown_[static_cast<std::size_t>(listRow)] : listRow;
}

int VisibleRows::ListRow(int tableRow) const {
    if (tableRow < 0 || tableRow >= table_.ItemsCount()) return -1;
    if (!hiding_) return tableRow;
    // Place gives an insertion point even for a hidden row, so the entry found there must be
    // compared. With shown_ {0, 2, 5}, row 2 gives 1, but row 3 gives place 2, which holds 5,
    // hence -1.
    const int at = Place(tableRow);
    return at < Count() && shown_[static_cast<std::size_t>(at)] == tableRow ? at : -1;
}

int VisibleRows::Place(int tableRow) const {
    return static_cast<int>(std::lower_bound(shown_.begin(), shown_.end(), tableRow) - shown_.begin());
}

bool VisibleRows::Ended(int tableRow) const {
    // The order exists only while hiding; otherwise the end is worked out from the table's row on
    // each call.
    if (order_.Built()) return order_.Ended(tableRow, now_);
    const auto end = BanEndOfRow(table_, tableRow);
    return end && end->EndedBefore(now_);
}

void VisibleRows::Rebuild() {
    shown_.clear();
    if (!hiding_) return;
    shown_.reserve(static_cast<std::size_t>(table_.ItemsCount()));
    for (int row = 0; row < table_.ItemsCount(); ++row)
        if (!order_.Ended(row, now_)) shown_.push_back(row);
}

void VisibleRows::SetHiding(bool hide) {
    if (hide == hiding_) return;
    Notify([](ListObserver& o) { o.LayoutAboutToChange(); });
    hiding_ = hide;
    if (hide) {
        // Built before Rebuild, which reads the keys from it.
        order_.Build(table_);
    } else {
        order_.Clear();
        // Swapping with an empty vector releases the memory, which clear() would not promise.
        std::vector<int>().swap(shown_);
    }
    Rebuild();
    Notify([](ListObserver& o) { o.LayoutChanged(); });
}

void VisibleRows::SetJudgingTime(BanTime now) {
    const BanTime before = now_;
    // Stored before the early return, so that an empty table's later rows are judged by the new
    // time too.
    now_ = now;
    if (table_.ItemsCount() == 0 || table_.ColumnsCount() == 0 || before == now) return;
    if (!hiding_) {
        // Any row may have turned ended or running.
        const int last = table_.ItemsCount() - 1, lastCell = table_.ColumnsCount() - 1;
        Notify([&](ListObserver& o) { o.RowsChanged(0, last, 0, lastCell); });
        return;
    }
    const std::vector<int> flipped = order_.Flipped(before, now);
    if (flipped.size() > kMostSingleChanges) {
        Notify([](ListObserver& o) { o.LayoutAboutToChange(); });
        Rebuild();
        Notify([](ListObserver& o) { o.LayoutChanged(); });
        return;
    }
    for (const int row : flipped) {
        // now_ is already the new time, so this is the state the row has to reach. Each pass looks
        // its place up afresh, as the passes before may have shifted the list.
        if (order_.Ended(row, now_))
            HideRow(row);
        else
            ShowRow(row);
    }
}

void VisibleRows::ShowRow(int tableRow) {
    const int at = Place(tableRow);
    if (at < Count() && shown_[static_cast<std::size_t>(at)] == tableRow) return;
    Notify([at](ListObserver& o) { o.RowsAboutToBeInserted(at, at); });
    shown_.insert(shown_.begin() + at, tableRow);
    Notify([at](ListObserver& o) { o.RowsInserted(at, at); });
}

void VisibleRows::HideRow(int tableRow) {
    const int at = ListRow(tableRow);
    if (at < 0) return;
    Notify([at](ListObserver& o) { o.RowsAboutToBeRemoved(at, at); });
    shown_.erase(shown_.begin() + at);
    Notify([at](ListObserver& o) { o.RowsRemoved(at, at); });
}

void VisibleRows::RowsAboutToBeInserted(int first, int last) {
    // While hiding, which new rows show is known only once they are in.
    if (!hiding_) Notify([=](ListObserver& o) { o.RowsAboutToBeInserted(first, last); });
}

void VisibleRows::RowsInserted(int first, int last) {
    if (!hiding_) {
        Notify([=](ListObserver& o) { o.RowsInserted(first, last); });
        return;
    }
    // The keys must take in the new rows first, as Ended below looks them up by their new table
    // positions.
    order_.Inserted(table_, first, last);
    const int count = last - first + 1;
    const int at = Place(first);
    // With shown_ {0, 2, 5} and rows 2 to 3 inserted, at is 1 and shown_ becomes {0, 4, 7}. If
    // only row 3 has not ended, it goes in at list row 1, giving {0, 3, 4, 7}.
    for (auto row = shown_.begin() + at; row != shown_.end(); ++row) *row += count;
    std::vector<int> added;
    for (int row = first; row <= last; ++row)
        if (!order_.Ended(row, now_)) added.push_back(row);
    if (added.empty()) return;
    const int end = at + static_cast<int>(added.size()) - 1;
    Notify([=](ListObserver& o) { o.RowsAboutToBeInserted(at, end); });
    shown_.insert(shown_.begin() + at, added.begin(), added.end());
    Notify([=](ListObserver& o) { o.RowsInserted(at, end); });
}

void VisibleRows::RowsAboutToBeRemoved(int first, int last) {
    // Kept for RowsRemoved, so that both calls name the same list rows. With shown_ {0, 2, 5},
    // removing 2 to 4 gives list row 1 alone; removing 3 to 4 gives 2 and 1, an empty range that
    // the list never hears of.
    removing_[0] = hiding_ ? Place(first) : first;
    removing_[1] = hiding_ ? Place(last + 1) - 1 : last;
    if (removing_[1] < removing_[0]) return;
    const int a = removing_[0], b = removing_[1];
    Notify([=](ListObserver& o) { o.RowsAboutToBeRemoved(a, b); });
}

void VisibleRows::RowsRemoved(int first, int last) {
    const int a = removing_[0], b = removing_[1];
    if (hiding_) {
        order_.Removed(first, last);
        // An empty range has b + 1 equal to a, so nothing is erased, but the rows after it still
        // have to move down.
        shown_.erase(shown_.begin() + a, shown_.begin() + b + 1);
        const int count = last - first + 1;
        for (auto row = shown_.begin() + a; row != shown_.end(); ++row) *row -= count;
    }
    if (b < a) return;
    Notify([=](ListObserver& o) { o.RowsRemoved(a, b); });
}

void VisibleRows::RowChanged(int row, int firstCell, int lastCell) {
    const int columns = table_.ColumnsCount();
    if (hiding_) {
        order_.Changed(table_, row);
        // shown_ still tells the state before the change and order_ the one after it; where they
        // disagree, the row is inserted or removed instead of reported as changed.
        const bool shown = ListRow(row) >= 0, ended = order_.Ended(row, now_);
        if (shown && ended) return HideRow(row);
        if (!shown && !ended) return ShowRow(row);
        if (!shown) return;
    }
    // Cells past the last column are not shown; the ended colour covers the row.
    if (firstCell >= columns) return;
    const int at = ListRow(row);
    Notify([=](ListObserver& o) { o.RowsChanged(at, at, 0, std::max(0, std::min(lastCell, columns - 1))); });
}

void VisibleRows::AboutToReset() {
    Notify([](ListObserver& o) { o.AboutToReset(); });
}

void VisibleRows::Reset() {
    // The old keys belong to the replaced rows, so they are built anew before Rebuild picks the
    // visible ones.
    if (hiding_) order_.Build(table_);
    Rebuild();
    Notify([](ListObserver& o) { o.Reset(); });
}

void VisibleRows::AddObserver(ListObserver* observer) {
    observers_.push_back(observer);
}

void VisibleRows::RemoveObserver(ListObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace qev
