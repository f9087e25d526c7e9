#include "schema.h"

#include "store_error.h"

namespace qev::store {
namespace {

// The store at the current version. Lines are binary (the ban log's own
// Windows-1251 bytes); names and reasons are UTF-8 text. The cursor's mark
// also says how many of the file's first bytes give its rows, and their
// hash (-1: not known), so that a sync with nothing to pull reads the rest
// of the file only.
constexpr SchemaChange kSqliteNew[] = {
    {{},
     "CREATE TABLE IF NOT EXISTS qev_events ("
     " seq INTEGER PRIMARY KEY AUTOINCREMENT, kind INTEGER NOT NULL, ban_id INTEGER, ends INTEGER, line BLOB,"
     " server TEXT NOT NULL, admin TEXT NOT NULL, reason TEXT NOT NULL, at INTEGER NOT NULL,"
     " UNIQUE (line), UNIQUE (ban_id, ends))"},
    {{},
     "CREATE TABLE IF NOT EXISTS qev_cursors ("
     " server TEXT NOT NULL, kind INTEGER NOT NULL, seq INTEGER NOT NULL, mark_rows INTEGER NOT NULL,"
     " mark_hash INTEGER NOT NULL, mark_bytes INTEGER NOT NULL DEFAULT -1,"
     " mark_bytes_hash INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (server, kind))"},
    {{}, "INSERT OR IGNORE INTO qev_meta (name, value) VALUES ('write_lock', 0)"},
};

constexpr SchemaChange kMysqlNew[] = {
    {{},
     "CREATE TABLE IF NOT EXISTS qev_events ("
     " seq BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, kind TINYINT NOT NULL, ban_id BIGINT NULL,"
     " ends BIGINT NULL, line VARBINARY(3000) NULL, server VARCHAR(64) NOT NULL, admin VARCHAR(64) NOT NULL,"
     " reason VARCHAR(255) NOT NULL, at BIGINT NOT NULL,"
     " UNIQUE KEY ban_line (line), UNIQUE KEY ban_record (ban_id, ends))"
     " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 ROW_FORMAT=DYNAMIC"},
    {{},
     "CREATE TABLE IF NOT EXISTS qev_cursors ("
     " server VARCHAR(64) NOT NULL, kind TINYINT NOT NULL, seq BIGINT NOT NULL, mark_rows BIGINT NOT NULL,"
     " mark_hash BIGINT NOT NULL, mark_bytes BIGINT NOT NULL DEFAULT -1, mark_bytes_hash BIGINT NOT NULL DEFAULT 0,"
     " PRIMARY KEY (server, kind)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"},
    {{}, "INSERT IGNORE INTO qev_meta (name, value) VALUES ('write_lock', 0)"},
};

// Version 2: the cursor's bytes mark, for stores made at version 1.
constexpr SchemaChange kSqliteV2[] = {
    {"SELECT COUNT(*) FROM pragma_table_info('qev_cursors') WHERE name = 'mark_bytes'",
     "ALTER TABLE qev_cursors ADD COLUMN mark_bytes INTEGER NOT NULL DEFAULT -1"},
    {"SELECT COUNT(*) FROM pragma_table_info('qev_cursors') WHERE name = 'mark_bytes_hash'",
     "ALTER TABLE qev_cursors ADD COLUMN mark_bytes_hash INTEGER NOT NULL DEFAULT 0"},
};

constexpr SchemaChange kMysqlV2[] = {
    {"SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
     " AND TABLE_NAME = 'qev_cursors' AND COLUMN_NAME = 'mark_bytes'",
     "ALTER TABLE qev_cursors ADD COLUMN mark_bytes BIGINT NOT NULL DEFAULT -1"},
    {"SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
     " AND TABLE_NAME = 'qev_cursors' AND COLUMN_NAME = 'mark_bytes_hash'",
     "ALTER TABLE qev_cursors ADD COLUMN mark_bytes_hash BIGINT NOT NULL DEFAULT 0"},
};

void Apply(std::span<const SchemaChange> changes, const SchemaAccess& access) {
    for (const SchemaChange& change : changes)
        if (change.present.empty() || !access.holds(change.present)) access.execute(change.apply);
}

}  // namespace

std::span<const SchemaChange> NewSchema(Dialect dialect) {
    if (dialect == Dialect::Sqlite) return kSqliteNew;
    return kMysqlNew;
}

std::span<const SchemaChange> SchemaStep(Dialect dialect, int version) {
    const bool sqlite = dialect == Dialect::Sqlite;
    switch (version) {
        case 2: return sqlite ? std::span<const SchemaChange>(kSqliteV2) : std::span<const SchemaChange>(kMysqlV2);
        default: return {};
    }
}

std::string SeqUsedUpMessage(const std::string& shown, std::int64_t seq, const std::string& server, Dialect dialect) {
    const std::string number = std::to_string(seq);
    const std::string reset = dialect == Dialect::Sqlite
                                  ? "UPDATE sqlite_sequence SET seq = (SELECT MAX(seq) FROM qev_events)"
                                    " WHERE name = 'qev_events'"
                                  : "ALTER TABLE qev_events AUTO_INCREMENT = 1";
    return shown + ": event " + number + " (from server '" + server +
           "') holds one of the store's last numbers, so no event can be added after it; nothing was added."
           " Delete it and let the numbers go on from the last real event: DELETE FROM qev_events WHERE seq = " +
           number + "; " + reset + ";";
}

void Migrate(Dialect dialect, const SchemaAccess& access, const std::string& shown) {
    int found = access.version();
    if (found > kSchemaVersion)
        throw StoreError(StoreError::Code::Schema, shown + ": the store's schema is version " + std::to_string(found) +
                                                       ", newer than this qevban knows (" +
                                                       std::to_string(kSchemaVersion) + "); update qevban");
    if (found == kSchemaVersion) return;
    if (found == 0) {
        // A new store, or one whose making was cut short (by this qevban
        // or an older one): its tables as they are now, then every step,
        // each of which finds its changes there already on a new store.
        Apply(NewSchema(dialect), access);
        for (int version = 2; version <= kSchemaVersion; ++version) Apply(SchemaStep(dialect, version), access);
        access.setVersion(kSchemaVersion);
        return;
    }
    for (int version = found + 1; version <= kSchemaVersion; ++version) {
        Apply(SchemaStep(dialect, version), access);
        access.setVersion(version);
    }
}

}  // namespace qev::store
