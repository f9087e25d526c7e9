// The statements both stores run, with their values bound ('?'); where the
// two dialects differ, each has its own text.
#pragma once

#include <cstddef>
#include <string_view>

namespace qev::store::sql {

// The columns an Event is read from, in this order.
inline constexpr std::string_view kEventColumns = "seq, kind, ban_id, ends, line, server, admin, reason, at, happened";
// The columns an Event is added with, in this order (11 values): its seq,
// given by qevban, and its line's key beside the event's own.
inline constexpr std::string_view kAdd =
    "INSERT INTO qev_events (seq, kind, ban_id, ends, line, line_key, server, admin, reason, at, happened) VALUES ";
inline constexpr int kAddValues = 11;
inline constexpr std::string_view kAddRow = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// IF NOT EXISTS lets this run again on a database that has the table, leaving its rows alone. The
// primary key on name is what makes a second write of 'schema_version' collide, and so update.
inline constexpr std::string_view kMetaTable =
    "CREATE TABLE IF NOT EXISTS qev_meta (name VARCHAR(32) NOT NULL PRIMARY KEY, value BIGINT NOT NULL)";
// Gives no row at all until a version has been written, which is a different answer from a stored
// 0.
inline constexpr std::string_view kReadVersion = "SELECT value FROM qev_meta WHERE name = 'schema_version'";

inline constexpr std::string_view kReadCursor =
    "SELECT seq, mark_rows, mark_hash, mark_bytes, mark_bytes_hash, file, mark_last, synced_at FROM qev_cursors"
    " WHERE server = ? AND kind = ?";
// Four kinds at most; a shorter list repeats its first.
inline constexpr std::string_view kReadAfter =
    "SELECT seq, kind, ban_id, ends, line, server, admin, reason, at, happened FROM qev_events"
    " WHERE seq > ? AND seq <= ? AND kind IN (?, ?, ?, ?) ORDER BY seq";
// Rows at or above kSeqLimit (written into an older store) take no part in the numbering.
inline constexpr std::string_view kLastSeq =
    "SELECT COALESCE(MAX(seq), 0) FROM qev_events WHERE seq < 9223372032559808512";
// The last seq given; kept in the row every unit locks.
inline constexpr std::string_view kReadSeqGiven = "SELECT value FROM qev_meta WHERE name = 'write_lock'";
inline constexpr std::string_view kWriteSeqGiven = "UPDATE qev_meta SET value = ? WHERE name = 'write_lock'";
// A ban's seq and Moment.
inline constexpr std::string_view kSeqOfLine =
    "SELECT seq, COALESCE(happened, at) FROM qev_events WHERE line_key = ? AND line = ? ORDER BY seq LIMIT 1";
inline constexpr std::string_view kSeqOfRecord =
    "SELECT seq, COALESCE(happened, at) FROM qev_events WHERE ban_id = ? AND ends = ?";
inline constexpr std::string_view kLastUnbanOf =
    "SELECT MAX(COALESCE(happened, at)) FROM qev_events WHERE ban_id = ? AND kind = 3"
    " AND COALESCE(happened, at) <= ?";
inline constexpr std::string_view kReadUnbans =
    "SELECT ban_id, MAX(COALESCE(happened, at)) FROM qev_events WHERE kind = 3 AND COALESCE(happened, at) <= ?"
    " GROUP BY ban_id";
inline constexpr std::string_view kHistory =
    "SELECT seq, kind, ban_id, ends, line, server, admin, reason, at, happened FROM qev_events WHERE ban_id = ?"
    " ORDER BY COALESCE(happened, at), seq";

namespace sqlite {
inline constexpr std::string_view kWriteVersion =
    "INSERT INTO qev_meta (name, value) VALUES ('schema_version', ?)"
    " ON CONFLICT (name) DO UPDATE SET value = excluded.value";
inline constexpr std::string_view kWriteCursor =
    "INSERT INTO qev_cursors (server, kind, seq, mark_rows, mark_hash, mark_bytes, mark_bytes_hash, file, mark_last,"
    " synced_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
    " ON CONFLICT (server, kind) DO UPDATE SET seq = excluded.seq, mark_rows = excluded.mark_rows,"
    " mark_hash = excluded.mark_hash, mark_bytes = excluded.mark_bytes, mark_bytes_hash = excluded.mark_bytes_hash,"
    " file = excluded.file, mark_last = excluded.mark_last, synced_at = excluded.synced_at";
}  // namespace sqlite

namespace mysql {
// The bans of up to kFindRows lines or ids the store holds (a shorter list
// repeats its first).
inline constexpr std::size_t kFindRows = 256;
inline constexpr std::string_view kFindLines = "SELECT line_key, line FROM qev_events WHERE line_key IN (";
inline constexpr std::string_view kFindRecords =
    "SELECT ban_id, ends FROM qev_events WHERE ends IS NOT NULL AND ban_id IN (";
inline constexpr std::string_view kWriteVersion =
    "INSERT INTO qev_meta (name, value) VALUES ('schema_version', ?) ON DUPLICATE KEY UPDATE value = VALUES(value)";
inline constexpr std::string_view kWriteCursor =
    "INSERT INTO qev_cursors (server, kind, seq, mark_rows, mark_hash, mark_bytes, mark_bytes_hash, file, mark_last,"
    " synced_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
    " ON DUPLICATE KEY UPDATE seq = VALUES(seq), mark_rows = VALUES(mark_rows), mark_hash = VALUES(mark_hash),"
    " mark_bytes = VALUES(mark_bytes), mark_bytes_hash = VALUES(mark_bytes_hash), file = VALUES(file),"
    " mark_last = VALUES(mark_last), synced_at = VALUES(synced_at)";
inline constexpr std::string_view kLockWrites = "SELECT value FROM qev_meta WHERE name = 'write_lock' FOR UPDATE";
}  // namespace mysql

}  // namespace qev::store::sql
