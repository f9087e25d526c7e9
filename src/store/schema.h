// The store's schema, made and migrated by qevban itself. The version the
// store holds is in qev_meta ('schema_version'); each step takes a store
// from one version to the next, so an old store is brought up to date and a
// store newer than this qevban is refused.
//
//   qev_meta    name -> value: the schema version, and the row that every
//               unit of work locks ('write_lock') so units commit in order
//   qev_events  seq (rising), kind, ban_id, ends, line, server, admin,
//               reason, at; unique keys: line (ban lines), ban_id + ends
//               (ban records: only they have ends)
//   qev_cursors server + kind -> seq, mark_rows, mark_hash
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qev::store {

inline constexpr int kSchemaVersion = 2;

enum class Dialect { Sqlite, Mysql };

// The statements that take a store from version - 1 to version.
std::vector<std::string_view> SchemaStep(Dialect dialect, int version);

// What Migrate needs of a store, under the store's migration lock.
struct SchemaAccess {
    std::function<void(std::string_view sql)> execute;
    std::function<int()> version;  // 0 for a store without one
    std::function<void(int)> setVersion;
};

// Brings the schema to kSchemaVersion; throws StoreError(Schema) for a
// store of a newer version. shown names the store in the error.
void Migrate(Dialect dialect, const SchemaAccess& access, const std::string& shown);

}  // namespace qev::store
