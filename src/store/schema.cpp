/*
 * Holds the SQL that builds the store's tables, as one list of statements for each database kind
 * and schema version, and runs the lists a store still lacks. Migrate reads the version through
 * the caller's SchemaAccess, then for each later version runs what SchemaStep gives and records
 * that version. It opens no transaction and takes no lock itself; the caller does both. The
 * qev_meta table must exist before the first step, because step 1 inserts the write_lock row into
 * it.
 */
#include "schema.h"

#include "store_error.h"

namespace qev::store {
namespace {

// Version 1: the three tables. Lines are binary (the ban log's own
// Windows-1251 bytes); names and reasons are UTF-8 text.
constexpr std::string_view kSqliteV1[] = {
    "CREATE TABLE IF NOT EXISTS qev_events ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, kind INTEGER NOT NULL, ban_id INTEGER, ends INTEGER, line BLOB,"
    " server TEXT NOT NULL, admin TEXT NOT NULL, reason TEXT NOT NULL, at INTEGER NOT NULL,"
    " UNIQUE (line), UNIQUE (ban_id, ends))",
    "CREATE TABLE IF NOT EXISTS qev_cursors ("
    " server TEXT NOT NULL, kind INTEGER NOT NULL, seq INTEGER NOT NULL, mark_rows INTEGER NOT NULL,"
    " mark_hash INTEGER NOT NULL, PRIMARY KEY (server, kind))",
    "INSERT OR IGNORE INTO qev_meta (name, value) VALUES ('write_lock', 0)",
};

// The line column is as wide as kMaxLineBytes, and its unique key fits InnoDB's 3072-byte key
// limit only with the DYNAMIC row format. Unique keys admit repeated NULLs, so events without a
// line or without ends never collide.
constexpr std::string_view kMysqlV1[] = {
    "CREATE TABLE IF NOT EXISTS qev_events ("
    " seq BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, kind TINYINT NOT NULL, ban_id BIGINT NULL,"
    " ends BIGINT NULL, line VARBINARY(3000) NULL, server VARCHAR(64) NOT NULL, admin VARCHAR(64) NOT NULL,"
    " reason VARCHAR(255) NOT NULL, at BIGINT NOT NULL,"
    " UNIQUE KEY ban_line (line), UNIQUE KEY ban_record (ban_id, ends))"
    " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 ROW_FORMAT=DYNAMIC",
    "CREATE TABLE IF NOT EXISTS qev_cursors ("
    " server VARCHAR(64) NOT NULL, kind TINYINT NOT NULL, seq BIGINT NOT NULL, mark_rows BIGINT NOT NULL,"
    " mark_hash BIGINT NOT NULL, PRIMARY KEY (server, kind)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "INSERT IGNORE INTO qev_meta (name, value) VALUES ('write_lock', 0)",
};

// Version 2: the cursor's mark also says how many of the file's first bytes
// give its rows, and their hash (-1: not known), so that a sync with
// nothing to pull reads the rest of the file only.
constexpr std::string_view kSqliteV2[] = {
    "ALTER TABLE qev_cursors ADD COLUMN mark_bytes INTEGER NOT NULL DEFAULT -1",
    "ALTER TABLE qev_cursors ADD COLUMN mark_bytes_hash INTEGER NOT NULL DEFAULT 0",
};

// One ALTER adds both columns together, while SQLite takes one added column per statement and so
// has two.
constexpr std::string_view kMysqlV2[] = {
    "ALTER TABLE qev_cursors ADD COLUMN mark_bytes BIGINT NOT NULL DEFAULT -1,"
    " ADD COLUMN mark_bytes_hash BIGINT NOT NULL DEFAULT 0",
};

}  // namespace

// The views point at string literals, so they stay valid after the return. Raising kSchemaVersion
// needs a new case here: the default gives no statements, and Migrate would still record the
// version.
std::vector<std::string_view> SchemaStep(Dialect dialect, int version) {
    const bool sqlite = dialect == Dialect::Sqlite;
    switch (version) {
        case 1:
            if (sqlite) return {std::begin(kSqliteV1), std::end(kSqliteV1)};
            return {std::begin(kMysqlV1), std::end(kMysqlV1)};
        case 2:
            if (sqlite) return {std::begin(kSqliteV2), std::end(kSqliteV2)};
            return {std::begin(kMysqlV2), std::end(kMysqlV2)};
        default: return {};
    }
}

}  // namespace qev::store

namespace qev::store {

// With kSchemaVersion 2, a new store (0) runs steps 1 and 2, a store at 1 runs step 2 only, and a
// store at 2 runs nothing.
void Migrate(Dialect dialect, const SchemaAccess& access, const std::string& shown) {
    const int found = access.version();
    if (found > kSchemaVersion)
        throw StoreError(StoreError::Code::Schema, shown + ": the store's schema is version " + std::to_string(found) +
                                                       ", newer than this qevban knows (" +
                                                       std::to_string(kSchemaVersion) + "); update qevban");
    for (int version = found + 1; version <= kSchemaVersion; ++version) {
        for (std::string_view sql : SchemaStep(dialect, version)) access.execute(sql);
        // Recorded after the step's statements, so the version never runs ahead of the tables.
        access.setVersion(version);
    }
}

}  // namespace qev::store
