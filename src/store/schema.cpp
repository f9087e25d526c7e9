#include "schema.h"

#include "file_io.h"
#include "store.h"
#include "store_error.h"

namespace qev::store {
namespace {

// The store at the current version. Lines are binary (the ban log's own
// Windows-1251 bytes); names and reasons are UTF-8 text. The cursor's mark
// also says how many of the file's first bytes give its rows, and their
// hash (-1: not known), so that a sync with nothing to pull reads the rest
// of the file only.
//
// The checks keep each kind to its own fields, so a row of another kind
// never takes a ban's key, and keep the last 2^32 seqs free (kSeqLimit).
// Both dialects check the same: keep the two texts alike.
#define QEV_EVENT_CHECKS                                                                       \
    "CHECK ((seq BETWEEN 1 AND 9223372032559808511) AND (ban_id BETWEEN 0 AND 4294967295)"     \
    " AND (CASE WHEN kind = 1 THEN line IS NOT NULL AND line_key IS NOT NULL AND ends IS NULL" \
    " AND LENGTH(line) <= 65536"                                                               \
    " WHEN kind = 2 THEN line IS NULL AND line_key IS NULL AND ends IS NOT NULL"               \
    " ELSE line IS NULL AND line_key IS NULL AND ends IS NULL END))"
static_assert(kSeqLimit == 9223372032559808512, "the checks and queries below spell it out");

constexpr SchemaChange kSqliteNew[] = {
    {{},
     "CREATE TABLE IF NOT EXISTS qev_events ("
     " seq INTEGER PRIMARY KEY, kind INTEGER NOT NULL, ban_id INTEGER NOT NULL, ends INTEGER, line BLOB,"
     " line_key INTEGER, server TEXT NOT NULL, admin TEXT NOT NULL, reason TEXT NOT NULL, at INTEGER NOT NULL,"
     " happened INTEGER,"
     " UNIQUE (ban_id, ends), " QEV_EVENT_CHECKS ")"},
    // A table an older qevban began has no line_key yet: step 3 rebuilds it.
    {"SELECT COUNT(*) = 0 FROM pragma_table_info('qev_events') WHERE name = 'line_key'",
     "CREATE INDEX IF NOT EXISTS qev_events_line_key ON qev_events (line_key)"},
    {{},
     "CREATE TABLE IF NOT EXISTS qev_cursors ("
     " server TEXT NOT NULL, kind INTEGER NOT NULL, seq INTEGER NOT NULL, mark_rows INTEGER NOT NULL,"
     " mark_hash INTEGER NOT NULL, mark_bytes INTEGER NOT NULL DEFAULT -1,"
     " mark_bytes_hash INTEGER NOT NULL DEFAULT 0, file BLOB, mark_last INTEGER NOT NULL DEFAULT 0,"
     " synced_at INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (server, kind))"},
    {{}, "INSERT INTO qev_meta (name, value) VALUES ('write_lock', 0) ON CONFLICT (name) DO NOTHING"},
};

constexpr SchemaChange kMysqlNew[] = {
    {{},
     "CREATE TABLE IF NOT EXISTS qev_events ("
     " seq BIGINT NOT NULL PRIMARY KEY, kind TINYINT NOT NULL, ban_id BIGINT NOT NULL,"
     " ends BIGINT NULL, line MEDIUMBLOB NULL, line_key BIGINT NULL, server VARCHAR(64) NOT NULL,"
     " admin VARCHAR(64) NOT NULL, reason VARCHAR(255) NOT NULL, at BIGINT NOT NULL, happened BIGINT NULL,"
     " KEY ban_line_key (line_key), UNIQUE KEY ban_record (ban_id, ends),"
     " CONSTRAINT qev_event_checks " QEV_EVENT_CHECKS ")"
     " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 ROW_FORMAT=DYNAMIC"},
    {{},
     "CREATE TABLE IF NOT EXISTS qev_cursors ("
     " server VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL, kind TINYINT NOT NULL,"
     " seq BIGINT NOT NULL, mark_rows BIGINT NOT NULL, mark_hash BIGINT NOT NULL,"
     " mark_bytes BIGINT NOT NULL DEFAULT -1, mark_bytes_hash BIGINT NOT NULL DEFAULT 0, file VARBINARY(1024) NULL,"
     " mark_last BIGINT NOT NULL DEFAULT 0, synced_at BIGINT NOT NULL DEFAULT 0,"
     " PRIMARY KEY (server, kind)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"},
    {{}, "INSERT INTO qev_meta (name, value) VALUES ('write_lock', 0) ON DUPLICATE KEY UPDATE value = value"},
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

// Version 3: seqs given by qevban below kSeqLimit (the last one given kept
// in the write lock's row, from the old numbering's), lines found by their
// key and up to 64 KiB, and each kind held to its own fields. Fields a kind
// never carries are cleared first, so a row of another kind lets go of a
// ban's key; rows that still fail the checks (written straight into an
// older store) are kept as they are, and a sync skips them by name.
constexpr SchemaChange kSqliteV3[] = {
    {"SELECT COUNT(*) FROM pragma_table_info('qev_events') WHERE name = 'line_key'",
     // One transaction: all of it or none.
     "INSERT INTO qev_meta (name, value) VALUES ('write_lock', 0) ON CONFLICT (name) DO NOTHING;"
     " UPDATE qev_meta SET value = MAX(value,"
     " COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'qev_events' AND seq < 9223372032559808512), 0),"
     " (SELECT COALESCE(MAX(seq), 0) FROM qev_events WHERE seq < 9223372032559808512))"
     " WHERE name = 'write_lock';"
     " CREATE TABLE qev_events_3 ("
     " seq INTEGER PRIMARY KEY, kind INTEGER NOT NULL, ban_id INTEGER NOT NULL, ends INTEGER, line BLOB,"
     " line_key INTEGER, server TEXT NOT NULL, admin TEXT NOT NULL, reason TEXT NOT NULL, at INTEGER NOT NULL,"
     " happened INTEGER,"
     " UNIQUE (ban_id, ends), " QEV_EVENT_CHECKS ");"
     " PRAGMA ignore_check_constraints = 1;"
     " INSERT INTO qev_events_3 (seq, kind, ban_id, ends, line, line_key, server, admin, reason, at)"
     " SELECT seq, kind, COALESCE(ban_id, -1), CASE WHEN kind = 2 THEN ends END, CASE WHEN kind = 1 THEN line END,"
     " CASE WHEN kind = 1 AND line IS NOT NULL THEN qev_line_key(line) END, server, admin, reason, at"
     " FROM qev_events ORDER BY seq;"
     " PRAGMA ignore_check_constraints = 0;"
     " DROP TABLE qev_events;"
     " ALTER TABLE qev_events_3 RENAME TO qev_events;"
     " CREATE INDEX qev_events_line_key ON qev_events (line_key)"},
    {"SELECT COUNT(*) FROM pragma_table_info('qev_cursors') WHERE name = 'file'",
     "ALTER TABLE qev_cursors ADD COLUMN file BLOB;"
     " ALTER TABLE qev_cursors ADD COLUMN mark_last INTEGER NOT NULL DEFAULT 0;"
     " ALTER TABLE qev_cursors ADD COLUMN synced_at INTEGER NOT NULL DEFAULT 0"},
};

constexpr SchemaChange kMysqlV3[] = {
    {{}, "INSERT INTO qev_meta (name, value) VALUES ('write_lock', 0) ON DUPLICATE KEY UPDATE value = value"},
    // Before the old numbering goes: the next number it would have given.
    {{},
     "UPDATE qev_meta SET value = GREATEST(value,"
     " COALESCE((SELECT MAX(seq) FROM qev_events WHERE seq < 9223372032559808512), 0),"
     " COALESCE((SELECT AUTO_INCREMENT - 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"
     " AND TABLE_NAME = 'qev_events' AND AUTO_INCREMENT - 1 < 9223372032559808512), 0))"
     " WHERE name = 'write_lock'"},
    {"SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
     " AND TABLE_NAME = 'qev_events' AND COLUMN_NAME = 'line_key'",
     "ALTER TABLE qev_events ADD COLUMN line_key BIGINT NULL AFTER line, ADD COLUMN happened BIGINT NULL,"
     " DROP KEY ban_line,"
     " ADD KEY ban_line_key (line_key), MODIFY seq BIGINT NOT NULL, MODIFY line MEDIUMBLOB NULL"},
    {{}, "UPDATE qev_events SET line = NULL WHERE kind <> 1 AND line IS NOT NULL"},
    {{}, "UPDATE qev_events SET ends = NULL WHERE kind <> 2 AND ends IS NOT NULL"},
    {{}, {}, true},
    // The rows an older store holds are not checked again: a sync skips
    // any that fail.
    {{}, "UPDATE qev_events SET ban_id = -1 WHERE ban_id IS NULL"},
    {{}, "SET SESSION check_constraint_checks = 0"},
    {"SELECT COUNT(*) FROM information_schema.TABLE_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = DATABASE()"
     " AND TABLE_NAME = 'qev_events' AND CONSTRAINT_NAME = 'qev_event_checks'",
     "ALTER TABLE qev_events MODIFY ban_id BIGINT NOT NULL, ADD CONSTRAINT qev_event_checks " QEV_EVENT_CHECKS},
    {{}, "SET SESSION check_constraint_checks = 1"},
    // Server names compared byte for byte; the file each cursor is for, the
    // hash of the last row it marked, and when it was last synced.
    {"SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
     " AND TABLE_NAME = 'qev_cursors' AND COLUMN_NAME = 'file'",
     "ALTER TABLE qev_cursors ADD COLUMN file VARBINARY(1024) NULL,"
     " ADD COLUMN mark_last BIGINT NOT NULL DEFAULT 0, ADD COLUMN synced_at BIGINT NOT NULL DEFAULT 0,"
     " MODIFY server VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL"},
};

#undef QEV_EVENT_CHECKS

void Apply(std::span<const SchemaChange> changes, const SchemaAccess& access) {
    for (const SchemaChange& change : changes) {
        if (!change.present.empty() && access.holds(change.present)) continue;
        change.fillLineKeys ? access.fillLineKeys() : access.execute(change.apply);
    }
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
        case 3: return sqlite ? std::span<const SchemaChange>(kSqliteV3) : std::span<const SchemaChange>(kMysqlV3);
        default: return {};
    }
}

std::int64_t LineKey(std::string_view line) {
    ContentHash hash;
    hash.Feed(line);
    return static_cast<std::int64_t>(hash.Value());
}

std::string SeqsUsedUpMessage(const std::string& shown) {
    return shown + ": the store has given every seq below " + std::to_string(kSeqLimit) +
           ", so no event can be added; nothing was added";
}

void RefuseNewerSchema(int found, const std::string& shown) {
    if (found > kSchemaVersion)
        throw StoreError(StoreError::Code::Schema, shown + ": the store's schema is version " + std::to_string(found) +
                                                       ", newer than this qevban knows (" +
                                                       std::to_string(kSchemaVersion) + "); update qevban");
}

void Migrate(Dialect dialect, const SchemaAccess& access, const std::string& shown) {
    int found = access.version();
    RefuseNewerSchema(found, shown);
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
