// The in-memory table of the one open ban file: ordered columns and ordered
// rows (ban_row.h). It holds plain Windows-1251 byte strings, never sorts,
// and imposes no limit of its own beyond 4 GiB of text in a single row.
// Every change goes through BanTable so that observers (the window's model)
// learn of it. References and views into rows stay valid until the next
// change of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ban_row.h"

namespace qev {

struct BanColumn {
    std::string Caption;
};

// Told of every change to a BanTable, after the change, except the
// "about to" calls which come before it. Row numbers are positions from 0.
class BanTableObserver {
public:
    virtual ~BanTableObserver() = default;
    virtual void RowsAboutToBeInserted(int first, int last) = 0;
    virtual void RowsInserted(int first, int last) = 0;
    virtual void RowsAboutToBeRemoved(int first, int last) = 0;
    virtual void RowsRemoved(int first, int last) = 0;
    virtual void RowChanged(int row, int firstCell, int lastCell) = 0;
    // Columns, rows or both replaced wholesale (a load, a clear, a purge).
    virtual void AboutToReset() = 0;
    virtual void Reset() = 0;
};

using RowStores = std::vector<std::shared_ptr<const BanRowArena>>;

class BanTable {
public:
    BanTable() = default;
    BanTable(const BanTable&) = delete;
    BanTable& operator=(const BanTable&) = delete;

    // Columns
    int ColumnsCount() const { return static_cast<int>(columns_.size()); }
    const BanColumn& Column(int i) const { return columns_[static_cast<std::size_t>(i)]; }
    const std::vector<BanColumn>& Columns() const { return columns_; }
    void ColumnsClear();
    int ColumnsAdd(std::string caption);  // returns the new column's position

    // Rows
    int ItemsCount() const { return static_cast<int>(rows_.size()); }
    const BanRow& Item(int i) const { return rows_[static_cast<std::size_t>(i)]; }
    const std::vector<BanRow>& Items() const { return rows_; }
    void ItemsClear();
    int ItemsAdd(BanRow row = {});  // appends; returns the new row's position
    void Delete(int i);
    // Removes every row whose flag is set, in one change; returns how many.
    // rowsToDelete has one entry per row. With taken, the removed rows are
    // moved there, in order: they may live in the stores Stores() keeps.
    int DeleteRows(const std::vector<bool>& rowsToDelete, std::vector<BanRow>* taken = nullptr);
    // Puts rows in at positions (their positions afterwards, rising), in one
    // change: the inverse of DeleteRows.
    // With stores (a RowStores() of this table, taken when the rows were
    // taken out), the rows go in as they are and the table keeps the stores;
    // otherwise rows are copied unless they own their cells.
    void InsertRows(const std::vector<int>& positions, std::vector<BanRow> rows, const RowStores& stores = {});
    // What keeps the rows a reader loaded alive: rows taken out of the table
    // stay valid while these are held.
    RowStores Stores() const;

    // Cells of row i; SubItemsPut throws EStringListError like BanRow's.
    void SetCaption(int i, std::string_view text);
    void SubItemsAdd(int i, std::string_view text);
    void SubItemsPut(int i, int j, std::string_view text);
    void ReplaceRow(int i, BanRow row);

    // Replaces columns and rows at once (a reader's result).
    void Assign(std::vector<BanColumn> columns, std::vector<BanRow> rows);
    void Assign(std::vector<BanColumn> columns, BanRows rows);

    void AddObserver(BanTableObserver* observer);
    void RemoveObserver(BanTableObserver* observer);

private:
    template <typename F>
    void Notify(F&& f) {
        for (BanTableObserver* o : observers_) f(*o);
    }

    std::vector<BanColumn> columns_;
    std::vector<BanRow> rows_;
    std::shared_ptr<BanRowArena> arena_;  // where loaded rows live
    RowStores kept_;                      // where rows put back in may live
    std::vector<BanTableObserver*> observers_;
};

}  // namespace qev
