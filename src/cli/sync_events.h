// Ban file rows as store events and back. A ban log row travels as the
// exact bytes the writer writes for it (CR LF included), a ban list row as
// its id and Minutes. A stored event is checked before it can reach a
// file: a forged or damaged one is skipped, named by its seq and server.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ban_file.h"
#include "ban_table.h"
#include "store.h"

namespace qev::cli {

// The bytes the writer writes for row: a log line or an 8-byte record,
// made in room when they are not the row's own.
std::string_view RowBytes(BanFileKind kind, const BanRow& row, std::string& room, CellRoom& cell);

// A hash of rows' bytes fed in order, as a store cursor marks a file: 8
// bytes at a step, each row's length mixed in so that rows cannot shift.
class RowsHash {
public:
    RowsHash() = default;
    // Goes on from the rows that hash to value, as if they had been fed.
    static RowsHash From(std::uint64_t value);
    // Feeds rows [from, to) of table.
    void Feed(BanFileKind kind, const BanTable& table, int from, int to);
    std::uint64_t Value() const;

private:
    void FeedBytes(std::string_view bytes);
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// Fills event (kind, id, ends, line, and for a line when it happened: its
// date in the local zone) from row; false with why when the store cannot
// hold it (a line longer than store::kMaxLineBytes) or another server would
// refuse it (RefusalOfEvent).
bool FillBanEvent(BanFileKind kind, const BanRow& row, store::Event& event, std::string& why);

// Why a stored event cannot go into a file of kind; nothing when it can.
// Ban lines are checked again once parsed (LineParsedAsStored).
std::optional<std::string> RefusalOfEvent(BanFileKind kind, const store::Event& event);

// The most a server's clock may differ from the store's before its
// moments are not trusted, in seconds.
inline constexpr std::int64_t kClockTolerance = 300;

// The warning for a clock here that differs from the store's by more than
// kClockTolerance; nothing when it does not.
std::optional<std::string> ClockWarning(std::int64_t here, std::int64_t store);

// Stamps events as recorded at the store's clock storeNow, and as having
// happened at happened unless the clock here is off (their moment is then
// their arrival).
void StampEvents(std::span<store::Event> events, std::int64_t storeNow, std::optional<std::int64_t> happened,
                 bool clockOff);

// The warning of a refused event, which a sync skips.
std::string RefusedEventMessage(const store::Event& event, const std::string& why);
// The warning of an event whose seq is one the store keeps free (at or
// above store::kSeqLimit), which a sync skips and does not go past.
std::string SeqAtTheEndMessage(const store::Event& event);

// The id a ban list record event stands for, and its Minutes, once checked.
BanListRecord RecordOfEvent(const store::Event& event);

}  // namespace qev::cli
