// What a store address says: "sqlite:PATH" or
// "mysql://USER@HOST[:PORT]/DB[?KEY=VALUE&...]" with the keys tls
// (required), socket, option-file and ca. HOST is a name, an IPv4 address
// or an IPv6 address in brackets; USER, HOST, DB and the values may hold
// percent escapes (%40 for '@'), decoded here. A password is refused: it
// would stand in the process list and the shell's history. A key given
// twice is refused rather than one of its values guessed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qev::store {

struct SqliteAddress {
    std::string path;
};

struct MysqlAddress {
    std::string user;
    std::string host;   // an IPv6 address without its brackets
    unsigned port = 0;  // 0: the client library's default
    std::string database;
    bool tlsRequired = false;
    std::optional<std::string> socket;
    std::optional<std::string> optionFile;
    std::optional<std::string> ca;  // the certificates a server's must be signed by
};

struct StoreAddress {
    std::optional<SqliteAddress> sqlite;
    std::optional<MysqlAddress> mysql;
};

// Throws StoreError(BadAddress) naming what is wrong; the message shows the
// address as ShownAddress does.
StoreAddress ParseStoreAddress(std::string_view address);

// The address for messages: a mysql:// address without a password its
// user part may hold and without the values of its settings (their keys
// stay: "mysql://qev@db/bans?socket=…").
std::string ShownAddress(std::string_view address);

}  // namespace qev::store
