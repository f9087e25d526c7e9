// The in-memory table of the one open ban file: ordered columns and ordered
// rows, each row a caption followed by any number of sub-items. It holds plain
// Windows-1251 byte strings, never sorts, and imposes no limit of its own.
//
// Every change goes through BanTable so that observers (the window's model)
// learn of it; rows are read through const references that stay valid until
// the next change of the row list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qev {

struct BanColumn {
    std::string Caption;
    int Width = 50;  // pixels; only the view uses it
};

class BanRow {
public:
    BanRow() = default;
    explicit BanRow(std::string caption, std::vector<std::string> subItems = {})
        : caption_(std::move(caption)), subItems_(std::move(subItems)) {}

    const std::string& Caption() const { return caption_; }
    int SubItemsCount() const { return static_cast<int>(subItems_.size()); }
    // Throws EStringListError unless 0 <= j < SubItemsCount().
    const std::string& SubItemsGet(int j) const;
    const std::vector<std::string>& SubItems() const { return subItems_; }
    // Cell k: 0 is the caption, k >= 1 is sub-item k - 1 (which must exist).
    const std::string& Cell(int k) const { return k == 0 ? caption_ : SubItemsGet(k - 1); }
    int CellCount() const { return SubItemsCount() + 1; }

    // For building rows outside a table (readers, tests); rows inside a table
    // change through BanTable so that observers hear of it.
    void SetCaption(std::string text) { caption_ = std::move(text); }
    void SubItemsAdd(std::string text) { subItems_.push_back(std::move(text)); }
    // Throws EStringListError unless 0 <= j < SubItemsCount(); never appends.
    void SubItemsPut(int j, std::string text);

    friend bool operator==(const BanRow&, const BanRow&) = default;

private:
    std::string caption_;
    std::vector<std::string> subItems_;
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
    virtual void ColumnsChanged() = 0;  // captions or widths
    virtual void SelectionChanged(int selected) = 0;
};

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
    int ColumnsAdd(std::string caption, int width);  // returns the new column's position
    void SetColumnWidth(int i, int width);

    // Rows
    int ItemsCount() const { return static_cast<int>(rows_.size()); }
    const BanRow& Item(int i) const { return rows_[static_cast<std::size_t>(i)]; }
    const std::vector<BanRow>& Items() const { return rows_; }
    void ItemsClear();
    int ItemsAdd(BanRow row = {});  // appends; returns the new row's position
    void Delete(int i);
    // Removes every row whose flag is set, in one change; returns how many.
    // rowsToDelete has one entry per row.
    int DeleteRows(const std::vector<bool>& rowsToDelete);

    // Cells of row i; SubItemsPut throws EStringListError like BanRow's.
    void SetCaption(int i, std::string text);
    void SubItemsAdd(int i, std::string text);
    void SubItemsPut(int i, int j, std::string text);
    void ReplaceRow(int i, BanRow row);

    // Replaces columns and rows at once (a reader's result); no row selected.
    void Assign(std::vector<BanColumn> columns, std::vector<BanRow> rows);

    // Selection: at most one row; -1 when none.
    int Selected() const { return selected_; }
    void SetItemIndex(int i);  // -1 clears the selection

    void AddObserver(BanTableObserver* observer);
    void RemoveObserver(BanTableObserver* observer);

private:
    template <typename F>
    void Notify(F&& f) {
        for (BanTableObserver* o : observers_) f(*o);
    }

    std::vector<BanColumn> columns_;
    std::vector<BanRow> rows_;
    int selected_ = -1;
    std::vector<BanTableObserver*> observers_;
};

// Equal columns (captions only) and equal rows.
bool SameContent(const BanTable& a, const BanTable& b);

}  // namespace qev
