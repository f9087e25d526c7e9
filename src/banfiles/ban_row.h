// One row of the ban table: a caption followed by any number of sub-items,
// plain Windows-1251 byte strings.
//
// A million rows must be cheap to load, hold and walk, so a row is a 16-byte
// handle to one of four stores:
//   - packed cells in a block of its own (an edited or new row) or in an
//     arena (a bulk-built row): u32 cell count and flags, an optional i32
//     kept value, u32 end offset of each cell, then the cells' bytes;
//   - a line of a ban log as the reader found it in the file's bytes (the
//     arena keeps them): field offsets only, no copy of the cells;
//   - a ban list record: its Id and Minutes, whose two texts the row makes
//     when asked, through the zone model the reader took at load.
// Views into a row stay valid until the row changes or goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qev {

class ZoneModel;
class BanRowArena;

// An 8-byte ban list record's two numbers.
struct BanListRecord {
    std::uint32_t id;
    std::int32_t minutes;
};

// Room for a text that a row makes on demand (a ban list record's id or ban
// end), so that a caller walking many rows keeps nothing behind.
struct CellRoom {
    char text[32];
};

class BanRow {
public:
    BanRow() noexcept;
    explicit BanRow(std::string_view caption, const std::vector<std::string>& subItems = {});
    BanRow(const BanRow& other);
    BanRow& operator=(const BanRow& other);
    BanRow(BanRow&& other) noexcept;
    BanRow& operator=(BanRow&& other) noexcept;
    ~BanRow();

    std::string_view Caption() const { return Cell(0); }
    int SubItemsCount() const { return CellCount() - 1; }
    // Throws EStringListError unless 0 <= j < SubItemsCount().
    std::string_view SubItemsGet(int j) const;
    // Cell k: 0 is the caption, k >= 1 is sub-item k - 1; 0 <= k < CellCount().
    // A ban list record makes its texts the first time one is asked for
    // and keeps them from then on (one thread at a time for such a row).
    std::string_view Cell(int k) const;
    // The same without keeping anything: a text made on demand is made in
    // room, and the view lives as long as room and the row. Safe from
    // several threads at once on one row.
    std::string_view Cell(int k, CellRoom& room) const;
    int CellCount() const;
    // Copies of the sub-items, for callers that want owned strings.
    std::vector<std::string> SubItems() const;
    // A number a reader kept beside the cells (a ban list row: its Minutes as
    // stored). It stays with the row through edits and copies; what it means
    // and whether it still holds is the reader's business. Not compared.
    std::optional<std::int32_t> KeptValue() const;
    // Whether the cells are still the texts the reader made of KeptValue():
    // no change has touched any cell since (copies keep it).
    bool HoldsReaderTexts() const;
    // The bytes of the line the reader made this row of, its CR LF included,
    // when the ban log writer would write exactly those bytes for the row;
    // empty otherwise. Such a row's cells hold neither LF nor a field end.
    std::string_view SourceLine() const;
    // Whether the row is a line of a ban log as the reader found it.
    bool IsReaderLine() const;
    // The ban list record the reader made this row of, while the row has
    // not been asked for a text to keep (Cell(k) without room) or changed.
    std::optional<BanListRecord> SourceRecord() const;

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
    // What word_ points at, told by its two low bits.
    enum Tag : std::uintptr_t { kShared = 0, kOwned = 1, kRecord = 2, kLine = 3 };
    static constexpr std::uintptr_t kTagMask = 3;
    BanRow(std::uintptr_t word, std::uint64_t extra) noexcept : word_(word), extra_(extra) {}

    Tag TagOf() const { return static_cast<Tag>(word_ & kTagMask); }
    const char* Entry() const { return reinterpret_cast<const char*>(word_ & ~kTagMask); }
    const char* Line() const { return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(extra_)); }
    std::uint32_t RecordId() const { return static_cast<std::uint32_t>(extra_); }
    std::int32_t RecordMinutes() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(extra_ >> 32)); }
    void Adopt(std::unique_ptr<char[]> block);
    void Release() noexcept;
    void Repack(int replacedCell, std::string_view text, bool append);

    // The packed, arena or line entry (tag in the low bits), or for a record
    // the zone model its texts are made through. Mutable: a record turns
    // into packed texts the first time Cell(k) is asked for one.
    mutable std::uintptr_t word_;
    // A line: its address in the file's bytes; a record: Id | Minutes << 32.
    mutable std::uint64_t extra_ = 0;
};

// A large block of bytes (an arena block, a file image) straight from the
// system; with largePages in large pages where it can, so that filling it
// costs few page faults. Not for a file image: where memory is fragmented
// the kernel may stop for seconds to compact it, and the image is the
// biggest block by far. With populate its pages are all made at once, a
// small part of what a fault per page costs, for a block that will be
// filled to its end anyway (the image of a file of known size).
struct LargeBlockFree {
    std::size_t size;
    void operator()(char* block) const;
};
using LargeBlock = std::unique_ptr<char, LargeBlockFree>;
LargeBlock NewLargeBlock(std::size_t size, bool largePages, bool populate = false);  // throws std::bad_alloc

// The bulk store that readers fill: packed rows and line entries back to
// back in large blocks, the file images that line rows point into, and the
// zone model that record rows make their texts through.
class BanRowArena {
public:
    BanRowArena();
    ~BanRowArena();
    BanRowArena(const BanRowArena&) = delete;
    BanRowArena& operator=(const BanRowArena&) = delete;

    // A row of the given cells (cells[0] is the caption), living in this arena.
    BanRow Add(const std::string_view* cells, std::size_t count, std::optional<std::int32_t> kept = std::nullopt);
    // A row of a ban log line (no LF, no CR before it) whose fields are the
    // given views into line; the line must live in an image this arena keeps.
    // endedByCrLf: the line ended with CR LF in the file.
    BanRow AddLine(std::string_view line, const std::vector<std::string_view>& fields, bool endedByCrLf);
    // A ban list record's row; its texts are made through Zone().
    BanRow Record(std::uint32_t id, std::int32_t minutes);

    // Keeps the bytes that line rows point into; they never move.
    void KeepImage(LargeBlock image);
    // The zone model record rows make their texts through: the local zone
    // as it was when the first record was added (or Zone was first asked).
    const ZoneModel& Zone();
    // Takes over everything another arena holds (rows made by it stay valid).
    void Absorb(BanRowArena& other);

private:
    char* Allocate(std::size_t bytes);
    std::vector<LargeBlock> blocks_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    std::vector<LargeBlock> images_;
    std::vector<std::unique_ptr<ZoneModel>> zones_;  // the first is Zone()
    const ZoneModel* zone_;
};

// Rows and the arena they live in, as a reader hands them to a table.
struct BanRows {
    std::unique_ptr<BanRowArena> arena = std::make_unique<BanRowArena>();
    std::vector<BanRow> rows;

    void Add(const std::string_view* cells, std::size_t count, std::optional<std::int32_t> kept = std::nullopt) {
        rows.push_back(arena->Add(cells, count, kept));
    }
    // Appends other's rows after these, taking over its arena.
    void Append(BanRows&& other);
};

}  // namespace qev
