// What a store address says: "sqlite:PATH" or
// "mysql://USER@HOST[:PORT]/DB[?KEY=VALUE&...]" with the keys tls
// (required), socket and option-file. A password is refused: it would stand
// in the process list and the shell's history.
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
    std::string host;
    unsigned port = 0;  // 0: the client library's default
    std::string database;
    bool tlsRequired = false;
    std::optional<std::string> socket;
    std::optional<std::string> optionFile;
};

struct StoreAddress {
    std::optional<SqliteAddress> sqlite;
    std::optional<MysqlAddress> mysql;
};

// Throws StoreError(BadAddress) naming what is wrong.
StoreAddress ParseStoreAddress(std::string_view address);

}  // namespace qev::store
