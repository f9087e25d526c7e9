// The in-memory table of the one open ban file: ordered columns and ordered
// rows, each row a caption followed by any number of sub-items. It holds plain
// Windows-1251 byte strings, never sorts, and imposes no limit of its own
// beyond 4 GiB of text in a single row.
//
// A million rows must be cheap to hold and to walk, so a row is a small
// handle to its cells packed in one block of bytes:
//   u32 cell count (>= 1: the caption is cell 0; the top bit set when a
//   kept value follows), the i32 kept value if any, u32 end offset of each
//   cell, then the cells' bytes back to back.
// Rows that a reader loads live in the table's arena; rows made one by one
// (edits, new rows) own their block. Every change goes through BanTable so
// that observers (the window's model) learn of it. References and views
// into rows stay valid until the next change of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qev {

struct BanColumn {
    std::string Caption;
    int Width = 50;  // pixels; only the view uses it
};

class BanRowArena;

class BanRow {
public:
    BanRow();
    explicit BanRow(std::string_view caption, const std::vector<std::string>& subItems = {});
    BanRow(const BanRow& other);
    BanRow& operator=(const BanRow& other);
    BanRow(BanRow&& other) noexcept;
    BanRow& operator=(BanRow&& other) noexcept;
    ~BanRow() = default;

    std::string_view Caption() const { return Cell(0); }
    int SubItemsCount() const { return CellCount() - 1; }
    // Throws EStringListError unless 0 <= j < SubItemsCount().
    std::string_view SubItemsGet(int j) const;
    // Cell k: 0 is the caption, k >= 1 is sub-item k - 1; 0 <= k < CellCount().
    std::string_view Cell(int k) const;
    int CellCount() const;
    // The bytes of all cells back to back, the caption first, as the row
    // holds them: one place to scan a whole row at once.
    std::string_view CellBytes() const;
    // Copies of the sub-items, for callers that want owned strings.
    std::vector<std::string> SubItems() const;
    // A number a reader kept beside the cells (a ban list row: its Minutes as
    // stored). It stays with the row through edits and copies; what it means
    // and whether it still holds is the reader's business. Not compared.
    std::optional<std::int32_t> KeptValue() const;

    // Changes for a row outside a table; rows inside a table change through
    // BanTable so that observers hear of it.
    void SetCaption(std::string_view text);
    void SubItemsAdd(std::string_view text);
    // Throws EStringListError unless 0 <= j < SubItemsCount(); never appends.
    void SubItemsPut(int j, std::string_view text);

    friend bool operator==(const BanRow& a, const BanRow& b);

    // The row itself when it owns its cells, else a copy that does: a row
    // kept in a table must not depend on another table's arena.
    static BanRow Owning(BanRow row);

private:
    friend class BanRowArena;
    struct AdoptTag {};
    BanRow(AdoptTag, const char* packed) : packed_(packed) {}
    void Repack(int replacedCell, std::string_view text, bool append);

    const char* packed_;             // the packed cells, in owned_ or in an arena
    std::unique_ptr<char[]> owned_;  // set when the row owns its block
};

// The bulk store that readers fill: rows packed back to back in large blocks.
class BanRowArena {
public:
    BanRowArena() = default;
    BanRowArena(const BanRowArena&) = delete;
    BanRowArena& operator=(const BanRowArena&) = delete;

    // A row of the given cells (cells[0] is the caption), living in this arena.
    BanRow Add(const std::string_view* cells, std::size_t count, std::optional<std::int32_t> kept = std::nullopt);

private:
    char* Allocate(std::size_t bytes);
    struct FreeBlock {
        std::size_t size;
        void operator()(char* block) const;
    };
    std::vector<std::unique_ptr<char, FreeBlock>> blocks_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};

// Rows and the arena they live in, as a reader hands them to a table.
struct BanRows {
    std::unique_ptr<BanRowArena> arena = std::make_unique<BanRowArena>();
    std::vector<BanRow> rows;

    void Add(const std::string_view* cells, std::size_t count, std::optional<std::int32_t> kept = std::nullopt) {
        rows.push_back(arena->Add(cells, count, kept));
    }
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
    // Puts rows in at positions (their positions afterwards, rising), in one
    // change: the inverse of DeleteRows. The selected row stays selected.
    void InsertRows(const std::vector<int>& positions, std::vector<BanRow> rows);

    // Cells of row i; SubItemsPut throws EStringListError like BanRow's.
    void SetCaption(int i, std::string_view text);
    void SubItemsAdd(int i, std::string_view text);
    void SubItemsPut(int i, int j, std::string_view text);
    void ReplaceRow(int i, BanRow row);

    // Replaces columns and rows at once (a reader's result); no row selected.
    void Assign(std::vector<BanColumn> columns, std::vector<BanRow> rows);
    void Assign(std::vector<BanColumn> columns, BanRows rows);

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
    std::unique_ptr<BanRowArena> arena_;  // where loaded rows live
    int selected_ = -1;
    std::vector<BanTableObserver*> observers_;
};

}  // namespace qev
