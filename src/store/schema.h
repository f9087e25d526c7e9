// The store's schema, made and migrated by qevban itself. The version the
// store holds is in qev_meta ('schema_version'). A new store is made at the
// current version at once; each step takes an older store from one version
// to the next, so an old store is brought up to date and a store newer than
// this qevban is refused.
//
// A server may run some statements of a schema change by themselves
// (MariaDB commits each ALTER at once), so a run killed halfway leaves
// part of a step done under the old version number. Each change therefore
// says how to see that it is already there, and a later run goes on from
// the first change that is not.
//
//   qev_meta    name -> value: the schema version, and the row that every
//               unit of work locks ('write_lock') so units commit in order;
//               its value is the last seq given, so no seq is given twice
//   qev_events  seq (given by qevban, rising, below kSeqLimit), kind,
//               ban_id, ends, line, line_key, server, admin, reason, at;
//               only a ban line has a line (and its key), only a ban
//               record an end; unique key: ban_id + ends (ban records);
//               lines are found by line_key, their bytes compared
//   qev_cursors server (bytes compared) + kind -> seq, mark_rows, mark_hash,
//               mark_bytes, mark_bytes_hash, file (the file it is for),
//               mark_last (the last marked row's hash), synced_at
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace qev::store {

inline constexpr int kSchemaVersion = 3;

enum class Dialect { Sqlite, Mysql };

// One change of the schema: the statement that makes it, and a query whose
// one value is nonzero when the change is there already (empty: the
// statement itself does nothing the second time, as CREATE ... IF NOT
// EXISTS does).
// A change may instead be done by the store's own code (fill: the line key
// of every ban line that has none, which SQL cannot compute).
struct SchemaChange {
    std::string_view present;
    std::string_view apply;
    bool fillLineKeys = false;
};

// The changes that make a new store at kSchemaVersion.
std::span<const SchemaChange> NewSchema(Dialect dialect);

// The changes that take a store from version - 1 to version (2 and up).
std::span<const SchemaChange> SchemaStep(Dialect dialect, int version);

// What Migrate needs of a store, under the store's migration lock.
struct SchemaAccess {
    std::function<void(std::string_view sql)> execute;
    std::function<bool(std::string_view sql)> holds;  // the query's value is nonzero
    std::function<int()> version;                     // 0 for a store without one
    std::function<void(int)> setVersion;
    std::function<void()> fillLineKeys;  // gives each ban line without a line_key its key
};

// The key a ban line is found by: a hash of its bytes (two lines may share
// one, so the bytes are compared on a match).
std::int64_t LineKey(std::string_view line);

// The error of an add when the store has given every seq below kSeqLimit.
std::string SeqsUsedUpMessage(const std::string& shown);

// Throws StoreError(Schema) for a store of a version newer than kSchemaVersion.
void RefuseNewerSchema(int found, const std::string& shown);

// Brings the schema to kSchemaVersion; throws StoreError(Schema) for a
// store of a newer version. shown names the store in the error.
void Migrate(Dialect dialect, const SchemaAccess& access, const std::string& shown);

}  // namespace qev::store
