// A session with a MariaDB or MySQL server, under one deadline from its
// first connect to its close: the connect and the greeting are waited for
// here (the library's calls that do not block), and once connected a
// watchdog shuts the socket at the deadline, so that whatever the library
// waits for ends. Nothing is taken from the library's own option files or
// plugin folder choice: the settings come from option_file.h, the plugins
// from the library's folder, and only challenge-response authentication is
// allowed. With tls=required, nothing but the TLS handshake goes to a
// server before it proved its name by a certificate.
#pragma once

#include <mysql.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "store.h"
#include "store_address.h"

namespace qev::store {

class MysqlSession {
public:
    // Connects; throws StoreError naming the address as shown.
    MysqlSession(const MysqlAddress& address, const std::string& shown, const StoreSettings& settings);
    ~MysqlSession();
    MysqlSession(const MysqlSession&) = delete;
    MysqlSession& operator=(const MysqlSession&) = delete;

    MYSQL* Db() const { return db_; }

private:
    void Watch(int fd, unsigned seconds);

    MYSQL* db_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool closing_ = false;
    std::thread watchdog_;
};

// The words for a failed call of db: the library's, or that the session's
// deadline passed.
std::string FailureWords(MYSQL* db, const char* libraryWords);

}  // namespace qev::store
