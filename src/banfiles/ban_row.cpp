/*
 * Reads, copies and changes one table row by switching on the tag in the low bits of its word,
 * which tells whether the address is a packed block, a line entry or a zone model. Edits share one
 * path: take views of the cells, pack them into a new block, then let Adopt free the old block and
 * take the new one. Copies of non-empty rows are packed the same way and so depend on no arena.
 * Moves hand over the word and leave the source on the static empty entry.
 */
#include "ban_row.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "ban_list_file.h"
#include "ban_row_layout.h"
#include "ban_time.h"
#include "string_list_error.h"

namespace qev {

using namespace row_layout;

namespace {

// The rooms are sized before the first view is taken, because a record's texts lie in them and a
// later resize would move those texts. The caller keeps rooms alive as long as the views.
std::vector<std::string_view> Cells(const BanRow& row, std::vector<CellRoom>& rooms) {
    std::vector<std::string_view> cells;
    rooms.resize(static_cast<std::size_t>(row.CellCount()));
    cells.reserve(rooms.size());
    for (int k = 0; k < row.CellCount(); ++k) cells.push_back(row.Cell(k, rooms[static_cast<std::size_t>(k)]));
    return cells;
}

// A block of its own holding the packed cells.
std::unique_ptr<char[]> PackedBlock(const std::vector<std::string_view>& cells, std::optional<std::int32_t> kept,
                                    bool readerTexts) {
    auto block = std::make_unique<char[]>(PackedSize(cells.data(), cells.size(), kept));
    Pack(block.get(), cells.data(), cells.size(), kept, readerTexts);
    return block;
}

// A record's text of cell k (0: the id, 1: the ban end) made in room.
std::string_view RecordText(const ZoneModel& zone, std::uint32_t id, std::int32_t minutes, int k, CellRoom& room) {
    if (k == 0) return std::string_view(room.text, FormatBanListId(id, room.text));
    // The stored minutes become seconds, so 90 is formatted as 5400; the scope has to last while
    // FormatBanTime runs.
    const LocalZoneScope scope(zone);
    return std::string_view(room.text, FormatBanTime(BanTime{minutes} * 60, room.text));
}

}  // namespace

BanRow::BanRow() noexcept : word_(reinterpret_cast<std::uintptr_t>(kEmptyRow)) {}

// Delegating first gives word_ a valid value for the Release inside Adopt. Caption "a" with
// sub-item "bc" packs into 15 bytes: count 2, end offsets 1 and 3, then "abc".
BanRow::BanRow(std::string_view caption, const std::vector<std::string>& subItems) : BanRow() {
    std::vector<std::string_view> cells{caption};
    cells.insert(cells.end(), subItems.begin(), subItems.end());
    Adopt(PackedBlock(cells, std::nullopt, false));
}

BanRow::BanRow(const BanRow& other) : BanRow() {
    *this = other;
}

BanRow& BanRow::operator=(const BanRow& other) {
    if (this == &other) return *this;
    if (other.word_ == reinterpret_cast<std::uintptr_t>(kEmptyRow)) {
        Release();
        return *this;
    }
    std::vector<CellRoom> rooms;
    // The new block is complete before Adopt frees the old one, so a throw while packing leaves
    // this row as it was.
    Adopt(PackedBlock(Cells(other, rooms), other.KeptValue(), other.HoldsReaderTexts()));
    return *this;
}

BanRow::BanRow(BanRow&& other) noexcept : word_(other.word_), extra_(other.extra_) {
    // Without this both rows would delete the same block. The extra_ left behind is not read under
    // the empty entry's tag.
    other.word_ = reinterpret_cast<std::uintptr_t>(kEmptyRow);
}

BanRow& BanRow::operator=(BanRow&& other) noexcept {
    if (this != &other) {
        Release();
        word_ = other.word_;
        extra_ = other.extra_;
        other.word_ = reinterpret_cast<std::uintptr_t>(kEmptyRow);
    }
    return *this;
}

BanRow::~BanRow() {
    Release();
}

void BanRow::Release() noexcept {
    if (TagOf() == kOwned) delete[] Entry();
    word_ = reinterpret_cast<std::uintptr_t>(kEmptyRow);
}

void BanRow::Adopt(std::unique_ptr<char[]> block) {
    Release();
    word_ = reinterpret_cast<std::uintptr_t>(block.release()) | kOwned;
}

int BanRow::CellCount() const {
    if (TagOf() == kRecord) return 2;
    return static_cast<int>(ReadU32(Entry()) & kCountMask);
}

std::optional<std::int32_t> BanRow::KeptValue() const {
    switch (TagOf()) {
        case kRecord: return RecordMinutes();
        // A line must not reach PackedKept: kWholeLineFlag is the same bit as kKeptFlag, so field
        // offsets would pass for a kept value.
        case kLine: return std::nullopt;
        default: return PackedKept(Entry());
    }
}

bool BanRow::HoldsReaderTexts() const {
    switch (TagOf()) {
        case kRecord: return true;
        // The same clash exists here between kNarrowFlag and kReaderTextsFlag.
        case kLine: return false;
        default: return (ReadU32(Entry()) & kReaderTextsFlag) != 0;
    }
}

std::string_view BanRow::SourceLine() const {
    if (TagOf() != kLine) return {};
    return LineEntrySource(Entry(), Line());
}

bool BanRow::IsReaderLine() const {
    return TagOf() == kLine;
}

std::optional<BanListRecord> BanRow::SourceRecord() const {
    if (TagOf() != kRecord) return std::nullopt;
    return BanListRecord{RecordId(), RecordMinutes()};
}

std::string_view BanRow::Cell(int k, CellRoom& room) const {
    switch (TagOf()) {
        case kRecord:
            return RecordText(*reinterpret_cast<const ZoneModel*>(Entry()), RecordId(), RecordMinutes(), k, room);
        case kLine: return LineEntryCell(Entry(), Line(), k);
        default: return PackedCell(Entry(), k);
    }
}

std::string_view BanRow::Cell(int k) const {
    if (TagOf() == kRecord) {
        // The texts are made once and kept, so that views of them last.
        CellRoom id, end;
        // The row turns from a record into an owned block, so SourceRecord gives nothing from now
        // on, while KeptValue finds the minutes in the block.
        word_ = reinterpret_cast<std::uintptr_t>(
                    PackedBlock({Cell(0, id), Cell(1, end)}, RecordMinutes(), true).release()) |
                kOwned;
    }
    CellRoom unused;
    return Cell(k, unused);
}

std::string_view BanRow::SubItemsGet(int j) const {
    if (j < 0 || j >= SubItemsCount()) throw EStringListError(j);
    return Cell(j + 1);
}

std::vector<std::string> BanRow::SubItems() const {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(SubItemsCount()));
    CellRoom room;
    // One room is enough, since each text is copied into its string before the next one overwrites
    // it.
    for (int k = 1; k < CellCount(); ++k) items.emplace_back(Cell(k, room));
    return items;
}

// With append, replacedCell is ignored. The kept value survives the edit, but the reader texts
// flag is dropped even when the new text equals the old.
void BanRow::Repack(int replacedCell, std::string_view text, bool append) {
    std::vector<CellRoom> rooms;
    auto cells = Cells(*this, rooms);
    if (append)
        cells.push_back(text);
    else
        cells[static_cast<std::size_t>(replacedCell)] = text;
    // text may point into this row's own block: pack before letting it go.
    Adopt(PackedBlock(cells, KeptValue(), false));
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
    if (row.TagOf() == kOwned || row.word_ == reinterpret_cast<std::uintptr_t>(kEmptyRow)) return row;
    // The cast picks the copy constructor; a move would keep pointing into the arena.
    return BanRow(static_cast<const BanRow&>(row));
}

bool operator==(const BanRow& a, const BanRow& b) {
    if (a.CellCount() != b.CellCount()) return false;
    // Two rooms, because both rows may be records whose texts are needed at the same time.
    CellRoom roomA, roomB;
    for (int k = 0; k < a.CellCount(); ++k)
        if (a.Cell(k, roomA) != b.Cell(k, roomB)) return false;
    return true;
}

}  // namespace qev
