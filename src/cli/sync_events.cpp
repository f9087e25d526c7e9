/*
 * Turns rows of a ban log or ban list into store events, judges stored events before they may
 * reach a file, and hashes rows so that a file's earlier content can be recognised. A row becomes
 * an event in FillBanEvent, which puts a log line through the same check that RefusalOfEvent
 * applies to a stored one, so both directions follow one set of rules. RecordOfEvent turns a
 * checked ban record event back into a row's data and relies on that check having passed. RowsHash
 * takes its bytes from RowBytes and can be resumed from a saved value, so appended rows can be
 * hashed without the earlier ones.
 */
#include "sync_events.h"

#include <cstring>
#include <limits>

#include "ban_file_layout.h"
#include "ban_list_file.h"
#include "ban_log_file.h"
#include "ban_time.h"
#include "number_scan.h"
#include "str_to_int.h"

namespace qev::cli {
namespace {

// Cells count from 0, and the same numbers index both the split fields of a line and the cells of
// a row.
constexpr int kQevIdCell = 1;  // of a ban log row
constexpr int kDateCell = 2;
constexpr int kLengthCell = 3;

std::string_view KindName(int kind) {
    switch (static_cast<store::EventKind>(kind)) {
        case store::EventKind::BanLine: return "ban line";
        case store::EventKind::BanRecord: return "ban record";
        case store::EventKind::Unban: return "unban";
        case store::EventKind::Purge: return "purge";
    }
    return "event of an unknown kind";
}

// The store holds ids as signed 64-bit numbers; this range is what lets RecordOfEvent narrow one
// to 32 bits without changing it.
bool IsId(const std::optional<std::int64_t>& id) {
    return id && *id >= 0 && *id <= std::numeric_limits<std::uint32_t>::max();
}

// A control code inside a line: the anti-cheat writes none, and a bare CR
// or NUL would split or end the line for a reader.
bool HoldsControl(std::string_view body) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and every
    // non-ASCII name would count as a control code.
    for (const char c : body)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// A ban line as a server pushes it: one line the reader reads as one row
// of the ban log's seven fields, whose qev_id is the stored id, whose
// length is a number and whose date is one the purge can read.
std::optional<std::string> RefusalOfLine(const store::Event& event) {
    const std::string_view line = event.line;
    if (line.size() > store::kMaxLineBytes)
        return "its line has " + std::to_string(line.size()) + " bytes; the store holds lines of up to " +
               std::to_string(store::kMaxLineBytes);
    // Must come before the substr below: on a line shorter than the break, the subtraction would
    // wrap round.
    if (!line.ends_with(layout::kLineBreak)) return "it is not one line ended by CR LF";
    const std::string_view body = line.substr(0, line.size() - layout::kLineBreak.size());
    if (HoldsControl(body)) return "it holds a control code (CR, LF, NUL, ESC ...) inside the line";
    std::vector<std::string_view> fields;
    SplitBanLogFields(body, fields);
    // The fixed cell numbers used below are within bounds only once the count is known to be
    // right.
    if (fields.size() != static_cast<std::size_t>(layout::kBanLogColumns))
        return "it has " + std::to_string(fields.size()) + " fields, not 7";
    const auto id = IdAsWritten(fields[kQevIdCell]);
    if (!id) return "its qev_id is not a number from 0 to 4294967295";
    // An event without an id is refused here too, since an empty optional never equals a number.
    if (event.id != std::int64_t{*id}) return "its id is not the qev_id of its line";
    try {
        (void)StrToInt(fields[kLengthCell]);
    } catch (const EConvertError&) {
        return "its length is not a whole number of minutes";
    }
    if (ParseBanTime(fields[kDateCell]) == -1) return "its date is not one a purge can read";
    return std::nullopt;
}

}  // namespace

// The result may point into row or into room, so it holds only until either changes; the next call
// with the same room overwrites it.
std::string_view RowBytes(BanFileKind kind, const BanRow& row, std::string& room, CellRoom& cell) {
    if (kind == BanFileKind::Log) return BanLogLineBytes(row, room);
    room.resize(layout::kRecordSize);
    PutBanListRecord(BanListRecordOfRow(row, cell), room.data());
    return room;
}

// Only state_ carries over between rows, so feeding [0, 5) and then [5, 9) gives the same hash as
// [0, 9).
void RowsHash::Feed(BanFileKind kind, const BanTable& table, int from, int to) {
    const LocalZoneScope zone;
    std::string room;
    CellRoom cell;
    for (int i = from; i < to; ++i) FeedBytes(RowBytes(kind, table.Item(i), room, cell));
}

void RowsHash::FeedBytes(std::string_view bytes) {
    constexpr std::uint64_t kPrime = 0x100000001B3ull;
    // The length goes in first, so rows of 3 and 5 bytes hash differently from rows of 5 and 3
    // that join to the same 8 bytes.
    std::uint64_t state = (state_ ^ bytes.size()) * kPrime;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        state = (state ^ word) * kPrime;
        // Multiplication carries only towards the high bits; the shift brings them back down to
        // the low ones.
        state ^= state >> 29;
    }
    // The last 0 to 7 bytes, padded with zeros: a 20-byte row gives two words and a tail of 4
    // bytes, an 8-byte record one word and an empty tail.
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    state_ = ((state ^ tail) * kPrime) ^ (state >> 31);
}

namespace {

constexpr std::uint64_t kValueFactor = 0x9E3779B97F4A7C15ull;

// The inverse of an odd number modulo 2^64 (Newton's iteration).
constexpr std::uint64_t InverseOf(std::uint64_t odd) {
    // An odd number is its own inverse modulo 8, so 3 bits are right at the start; each round
    // doubles them (6, 12, 24, 48, 96), which passes 64 by the fifth.
    std::uint64_t inverse = odd;
    for (int i = 0; i < 6; ++i) inverse *= 2 - odd * inverse;
    return inverse;
}
static_assert(InverseOf(kValueFactor) * kValueFactor == 1);

}  // namespace

// Both steps can be reversed, so the value loses nothing of the state and From can go on from it.
std::uint64_t RowsHash::Value() const {
    const std::uint64_t h = state_ * kValueFactor;
    return h ^ (h >> 31);
}

// With v = h ^ (h >> 31), the terms of v ^ (v >> 31) ^ (v >> 62) cancel in pairs down to h, as a
// shift by 93 leaves nothing of 64 bits.
RowsHash RowsHash::From(std::uint64_t value) {
    // Value undone step by step: the shift, then the factor.
    const std::uint64_t h = value ^ (value >> 31) ^ (value >> 62);
    RowsHash hash;
    hash.state_ = h * InverseOf(kValueFactor);
    return hash;
}

// Each field it fills is set or reset for either kind, so an event can be reused from row to row;
// after false it still holds the refused line's data.
bool FillBanEvent(BanFileKind kind, const BanRow& row, store::Event& event, std::string& why) {
    CellRoom cell;
    if (kind == BanFileKind::List) {
        const BanListRecord record = BanListRecordOfRow(row, cell);
        event.kind = static_cast<int>(store::EventKind::BanRecord);
        event.id = record.id;
        event.ends = record.minutes;
        event.line.clear();
        event.happened.reset();  // when first seen: its arrival
        return true;
    }
    const std::string_view line = BanLogLineBytes(row, event.line);
    // The line is either already built in event.line or lies in the row's own bytes, and only the
    // latter needs copying.
    if (line.data() != event.line.data()) event.line.assign(line);
    event.kind = static_cast<int>(store::EventKind::BanLine);
    // A row too short to have a date gives -1 and so no moment; the field count then refuses it
    // below.
    const BanTime date = row.CellCount() > kDateCell ? ParseBanTime(row.Cell(kDateCell, cell)) : -1;
    event.happened = date > 0 ? std::optional<std::int64_t>(date) : std::nullopt;
    const auto id = row.CellCount() > kQevIdCell ? IdAsWritten(row.Cell(kQevIdCell, cell)) : std::nullopt;
    event.id = id ? std::optional<std::int64_t>(*id) : std::nullopt;
    event.ends.reset();
    // What another server would refuse to pull is not pushed.
    if (auto refusal = RefusalOfLine(event)) {
        why = std::move(*refusal);
        return false;
    }
    return true;
}

std::optional<std::string> RefusalOfEvent(BanFileKind kind, const store::Event& event) {
    switch (static_cast<store::EventKind>(event.kind)) {
        case store::EventKind::BanLine:
            if (kind != BanFileKind::Log) return "a ban line cannot go into a ban list";
            return RefusalOfLine(event);
        case store::EventKind::BanRecord:
            if (kind != BanFileKind::List) return "a ban record cannot go into a ban log";
            if (!IsId(event.id)) return "its id is not a number from 0 to 4294967295";
            // The test for a missing end comes first, as the comparisons read it. Negative Minutes
            // pass; 2147483648 does not.
            if (!event.ends || *event.ends < std::numeric_limits<std::int32_t>::min() ||
                *event.ends > std::numeric_limits<std::int32_t>::max())
                return "its end is not a ban list's Minutes";
            if (!event.line.empty()) return "a ban record holds no line";
            return std::nullopt;
        case store::EventKind::Unban:
            if (!IsId(event.id)) return "its id is not a number from 0 to 4294967295";
            if (!event.line.empty() || event.ends) return "an unban holds no line and no end";
            return std::nullopt;
        case store::EventKind::Purge: return std::nullopt;
    }
    return "its kind " + std::to_string(event.kind) + " is none qevban knows";
}

std::optional<std::string> ClockWarning(std::int64_t here, std::int64_t store) {
    // Positive when the clock here is ahead: -301 warns of 301 s behind, while a difference of
    // exactly 300 gives no warning.
    const std::int64_t off = here - store;
    if (off <= kClockTolerance && off >= -kClockTolerance) return std::nullopt;
    return "the clock here is " + std::to_string(off < 0 ? -off : off) + " s " + (off < 0 ? "behind" : "ahead of") +
           " the store's; until it is set right, this server's bans and unbans count from when the store gets them";
}

void StampEvents(std::span<store::Event> events, std::int64_t storeNow, std::optional<std::int64_t> happened,
                 bool clockOff) {
    for (store::Event& event : events) {
        event.at = storeNow;
        // A clock that is off overrides a given moment; with neither, the event keeps its own,
        // such as the date of a ban line.
        if (clockOff)
            event.happened.reset();
        else if (happened)
            event.happened = happened;
    }
}

std::string SeqAtTheEndMessage(const store::Event& event) {
    const std::string seq = std::to_string(event.seq);
    return "store event " + seq + " (" + std::string(KindName(event.kind)) + ", from server '" + event.server +
           "') is skipped: its seq is one of the last 2^32 numbers, which the store keeps free; delete it"
           " (DELETE FROM qev_events WHERE seq = " +
           seq + ")";
}

std::string RefusedEventMessage(const store::Event& event, const std::string& why) {
    return "store event " + std::to_string(event.seq) + " (" + std::string(KindName(event.kind)) + ", from server '" +
           event.server + "') is skipped, not a valid ban: " + why;
}

// Call it only for a ban record that RefusalOfEvent let through: id and ends are read without a
// test, and an unban has no end.
BanListRecord RecordOfEvent(const store::Event& event) {
    return {static_cast<std::uint32_t>(*event.id), static_cast<std::int32_t>(*event.ends)};
}

}  // namespace qev::cli
