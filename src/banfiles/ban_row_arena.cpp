/*
 * Hands out row handles over memory that stays in place: entries are carved from growing blocks,
 * while line rows point into kept file images and record rows at a zone model. A row carries only
 * an address and a tag and frees nothing here, so the arena has to outlive it. When two results
 * are joined, ownership of blocks, images and zones moves but their addresses do not, which keeps
 * existing rows usable.
 */
#include <algorithm>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "ban_file_layout.h"
#include "ban_row.h"
#include "ban_row_layout.h"
#include "zone_model.h"

namespace qev {

using namespace row_layout;

namespace {

// Whether fields (as the reader splits them out of line) sit in line just
// as the writer puts them: "_!ya", then "_!za" field "_!zb" each, then "_!yb".
bool LaidOutAsWritten(std::string_view line, const std::vector<std::string_view>& fields) {
    // Checking positions is enough: a field is followed by its end marker and preceded by its
    // start marker, so a gap of 8 bytes can hold nothing else. For the one field "ab" the line has
    // 18 bytes: the field spans 8 to 10, closing is 14, and the 4-byte line end reaches 18.
    const char* at = line.data() + kLineOpening;
    if (fields.empty() || !line.starts_with(layout::kLineStart)) return false;
    for (const std::string_view field : fields) {
        if (field.data() != at) return false;
        at = field.data() + field.size() + kFieldGap;
    }
    const char* closing = at - kFieldGap + layout::kFieldEnd.size();
    return closing + layout::kLineEnd.size() == line.data() + line.size() && line.ends_with(layout::kLineEnd);
}

}  // namespace

BanRowArena::BanRowArena() : zone_(nullptr) {}

// Defined here because the header only declares ZoneModel, and destroying zones_ needs the full
// type.
BanRowArena::~BanRowArena() = default;

void LargeBlockFree::operator()(char* block) const {
#ifdef __linux__
    ::munmap(block, size);
#else
    (void)size;
    delete[] block;
#endif
}

LargeBlock NewLargeBlock(std::size_t size, bool largePages, bool populate) {
#ifdef __linux__
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0);
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    // Only a hint: the result is ignored, since the block works with ordinary pages too.
    if (largePages) ::madvise(block, size, MADV_HUGEPAGE);
    return LargeBlock(static_cast<char*>(block), LargeBlockFree{size});
#else
    (void)largePages, (void)populate;
    return LargeBlock(new char[size], LargeBlockFree{size});
#endif
}

char* BanRowArena::Allocate(std::size_t bytes) {
    // The alignment also keeps the two low bits of an entry's address zero, where BanRow stores
    // its tag.
    bytes = RoundUp4(bytes);  // keep every entry 4-byte aligned
    if (used_ + bytes > capacity_) {
        // Blocks grow from 64 KiB to 8 MiB, so that small tables stay small.
        constexpr std::size_t kFirstBlock = std::size_t{64} << 10, kLargestBlock = std::size_t{8} << 20;
        const std::size_t next = capacity_ == 0 ? kFirstBlock : std::min(capacity_ * 2, kLargestBlock);
        // An entry larger than the next step gets a block of its own size. What was left of the
        // previous block stays unused.
        capacity_ = std::max(next, bytes);
        // Large pages spare the many page faults of filling a big table.
        blocks_.push_back(NewLargeBlock(capacity_, capacity_ >= kLargestBlock));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    used_ += bytes;
    return at;
}

BanRow BanRowArena::Add(const std::string_view* cells, std::size_t count, std::optional<std::int32_t> kept) {
    char* at = Allocate(PackedSize(cells, count, kept));
    Pack(at, cells, count, kept, false);
    return BanRow(reinterpret_cast<std::uintptr_t>(at), 0);
}

// A line entry stores offsets relative to the line, and the row keeps the line's address. Fields
// "ab" and "c", laid out as written, end at 10 and 19, so the narrow entry takes 8 bytes where the
// wide one takes 24.
BanRow BanRowArena::AddLine(std::string_view line, const std::vector<std::string_view>& fields, bool endedByCrLf) {
    const std::size_t count = fields.size();
    CheckCount(count);
    if (line.size() > UINT32_MAX) throw std::length_error("a row holds more than 4 GiB");
    const bool laidOut = LaidOutAsWritten(line, fields);
    // The writer pads short rows with empty fields and ends lines with CR LF, so a line lacking
    // either would not be written back byte for byte.
    const bool whole = laidOut && endedByCrLf && count >= 1 + static_cast<std::size_t>(layout::kLogSubItems);
    const std::uint32_t header = static_cast<std::uint32_t>(count) | (whole ? kWholeLineFlag : 0);
    char* entry;
    if (laidOut && line.size() <= kNarrowLineLimit) {
        entry = Allocate(4 + 2 * count);
        WriteU32(entry, header | kNarrowFlag);
        for (std::size_t k = 0; k < count; ++k) {
            const auto end = static_cast<std::uint16_t>(fields[k].data() + fields[k].size() - line.data());
            std::memcpy(entry + 4 + 2 * k, &end, sizeof end);
        }
    } else {
        entry = Allocate(8 + 8 * count);
        WriteU32(entry, header);
        WriteU32(entry + 4, static_cast<std::uint32_t>(line.size()));
        for (std::size_t k = 0; k < count; ++k) {
            const auto begin = static_cast<std::uint32_t>(fields[k].data() - line.data());
            WriteU32(entry + 8 + 8 * k, begin);
            WriteU32(entry + 12 + 8 * k, begin + static_cast<std::uint32_t>(fields[k].size()));
        }
    }
    return BanRow(reinterpret_cast<std::uintptr_t>(entry) | BanRow::kLine,
                  static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(line.data())));
}

BanRow BanRowArena::Record(std::uint32_t id, std::int32_t minutes) {
    // Makes sure zone_ is set before its address goes into the row.
    Zone();
    // Minutes pass through an unsigned type so that a negative value does not spread its sign over
    // other bits: id 5 with minutes -1 gives 0xFFFFFFFF00000005.
    return BanRow(reinterpret_cast<std::uintptr_t>(zone_) | BanRow::kRecord,
                  std::uint64_t{id} | std::uint64_t{static_cast<std::uint32_t>(minutes)} << 32);
}

const ZoneModel& BanRowArena::Zone() {
    if (zone_ == nullptr) {
        // Held by pointer, so the model keeps its address when zones_ grows.
        zones_.push_back(std::make_unique<ZoneModel>());
        zone_ = zones_.back().get();
    }
    return *zone_;
}

void BanRowArena::KeepImage(LargeBlock image) {
    images_.push_back(std::move(image));
}

void BanRowArena::Absorb(BanRowArena& other) {
    // Our current block stays the one we fill; theirs only need to live.
    blocks_.insert(blocks_.begin(), std::make_move_iterator(other.blocks_.begin()),
                   std::make_move_iterator(other.blocks_.end()));
    other.blocks_.clear();
    other.used_ = other.capacity_ = 0;
    for (auto& image : other.images_) images_.push_back(std::move(image));
    other.images_.clear();
    for (auto& zone : other.zones_) zones_.push_back(std::move(zone));
    other.zones_.clear();
    // Our own zone, if there is one, stays in use for new records; the other arena's records still
    // point at theirs, which zones_ now owns.
    if (zone_ == nullptr) zone_ = other.zone_;
    other.zone_ = nullptr;
}

void BanRows::Append(BanRows&& other) {
    // The memory changes owner before the handles move, so the rows stay valid even if other is
    // destroyed right afterwards.
    arena->Absorb(*other.arena);
    if (rows.empty()) {
        rows = std::move(other.rows);
    } else {
        rows.reserve(rows.size() + other.rows.size());
        std::move(other.rows.begin(), other.rows.end(), std::back_inserter(rows));
    }
    other.rows.clear();
}

}  // namespace qev
