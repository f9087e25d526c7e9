#include "ban_table.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "string_list_error.h"

namespace qev {
namespace {

// The packed form of a row with an empty caption and no sub-items.
alignas(4) constexpr char kEmptyRow[8] = {1, 0, 0, 0, 0, 0, 0, 0};
// Set in the cell count when a kept value (4 bytes) follows it.
constexpr std::uint32_t kKeptFlag = 0x80000000u;

std::uint32_t ReadU32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void WriteU32(char* p, std::uint32_t v) {
    std::memcpy(p, &v, sizeof v);
}

std::size_t HeaderSize(bool kept) {
    return kept ? 8 : 4;
}

std::size_t PackedSize(const std::string_view* cells, std::size_t count, std::optional<std::int32_t> kept) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) bytes += cells[i].size();
    if (bytes > UINT32_MAX || count > (kKeptFlag - 8) / 4) throw std::length_error("a row holds more than 4 GiB");
    return HeaderSize(kept.has_value()) + 4 * count + bytes;
}

void Pack(char* out, const std::string_view* cells, std::size_t count, std::optional<std::int32_t> kept) {
    WriteU32(out, static_cast<std::uint32_t>(count) | (kept ? kKeptFlag : 0));
    if (kept) WriteU32(out + 4, static_cast<std::uint32_t>(*kept));
    out += HeaderSize(kept.has_value());
    char* data = out + 4 * count;
    std::uint32_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!cells[i].empty()) std::memcpy(data + end, cells[i].data(), cells[i].size());
        end += static_cast<std::uint32_t>(cells[i].size());
        WriteU32(out + 4 * i, end);
    }
}

// A block of its own holding the packed cells.
std::unique_ptr<char[]> PackedBlock(const std::vector<std::string_view>& cells, std::optional<std::int32_t> kept) {
    auto block = std::make_unique<char[]>(PackedSize(cells.data(), cells.size(), kept));
    Pack(block.get(), cells.data(), cells.size(), kept);
    return block;
}

std::vector<std::string_view> Cells(const BanRow& row) {
    std::vector<std::string_view> cells;
    cells.reserve(static_cast<std::size_t>(row.CellCount()));
    for (int k = 0; k < row.CellCount(); ++k) cells.push_back(row.Cell(k));
    return cells;
}

}  // namespace

BanRow::BanRow() : packed_(kEmptyRow) {}

BanRow::BanRow(std::string_view caption, const std::vector<std::string>& subItems) : packed_(kEmptyRow) {
    std::vector<std::string_view> cells{caption};
    cells.insert(cells.end(), subItems.begin(), subItems.end());
    owned_ = PackedBlock(cells, std::nullopt);
    packed_ = owned_.get();
}

BanRow::BanRow(const BanRow& other) : packed_(kEmptyRow) {
    *this = other;
}

BanRow& BanRow::operator=(const BanRow& other) {
    if (this == &other) return *this;
    if (other.packed_ == kEmptyRow) {
        owned_.reset();
        packed_ = kEmptyRow;
        return *this;
    }
    owned_ = PackedBlock(Cells(other), other.KeptValue());
    packed_ = owned_.get();
    return *this;
}

BanRow::BanRow(BanRow&& other) noexcept : packed_(other.packed_), owned_(std::move(other.owned_)) {
    other.packed_ = kEmptyRow;
}

BanRow& BanRow::operator=(BanRow&& other) noexcept {
    if (this != &other) {
        packed_ = other.packed_;
        owned_ = std::move(other.owned_);
        other.packed_ = kEmptyRow;
    }
    return *this;
}

int BanRow::CellCount() const {
    return static_cast<int>(ReadU32(packed_) & ~kKeptFlag);
}

std::optional<std::int32_t> BanRow::KeptValue() const {
    if ((ReadU32(packed_) & kKeptFlag) == 0) return std::nullopt;
    return static_cast<std::int32_t>(ReadU32(packed_ + 4));
}

std::string_view BanRow::Cell(int k) const {
    const std::string_view bytes = CellBytes();
    const char* ends = bytes.data() - 4 * static_cast<std::size_t>(CellCount());
    const std::uint32_t begin = k == 0 ? 0 : ReadU32(ends + 4 * static_cast<std::size_t>(k - 1));
    const std::uint32_t end = ReadU32(ends + 4 * static_cast<std::size_t>(k));
    return std::string_view(bytes.data() + begin, end - begin);
}

std::string_view BanRow::CellBytes() const {
    const std::uint32_t header = ReadU32(packed_);
    const std::size_t count = header & ~kKeptFlag;
    const char* ends = packed_ + HeaderSize((header & kKeptFlag) != 0);
    return std::string_view(ends + 4 * count, ReadU32(ends + 4 * (count - 1)));
}

std::string_view BanRow::SubItemsGet(int j) const {
    if (j < 0 || j >= SubItemsCount()) throw EStringListError(j);
    return Cell(j + 1);
}

std::vector<std::string> BanRow::SubItems() const {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(SubItemsCount()));
    for (int k = 1; k < CellCount(); ++k) items.emplace_back(Cell(k));
    return items;
}

void BanRow::Repack(int replacedCell, std::string_view text, bool append) {
    auto cells = Cells(*this);
    if (append)
        cells.push_back(text);
    else
        cells[static_cast<std::size_t>(replacedCell)] = text;
    // text may point into this row's own block: pack before letting it go.
    owned_ = PackedBlock(cells, KeptValue());
    packed_ = owned_.get();
}

void BanRow::SetCaption(std::string_view text) {
    Repack(0, text, false);
}

void BanRow::SubItemsAdd(std::string_view text) {
    Repack(0, text, true);
}

void BanRow::SubItemsPut(int j, std::string_view text) {
    if (j < 0 || j >= SubItemsCount()) throw EStringListError(j);
    Repack(j + 1, text, false);
}

BanRow BanRow::Owning(BanRow row) {
    if (row.owned_ || row.packed_ == kEmptyRow) return row;
    return BanRow(static_cast<const BanRow&>(row));
}

bool operator==(const BanRow& a, const BanRow& b) {
    if (a.CellCount() != b.CellCount()) return false;
    for (int k = 0; k < a.CellCount(); ++k)
        if (a.Cell(k) != b.Cell(k)) return false;
    return true;
}

void BanRowArena::FreeBlock::operator()(char* block) const {
#ifdef __linux__
    ::munmap(block, size);
#else
    delete[] block;
#endif
}

char* BanRowArena::Allocate(std::size_t bytes) {
    bytes = (bytes + 3) & ~std::size_t{3};  // keep every row 4-byte aligned
    if (used_ + bytes > capacity_) {
        // Blocks grow from 64 KiB to 8 MiB, so that small tables stay small.
        constexpr std::size_t kFirstBlock = std::size_t{64} << 10, kLargestBlock = std::size_t{8} << 20;
        const std::size_t next = capacity_ == 0 ? kFirstBlock : std::min(capacity_ * 2, kLargestBlock);
        capacity_ = std::max(next, bytes);
#ifdef __linux__
        // Large pages spare the many page faults of filling a big table.
        void* block = ::mmap(nullptr, capacity_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        if (capacity_ >= kLargestBlock) ::madvise(block, capacity_, MADV_HUGEPAGE);
        blocks_.emplace_back(static_cast<char*>(block), FreeBlock{capacity_});
#else
        blocks_.emplace_back(new char[capacity_], FreeBlock{capacity_});
#endif
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    used_ += bytes;
    return at;
}

BanRow BanRowArena::Add(const std::string_view* cells, std::size_t count, std::optional<std::int32_t> kept) {
    char* at = Allocate(PackedSize(cells, count, kept));
    Pack(at, cells, count, kept);
    return BanRow(BanRow::AdoptTag{}, at);
}

void BanTable::ColumnsClear() {
    if (columns_.empty()) return;
    Notify([](BanTableObserver& o) { o.AboutToReset(); });
    columns_.clear();
    Notify([](BanTableObserver& o) { o.Reset(); });
}

int BanTable::ColumnsAdd(std::string caption, int width) {
    Notify([](BanTableObserver& o) { o.AboutToReset(); });
    columns_.push_back(BanColumn{std::move(caption), width});
    Notify([](BanTableObserver& o) { o.Reset(); });
    return ColumnsCount() - 1;
}

void BanTable::SetColumnWidth(int i, int width) {
    columns_[static_cast<std::size_t>(i)].Width = width;
    Notify([](BanTableObserver& o) { o.ColumnsChanged(); });
}

void BanTable::ItemsClear() {
    Notify([](BanTableObserver& o) { o.AboutToReset(); });
    rows_.clear();
    arena_.reset();
    selected_ = -1;
    Notify([](BanTableObserver& o) { o.Reset(); });
}

int BanTable::ItemsAdd(BanRow row) {
    const int at = ItemsCount();
    Notify([at](BanTableObserver& o) { o.RowsAboutToBeInserted(at, at); });
    rows_.push_back(BanRow::Owning(std::move(row)));
    Notify([at](BanTableObserver& o) { o.RowsInserted(at, at); });
    return at;
}

void BanTable::Delete(int i) {
    Notify([i](BanTableObserver& o) { o.RowsAboutToBeRemoved(i, i); });
    rows_.erase(rows_.begin() + i);
    const int before = selected_;
    if (selected_ == i)
        selected_ = -1;
    else if (selected_ > i)
        --selected_;
    Notify([i](BanTableObserver& o) { o.RowsRemoved(i, i); });
    if (before != selected_) Notify([this](BanTableObserver& o) { o.SelectionChanged(selected_); });
}

int BanTable::DeleteRows(const std::vector<bool>& rowsToDelete) {
    const auto removed = static_cast<int>(std::count(rowsToDelete.begin(), rowsToDelete.end(), true));
    if (removed == 0) return 0;
    Notify([](BanTableObserver& o) { o.AboutToReset(); });
    std::size_t kept = 0;
    int newSelected = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rowsToDelete[i]) continue;
        if (static_cast<int>(i) == selected_) newSelected = static_cast<int>(kept);
        if (kept != i) rows_[kept] = std::move(rows_[i]);
        ++kept;
    }
    rows_.resize(kept);
    selected_ = newSelected;
    Notify([](BanTableObserver& o) { o.Reset(); });
    return removed;
}

void BanTable::InsertRows(const std::vector<int>& positions, std::vector<BanRow> rows) {
    if (rows.empty()) return;
    Notify([](BanTableObserver& o) { o.AboutToReset(); });
    std::vector<BanRow> merged;
    merged.reserve(rows_.size() + rows.size());
    std::size_t next = 0, kept = 0;
    int newSelected = -1;
    while (kept < rows_.size() || next < rows.size()) {
        if (next < rows.size() && (kept == rows_.size() || positions[next] == static_cast<int>(merged.size()))) {
            merged.push_back(BanRow::Owning(std::move(rows[next++])));
        } else {
            if (static_cast<int>(kept) == selected_) newSelected = static_cast<int>(merged.size());
            merged.push_back(std::move(rows_[kept++]));
        }
    }
    rows_ = std::move(merged);
    selected_ = newSelected;
    Notify([](BanTableObserver& o) { o.Reset(); });
}

void BanTable::SetCaption(int i, std::string_view text) {
    rows_[static_cast<std::size_t>(i)].SetCaption(text);
    Notify([i](BanTableObserver& o) { o.RowChanged(i, 0, 0); });
}

void BanTable::SubItemsAdd(int i, std::string_view text) {
    BanRow& row = rows_[static_cast<std::size_t>(i)];
    row.SubItemsAdd(text);
    const int cell = row.SubItemsCount();
    Notify([i, cell](BanTableObserver& o) { o.RowChanged(i, cell, cell); });
}

void BanTable::SubItemsPut(int i, int j, std::string_view text) {
    rows_[static_cast<std::size_t>(i)].SubItemsPut(j, text);
    Notify([i, j](BanTableObserver& o) { o.RowChanged(i, j + 1, j + 1); });
}

void BanTable::ReplaceRow(int i, BanRow row) {
    BanRow& target = rows_[static_cast<std::size_t>(i)];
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
    rows_ = std::move(rows.rows);
    arena_ = std::move(rows.arena);
    selected_ = -1;
    Notify([](BanTableObserver& o) { o.Reset(); });
}

void BanTable::SetItemIndex(int i) {
    selected_ = (i >= 0 && i < ItemsCount()) ? i : -1;
    Notify([this](BanTableObserver& o) { o.SelectionChanged(selected_); });
}

void BanTable::AddObserver(BanTableObserver* observer) {
    observers_.push_back(observer);
}

void BanTable::RemoveObserver(BanTableObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace qev
