/*
 * Changes the columns and rows of a table and tells its observers. Adding or deleting a row and
 * wholesale changes call them before and after; changes to cells call them afterwards only. Rows
 * may point into shared stores, which arena_ and kept_ hold while the table may need them. A
 * caller that holds the result of Stores can take rows out with DeleteRows and return them through
 * InsertRows without copying their text.
 */
#include "ban_table.h"

#include <algorithm>

namespace qev {

void BanTable::ColumnsClear() {
    if (columns_.empty()) return;
    Notify([](BanTableObserver& o) { o.AboutToReset(); });
    columns_.clear();
    Notify([](BanTableObserver& o) { o.Reset(); });
}

int BanTable::ColumnsAdd(std::string caption) {
    Notify([](BanTableObserver& o) { o.AboutToReset(); });
    columns_.push_back(BanColumn{std::move(caption)});
    Notify([](BanTableObserver& o) { o.Reset(); });
    return ColumnsCount() - 1;
}

void BanTable::ItemsClear() {
    Notify([](BanTableObserver& o) { o.AboutToReset(); });
    rows_.clear();
    arena_.reset();
    kept_.clear();
    Notify([](BanTableObserver& o) { o.Reset(); });
}

int BanTable::ItemsAdd(BanRow row) {
    const int at = ItemsCount();
    Notify([at](BanTableObserver& o) { o.RowsAboutToBeInserted(at, at); });
    // Owning makes the row independent of the store its cells may lie in, since the table does not
    // hold that store.
    rows_.push_back(BanRow::Owning(std::move(row)));
    Notify([at](BanTableObserver& o) { o.RowsInserted(at, at); });
    return at;
}

void BanTable::Delete(int i) {
    Notify([i](BanTableObserver& o) { o.RowsAboutToBeRemoved(i, i); });
    rows_.erase(rows_.begin() + i);
    Notify([i](BanTableObserver& o) { o.RowsRemoved(i, i); });
}

int BanTable::DeleteRows(const std::vector<bool>& rowsToDelete, std::vector<BanRow>* taken) {
    const auto removed = static_cast<int>(std::count(rowsToDelete.begin(), rowsToDelete.end(), true));
    // With no flag set, observers see no reset.
    if (removed == 0) return 0;
    Notify([](BanTableObserver& o) { o.AboutToReset(); });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rowsToDelete[i]) {
            if (taken != nullptr) taken->push_back(std::move(rows_[i]));
            continue;
        }
        // Kept rows slide down over the gaps: flags 0 1 1 0 move row 3 to slot 1, and the resize
        // then leaves 2 rows.
        if (kept != i) rows_[kept] = std::move(rows_[i]);
        ++kept;
    }
    rows_.resize(kept);
    Notify([](BanTableObserver& o) { o.Reset(); });
    return removed;
}

RowStores BanTable::Stores() const {
    RowStores stores = kept_;
    if (arena_) stores.push_back(arena_);
    return stores;
}

void BanTable::InsertRows(const std::vector<int>& positions, std::vector<BanRow> rows, const RowStores& stores) {
    if (rows.empty()) return;
    // Stores are held before their rows go in, and one already held is not added again.
    for (const auto& store : stores)
        if (store != arena_ && std::find(kept_.begin(), kept_.end(), store) == kept_.end()) kept_.push_back(store);
    const bool keepAsTheyAre = !stores.empty();
    Notify([](BanTableObserver& o) { o.AboutToReset(); });
    std::vector<BanRow> merged;
    merged.reserve(rows_.size() + rows.size());
    std::size_t next = 0, kept = 0;
    while (kept < rows_.size() || next < rows.size()) {
        // A row goes in once the merged length reaches its position. A C with B D at 1 and 3 gives
        // A B C D; positions past the end append.
        if (next < rows.size() && (kept == rows_.size() || positions[next] == static_cast<int>(merged.size()))) {
            merged.push_back(keepAsTheyAre ? std::move(rows[next++]) : BanRow::Owning(std::move(rows[next++])));
        } else {
            merged.push_back(std::move(rows_[kept++]));
        }
    }
    rows_ = std::move(merged);
    Notify([](BanTableObserver& o) { o.Reset(); });
}

void BanTable::SetCaption(int i, std::string_view text) {
    rows_[static_cast<std::size_t>(i)].SetCaption(text);
    Notify([i](BanTableObserver& o) { o.RowChanged(i, 0, 0); });
}

void BanTable::SubItemsAdd(int i, std::string_view text) {
    BanRow& row = rows_[static_cast<std::size_t>(i)];
    row.SubItemsAdd(text);
    // The caption is cell 0, so the count after the append is the new cell's number.
    const int cell = row.SubItemsCount();
    Notify([i, cell](BanTableObserver& o) { o.RowChanged(i, cell, cell); });
}

void BanTable::SubItemsPut(int i, int j, std::string_view text) {
    rows_[static_cast<std::size_t>(i)].SubItemsPut(j, text);
    Notify([i, j](BanTableObserver& o) { o.RowChanged(i, j + 1, j + 1); });
}

void BanTable::ReplaceRow(int i, BanRow row) {
    BanRow& target = rows_[static_cast<std::size_t>(i)];
    // The larger count also covers cells that vanish: 5 cells replaced by 3 report 0 to 4.
    const int cells = std::max(target.CellCount(), row.CellCount());
    target = BanRow::Owning(std::move(row));
    Notify([i, cells](BanTableObserver& o) { o.RowChanged(i, 0, cells - 1); });
}

void BanTable::Assign(std::vector<BanColumn> columns, std::vector<BanRow> rows) {
    BanRows owned;
    owned.rows.reserve(rows.size());
    for (BanRow& row : rows) owned.rows.push_back(BanRow::Owning(std::move(row)));
    Assign(std::move(columns), std::move(owned));
}

void BanTable::Assign(std::vector<BanColumn> columns, BanRows rows) {
    Notify([](BanTableObserver& o) { o.AboutToReset(); });
    columns_ = std::move(columns);
    // The old rows go first, while the stores their cells may lie in are still held.
    rows_ = std::move(rows.rows);
    arena_ = std::move(rows.arena);
    kept_.clear();
    Notify([](BanTableObserver& o) { o.Reset(); });
}

void BanTable::AddObserver(BanTableObserver* observer) {
    // The table does not own the observer, which must be removed before it dies. Notify walks this
    // list directly, so observers must not change it during a call.
    observers_.push_back(observer);
}

void BanTable::RemoveObserver(BanTableObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace qev
