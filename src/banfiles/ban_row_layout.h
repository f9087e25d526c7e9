// The bytes behind a BanRow, for ban_row.cpp and the arena only.
//
// Packed cells (owned or in an arena), 4-byte aligned:
//   u32 cell count | kKeptFlag | kReaderTextsFlag, the i32 kept value when
//   kKeptFlag is set, u32 end offset of each cell, the cells' bytes.
// A ban log line (in an arena; the line's address is kept in the row):
//   narrow, for a line laid out as the writer lays it out and shorter than
//   64 KiB: u32 count | kNarrowFlag [| kWholeLineFlag], then u16 per field:
//   the offset of its field end marker. Field k starts 8 bytes after field
//   k - 1 ends ("_!zb_!za"), field 0 at 8 ("_!ya_!za"), and the line is 8
//   bytes longer than the last field's end ("_!zb_!yb").
//   wide, for any other line: u32 count [| kWholeLineFlag], u32 line size,
//   then u32 begin and u32 end per field.
// kWholeLineFlag: the line, with the CR LF that ended it, is exactly what
// the writer writes for the row.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace qev::row_layout {

inline constexpr std::uint32_t kCountMask = 0x0FFFFFFFu;
inline constexpr std::uint32_t kKeptFlag = 0x80000000u;
inline constexpr std::uint32_t kReaderTextsFlag = 0x40000000u;
inline constexpr std::uint32_t kWholeLineFlag = 0x80000000u;
inline constexpr std::uint32_t kNarrowFlag = 0x40000000u;
inline constexpr std::size_t kNarrowLineLimit = 0xFFFF;
// The bytes a line laid out by the writer spends around its fields.
inline constexpr std::size_t kLineOpening = 8, kFieldGap = 8, kLineClosing = 8;

// The packed form of a row with an empty caption and no sub-items.
alignas(4) inline constexpr char kEmptyRow[8] = {1, 0, 0, 0, 0, 0, 0, 0};

inline std::uint32_t ReadU32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void WriteU32(char* p, std::uint32_t v) {
    std::memcpy(p, &v, sizeof v);
}

inline std::uint16_t ReadU16(const char* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::size_t RoundUp4(std::size_t bytes) {
    return (bytes + 3) & ~std::size_t{3};
}

inline void CheckCount(std::size_t count) {
    if (count > kCountMask) throw std::length_error("a row holds too many cells");
}

inline std::size_t PackedSize(const std::string_view* cells, std::size_t count, std::optional<std::int32_t> kept) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) bytes += cells[i].size();
    if (bytes > UINT32_MAX) throw std::length_error("a row holds more than 4 GiB");
    CheckCount(count);
    return (kept ? 8 : 4) + 4 * count + bytes;
}

inline void Pack(char* out, const std::string_view* cells, std::size_t count, std::optional<std::int32_t> kept,
                 bool readerTexts) {
    WriteU32(out, static_cast<std::uint32_t>(count) | (kept ? kKeptFlag : 0) | (readerTexts ? kReaderTextsFlag : 0));
    if (kept) WriteU32(out + 4, static_cast<std::uint32_t>(*kept));
    out += kept ? 8 : 4;
    char* data = out + 4 * count;
    std::uint32_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!cells[i].empty()) std::memcpy(data + end, cells[i].data(), cells[i].size());
        end += static_cast<std::uint32_t>(cells[i].size());
        WriteU32(out + 4 * i, end);
    }
}

inline std::optional<std::int32_t> PackedKept(const char* packed) {
    if ((ReadU32(packed) & kKeptFlag) == 0) return std::nullopt;
    return static_cast<std::int32_t>(ReadU32(packed + 4));
}

inline std::string_view PackedCell(const char* packed, int k) {
    const std::uint32_t header = ReadU32(packed);
    const std::size_t count = header & kCountMask;
    const char* ends = packed + ((header & kKeptFlag) != 0 ? 8 : 4);
    const char* data = ends + 4 * count;
    const std::uint32_t begin = k == 0 ? 0 : ReadU32(ends + 4 * static_cast<std::size_t>(k - 1));
    return std::string_view(data + begin, ReadU32(ends + 4 * static_cast<std::size_t>(k)) - begin);
}

inline std::string_view LineEntryCell(const char* entry, const char* line, int k) {
    const auto at = static_cast<std::size_t>(k);
    if ((ReadU32(entry) & kNarrowFlag) != 0) {
        const std::size_t begin = k == 0 ? kLineOpening : ReadU16(entry + 4 + 2 * (at - 1)) + kFieldGap;
        return std::string_view(line + begin, ReadU16(entry + 4 + 2 * at) - begin);
    }
    const std::uint32_t begin = ReadU32(entry + 8 + 8 * at);
    return std::string_view(line + begin, ReadU32(entry + 12 + 8 * at) - begin);
}

inline std::string_view LineEntrySource(const char* entry, const char* line) {
    const std::uint32_t header = ReadU32(entry);
    if ((header & kWholeLineFlag) == 0) return {};
    const std::size_t count = header & kCountMask;
    const std::size_t size =
        (header & kNarrowFlag) != 0 ? ReadU16(entry + 4 + 2 * (count - 1)) + kLineClosing : ReadU32(entry + 4);
    return std::string_view(line, size + 2);  // with its CR LF
}

}  // namespace qev::row_layout
