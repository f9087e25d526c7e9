// The statements both stores run, with their values bound ('?'); where the
// two dialects differ, each has its own text.
#pragma once

#include <string_view>

namespace qev::store::sql {

// The columns an Event is read from, in this order.
inline constexpr std::string_view kEventColumns = "seq, kind, ban_id, ends, line, server, admin, reason, at";
// The columns an Event is added with, in this order (8 values).
inline constexpr std::string_view kAddColumns = "(kind, ban_id, ends, line, server, admin, reason, at)";
inline constexpr int kAddValues = 8;
inline constexpr std::string_view kAddRow = "(?, ?, ?, ?, ?, ?, ?, ?)";

inline constexpr std::string_view kMetaTable =
    "CREATE TABLE IF NOT EXISTS qev_meta (name VARCHAR(32) NOT NULL PRIMARY KEY, value BIGINT NOT NULL)";
inline constexpr std::string_view kReadVersion = "SELECT value FROM qev_meta WHERE name = 'schema_version'";

inline constexpr std::string_view kReadCursor =
    "SELECT seq, mark_rows, mark_hash, mark_bytes, mark_bytes_hash FROM qev_cursors WHERE server = ? AND kind = ?";
// Four kinds at most; a shorter list repeats its first.
inline constexpr std::string_view kReadAfter =
    "SELECT seq, kind, ban_id, ends, line, server, admin, reason, at FROM qev_events"
    " WHERE seq > ? AND kind IN (?, ?, ?, ?) ORDER BY seq";
inline constexpr std::string_view kLastSeq = "SELECT COALESCE(MAX(seq), 0) FROM qev_events";
// The event whose seq leaves no room for more (within 2^32 of 2^63).
inline constexpr std::string_view kSeqAtTheEnd =
    "SELECT seq, server FROM qev_events WHERE seq >= 9223372032559808512 ORDER BY seq DESC LIMIT 1";
inline constexpr std::string_view kSeqOfLine = "SELECT seq FROM qev_events WHERE line = ?";
inline constexpr std::string_view kSeqOfRecord = "SELECT seq FROM qev_events WHERE ban_id = ? AND ends = ?";
inline constexpr std::string_view kHistory =
    "SELECT seq, kind, ban_id, ends, line, server, admin, reason, at FROM qev_events WHERE ban_id = ? ORDER BY seq";

namespace sqlite {
// A ban the store holds already is left out by its unique key; any other
// failure (numbers used up, a full disk) fails the statement.
inline constexpr std::string_view kAdd = "INSERT INTO qev_events ";
inline constexpr std::string_view kAddEnd = " ON CONFLICT DO NOTHING";
inline constexpr std::string_view kWriteVersion =
    "INSERT INTO qev_meta (name, value) VALUES ('schema_version', ?)"
    " ON CONFLICT (name) DO UPDATE SET value = excluded.value";
inline constexpr std::string_view kWriteCursor =
    "INSERT INTO qev_cursors (server, kind, seq, mark_rows, mark_hash, mark_bytes, mark_bytes_hash)"
    " VALUES (?, ?, ?, ?, ?, ?, ?)"
    " ON CONFLICT (server, kind) DO UPDATE SET seq = excluded.seq, mark_rows = excluded.mark_rows,"
    " mark_hash = excluded.mark_hash, mark_bytes = excluded.mark_bytes, mark_bytes_hash = excluded.mark_bytes_hash";
}  // namespace sqlite

namespace mysql {
// As for SQLite: IGNORE would turn every error into a warning, and a
// failed insert into "nothing to do".
inline constexpr std::string_view kAdd = "INSERT INTO qev_events ";
inline constexpr std::string_view kAddEnd = " ON DUPLICATE KEY UPDATE seq = seq";
inline constexpr std::string_view kWriteVersion =
    "INSERT INTO qev_meta (name, value) VALUES ('schema_version', ?) ON DUPLICATE KEY UPDATE value = VALUES(value)";
inline constexpr std::string_view kWriteCursor =
    "INSERT INTO qev_cursors (server, kind, seq, mark_rows, mark_hash, mark_bytes, mark_bytes_hash)"
    " VALUES (?, ?, ?, ?, ?, ?, ?)"
    " ON DUPLICATE KEY UPDATE seq = VALUES(seq), mark_rows = VALUES(mark_rows), mark_hash = VALUES(mark_hash),"
    " mark_bytes = VALUES(mark_bytes), mark_bytes_hash = VALUES(mark_bytes_hash)";
inline constexpr std::string_view kLockWrites = "SELECT value FROM qev_meta WHERE name = 'write_lock' FOR UPDATE";
}  // namespace mysql

}  // namespace qev::store::sql
