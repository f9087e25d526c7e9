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

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "store.h"
#include "store_address.h"

namespace qev::store {

// Shuts the socket of the connection it watches at the deadline, so that
// whatever the library waits on ends (its TLS reads block on the socket,
// even in a call that does not block otherwise).
class SessionWatchdog {
public:
    SessionWatchdog(std::chrono::steady_clock::time_point deadline, unsigned seconds);
    ~SessionWatchdog();
    SessionWatchdog(const SessionWatchdog&) = delete;
    SessionWatchdog& operator=(const SessionWatchdog&) = delete;

    // The connection whose socket to shut; nullptr before it is closed.
    void Watch(MYSQL* db);
    bool Expired();
    std::chrono::steady_clock::time_point Deadline() const { return deadline_; }

private:
    void Run();

    std::chrono::steady_clock::time_point deadline_;
    unsigned seconds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false, expired_ = false;
    MYSQL* db_ = nullptr;
    int fd_ = -1;
    std::thread thread_;
};

class MysqlSession {
public:
    // Connects; throws StoreError naming the address as shown.
    MysqlSession(const MysqlAddress& address, const std::string& shown, const StoreSettings& settings);
    ~MysqlSession();
    MysqlSession(const MysqlSession&) = delete;
    MysqlSession& operator=(const MysqlSession&) = delete;

    MYSQL* Db() const { return db_; }

private:
    MYSQL* db_ = nullptr;
    SessionWatchdog watchdog_;  // stopped before db_ is closed
};

// The words for a failed call of db: the library's, or that the session's
// deadline passed.
std::string FailureWords(MYSQL* db, const char* libraryWords);

}  // namespace qev::store
