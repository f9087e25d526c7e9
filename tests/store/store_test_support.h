// The stores the tests run on: a SQLite file in the test's temporary
// folder, and a database of its own on the private MariaDB server that the
// tests' fixture starts (in QEV_MARIADB_DIR). Without that server a
// MariaDB case skips, except in CI (CI=true), where it fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include <unistd.h>

#ifdef QEV_TEST_SQLITE_SQL
#include <sqlite3.h>
#endif

#include "test_support.h"

namespace qev::test {

enum class StoreKind { Sqlite, Mariadb };

inline std::string StoreKindName(const testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Mariadb";
}

inline bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// The private server's folder, when it runs.
inline std::optional<std::filesystem::path> MariadbDir() {
#ifdef QEV_MARIADB_DIR
    const std::filesystem::path dir = QEV_MARIADB_DIR;
    if (std::filesystem::exists(dir / "client.cnf")) return dir;
#endif
    return std::nullopt;
}

// The second private server, which talks TLS on a port of 127.0.0.1.
inline std::optional<std::filesystem::path> MariadbTlsDir() {
#ifdef QEV_MARIADB_TLS_DIR
    const std::filesystem::path dir = QEV_MARIADB_TLS_DIR;
    if (std::filesystem::exists(dir / "client.cnf") && std::filesystem::exists(dir / "port")) return dir;
#endif
    return std::nullopt;
}

// Runs sql on a private server (the first by default) as the test account;
// true on success. With output, what it printed (no column names).
inline bool RunMariadbSql(const std::string& database, const std::string& sql, std::string* output = nullptr,
                          std::optional<std::filesystem::path> server = MariadbDir()) {
    if (!server) return false;
    const std::string command =
        "mariadb --defaults-file='" + (*server / "client.cnf").string() + "' -N " + database + " -e \"" + sql + "\"";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    std::string printed;
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;) printed.append(block, got);
    if (output) *output = std::move(printed);
    return ::pclose(pipe) == 0;
}

// A fresh, empty database on a private server; its name, or nothing.
inline std::optional<std::string> FreshDatabase(std::optional<std::filesystem::path> server = MariadbDir()) {
    std::random_device random;
    const std::string database =
        "qev_" + std::to_string(::getpid()) + "_" + std::to_string(random()) + std::to_string(random());
    if (!RunMariadbSql("", "CREATE DATABASE " + database, nullptr, server)) return std::nullopt;
    return database;
}

// The address of a fresh, empty store of kind; nothing, with why, when the
// kind cannot be had here.
inline std::optional<std::string> FreshStore(StoreKind kind, const TempDir& dir, std::string& why) {
    if (kind == StoreKind::Sqlite) return "sqlite:" + (dir / "store.db").string();
    const auto server = MariadbDir();
    if (!server) {
        why = "the private MariaDB server is not running (ctest starts it)";
        return std::nullopt;
    }
    const auto database = FreshDatabase();
    if (!database) {
        why = "cannot create a database on the private MariaDB server";
        return std::nullopt;
    }
    return "mysql://qev@localhost/" + *database + "?socket=" + (*server / "mysqld.sock").string() +
           "&option-file=" + (*server / "client.cnf").string();
}

// Runs sql on the database of the store at address (of kind), as the
// store's own administrator would, with no store open; true on success,
// else why in *why. A SQLite store is the file store.db of the test's folder.
inline bool TryStoreSql(StoreKind kind, const TempDir& dir, const std::string& address, const std::string& sql,
                        std::string* why = nullptr) {
    if (kind == StoreKind::Mariadb) {
        const std::size_t slash = address.find('/', address.find("://") + 3);
        const std::size_t end = address.find('?', slash);
        return RunMariadbSql(address.substr(slash + 1, end - slash - 1), sql);
    }
#ifdef QEV_TEST_SQLITE_SQL
    sqlite3* db = nullptr;
    bool ran = sqlite3_open((dir / "store.db").c_str(), &db) == SQLITE_OK &&
               sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ran && why) *why = sqlite3_errmsg(db);
    sqlite3_close(db);
    return ran;
#else
    (void)dir;
    return false;
#endif
}

// As TryStoreSql, a failure failing the test.
inline bool RunStoreSql(StoreKind kind, const TempDir& dir, const std::string& address, const std::string& sql) {
    std::string why;
    const bool ran = TryStoreSql(kind, dir, address, sql, &why);
    if (!ran) ADD_FAILURE() << sql << ": " << why;
    return ran;
}

// The tables of a store an older qevban made (schema version 1 or 2, from
// which qevban migrates), with their version and no events.
inline std::string OldStoreSql(StoreKind kind, int version) {
    const bool sqlite = kind == StoreKind::Sqlite;
    const std::string marks = version < 2 ? ""
                              : sqlite    ? " mark_bytes INTEGER NOT NULL DEFAULT -1,"
                                            " mark_bytes_hash INTEGER NOT NULL DEFAULT 0,"
                                          : " mark_bytes BIGINT NOT NULL DEFAULT -1,"
                                            " mark_bytes_hash BIGINT NOT NULL DEFAULT 0,";
    std::string sql = "CREATE TABLE qev_meta (name VARCHAR(32) NOT NULL PRIMARY KEY, value BIGINT NOT NULL);";
    if (sqlite) {
        sql +=
            "CREATE TABLE qev_events (seq INTEGER PRIMARY KEY AUTOINCREMENT, kind INTEGER NOT NULL, ban_id INTEGER,"
            " ends INTEGER, line BLOB, server TEXT NOT NULL, admin TEXT NOT NULL, reason TEXT NOT NULL,"
            " at INTEGER NOT NULL, UNIQUE (line), UNIQUE (ban_id, ends));"
            "CREATE TABLE qev_cursors (server TEXT NOT NULL, kind INTEGER NOT NULL, seq INTEGER NOT NULL,"
            " mark_rows INTEGER NOT NULL, mark_hash INTEGER NOT NULL," +
            marks + " PRIMARY KEY (server, kind));";
    } else {
        sql +=
            "CREATE TABLE qev_events (seq BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, kind TINYINT NOT NULL,"
            " ban_id BIGINT NULL, ends BIGINT NULL, line VARBINARY(3000) NULL, server VARCHAR(64) NOT NULL,"
            " admin VARCHAR(64) NOT NULL, reason VARCHAR(255) NOT NULL, at BIGINT NOT NULL,"
            " UNIQUE KEY ban_line (line), UNIQUE KEY ban_record (ban_id, ends)) ENGINE=InnoDB;"
            "CREATE TABLE qev_cursors (server VARCHAR(64) NOT NULL, kind TINYINT NOT NULL, seq BIGINT NOT NULL,"
            " mark_rows BIGINT NOT NULL, mark_hash BIGINT NOT NULL," +
            marks + " PRIMARY KEY (server, kind)) ENGINE=InnoDB;";
    }
    return sql + "INSERT INTO qev_meta (name, value) VALUES ('write_lock', 0), ('schema_version', " +
           std::to_string(version) + ");";
}

// The bytes as a literal of SQL (both dialects read X'...').
inline std::string SqlBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string literal = "X'";
    for (const unsigned char c : bytes) (literal += kHex[c >> 4]) += kHex[c & 15];
    return literal + "'";
}

}  // namespace qev::test

// Skips a test whose store cannot be had, or fails it in CI.
#define QEV_NEED_STORE(address, why)                  \
    do {                                              \
        if (!(address)) {                             \
            if (::qev::test::InCi()) FAIL() << (why); \
            GTEST_SKIP() << (why);                    \
        }                                             \
    } while (false)
