/*
 * Opens and closes a database connection whose whole life runs against one deadline.
 * MysqlSession's constructor starts the watchdog thread, has Prepare gather the option files and
 * check the paths, then calls ConnectOnce with TLS and, if that gives null, once more without.
 * Await bounds the waits of the connect; after it, the watchdog shuts the socket when time is up.
 * The watchdog also leaves a mark in a process-wide map keyed by handle, which FailureWords reads
 * to report a cut connection as a timeout. A watched handle has to end through Close, which
 * unhooks the watchdog and drops the mark.
 */
#include "mysql_session.h"

#include <errmsg.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "option_file.h"
#include "store_error.h"
#include "trusted_path.h"

namespace qev::store {
namespace {

// The plugins that prove the password without sending it.
constexpr const char* kChallengeResponse = "mysql_native_password,client_ed25519";
// The system's certificates (Debian's ca-certificates).
constexpr const char* kSystemCertificates = "/etc/ssl/certs/ca-certificates.crt";

using Clock = std::chrono::steady_clock;

// The sessions whose deadline passed, and after how many seconds.
struct ExpiredSessions {
    // Guards the map below: watchdog threads write to it while the threads that run statements
    // read it through FailureWords.
    std::mutex mutex;
    std::map<MYSQL*, unsigned> seconds;
};

ExpiredSessions& Expired() {
    // Made on first use, once even when several threads arrive together, and shared by the
    // sessions of the process.
    static ExpiredSessions expired;
    return expired;
}

void MarkExpired(MYSQL* db, unsigned seconds) {
    // Run calls this with its watchdog's own mutex held, so the order of locks is watchdog first,
    // then this one. Code that holds this one must not call into a watchdog.
    std::lock_guard lock(Expired().mutex);
    Expired().seconds[db] = seconds;
}

// Closes db, which a later connection may find at the same address.
void Close(MYSQL* db, SessionWatchdog& watchdog) {
    // The order matters. Unhooking first means the watchdog can neither shut a descriptor number
    // that was closed and reused nor mark a freed handle. The mark is dropped so that a later
    // connection at the same address does not report this one's timeout.
    watchdog.Watch(nullptr);
    mysql_close(db);
    std::lock_guard lock(Expired().mutex);
    Expired().seconds.erase(db);
}

std::string DeadlineWords(unsigned seconds) {
    return "gave up after " + std::to_string(seconds) + " s without the store's answer (--store-timeout SECONDS)";
}

[[noreturn]] void Refuse(const std::string& shown, const std::string& why) {
    throw StoreError(StoreError::Code::Unreachable, shown + ": " + why);
}

// What goes to the library, every name in it trusted.
struct Prepared {
    // Its TLS paths are replaced by the checked ones in Prepare. The socket and the CA file stand
    // apart below because the address can set them too.
    ClientOptions options;
    std::optional<std::string> socket, ca;
    // 0 leaves the choice of port to the library.
    unsigned port = 0;
};

// A path of the address, or one an option file set (key), trusted or refused.
// A refusal of an option file's path names the file, not the path.
std::optional<std::string> Trusted(const std::optional<std::string>& fromAddress, const ClientOptions& options,
                                   const std::optional<std::string> ClientOptions::*key, const char* name,
                                   TrustedKind kind, const char* what, const std::string& shown) {
    // The address wins over the option file, and a path set in neither place is simply absent. A
    // path that is set has to come back as Trusted: a missing file ends in a refusal too.
    const std::optional<std::string>& path = fromAddress ? fromAddress : options.*key;
    if (!path) return std::nullopt;
    TrustedName found = WalkTrusted(*path, kind, what);
    // Just the path is handed on to the library, so the descriptor from the check is closed
    // whatever the result was.
    if (found.fd >= 0) ::close(found.fd);
    if (found.result == TrustedName::Result::Trusted) return found.path;
    if (fromAddress) Refuse(shown, found.why);
    // origin holds the file that set the key last, the one whose value is in use.
    const auto origin = options.origin.find(name);
    Refuse(shown, std::string("the ") + what + " that option file " +
                      (origin == options.origin.end() ? std::string("?") : origin->second) + " names (" + name +
                      "=) is refused: it must be owned by root or the account qevban acts as, be writable by "
                      "nobody else, and lie in folders only they can write (no value of an option file is shown)");
}

// The library's words without any value an option file gave (the longest
// first: a short one may be part of another).
std::string Scrubbed(std::string words, const ClientOptions& options) {
    // With the values "db" and "db1", replacing "db" first would turn "db1" into "…1" and leave a
    // piece of the longer value readable. Values() leaves empty strings out: one would be found at
    // every position and the loop would not end. The search resumes one byte further on for a like
    // reason, as a value that is itself "…" would otherwise be found again and again.
    std::vector<std::string> values = options.Values();
    std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& value : values)
        for (std::size_t at = words.find(value); at != std::string::npos; at = words.find(value, at + 1))
            words.replace(at, value.size(), "…");
    return words;
}

Prepared Prepare(const MysqlAddress& address, const std::string& shown) {
    Prepared prepared;
    ClientOptions& options = prepared.options;
    try {
        // A file named in the address has to exist, while the usual files may be missing.
        if (address.optionFile)
            ReadOptionFile(*address.optionFile, true, options);
        else
            ReadUsualOptionFiles(options);
    } catch (const StoreError& error) {
        // The reader's errors name the file but not the store, so they are thrown again with the
        // address in front.
        Refuse(shown, error.what());
    }
    using O = ClientOptions;
    const std::optional<std::string> none;
    // A port of 0 in the address counts as not given: then the option file's port is taken, and
    // without one 0 goes to the library.
    prepared.port = address.port ? address.port : options.port.value_or(0);
    prepared.socket = Trusted(address.socket, options, &O::socket, "socket", TrustedKind::Socket, "socket", shown);
    prepared.ca = Trusted(address.ca, options, &O::sslCa, "ssl-ca", TrustedKind::TlsFile, "CA file", shown);
    // From here on the address has no say (none is passed), and each option is overwritten with
    // the path the check returned.
    options.sslCapath = Trusted(none, options, &O::sslCapath, "ssl-capath", TrustedKind::Folder, "CA folder", shown);
    options.sslCert = Trusted(none, options, &O::sslCert, "ssl-cert", TrustedKind::TlsFile, "certificate", shown);
    options.sslKey = Trusted(none, options, &O::sslKey, "ssl-key", TrustedKind::TlsFile, "key file", shown);
    options.sslCrl = Trusted(none, options, &O::sslCrl, "ssl-crl", TrustedKind::TlsFile, "revocation list", shown);
    options.sslCrlpath =
        Trusted(none, options, &O::sslCrlpath, "ssl-crlpath", TrustedKind::Folder, "revocation folder", shown);
    // Verifying needs something to verify against. A CA file or a CA folder that was configured is
    // enough to keep the system's bundle out.
    if (address.tlsRequired && !prepared.ca && !options.sslCapath) prepared.ca = kSystemCertificates;
    return prepared;
}

void SetText(MYSQL* db, mysql_option option, const std::optional<std::string>& value) {
    // An option without a value is not passed at all, which leaves the library's default in place.
    if (value) mysql_optionsv(db, option, value->c_str());
}

// Has to run between mysql_init and the start of the connect. The caller uses three combinations:
// TLS with verification (tls=required), TLS without it (the usual first try), and neither (the
// second try).
void ApplyOptions(MYSQL* db, const Prepared& prepared, bool tls, bool verify, unsigned seconds) {
    const unsigned noLocalFiles = 0;
    // The _start and _cont calls of the connect work only on a handle with this option set.
    mysql_optionsv(db, MYSQL_OPT_NONBLOCK, 0);
    mysql_optionsv(db, MYSQL_PLUGIN_DIR, MARIADB_PLUGINDIR);
    mysql_optionsv(db, MARIADB_OPT_RESTRICTED_AUTH, kChallengeResponse);
    // Turned off so that a server cannot answer a query by asking for a file of this machine.
    mysql_optionsv(db, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
    mysql_optionsv(db, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // These three limits apply to single waits and begin anew with each one, so on their own they
    // would not bound the session as a whole.
    mysql_optionsv(db, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    mysql_optionsv(db, MYSQL_OPT_READ_TIMEOUT, &seconds);
    mysql_optionsv(db, MYSQL_OPT_WRITE_TIMEOUT, &seconds);
    // Both switches are set in either case, 0 as well as 1, so that the library's defaults decide
    // nothing.
    const my_bool enforce = tls ? 1 : 0, check = verify ? 1 : 0;
    mysql_optionsv(db, MYSQL_OPT_SSL_ENFORCE, &enforce);
    mysql_optionsv(db, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &check);
    // The try without TLS is given no certificate, key or cipher.
    if (!tls) return;
    const ClientOptions& options = prepared.options;
    SetText(db, MYSQL_OPT_SSL_CA, prepared.ca);
    SetText(db, MYSQL_OPT_SSL_CAPATH, options.sslCapath);
    SetText(db, MYSQL_OPT_SSL_CERT, options.sslCert);
    SetText(db, MYSQL_OPT_SSL_KEY, options.sslKey);
    SetText(db, MYSQL_OPT_SSL_CRL, options.sslCrl);
    SetText(db, MYSQL_OPT_SSL_CRLPATH, options.sslCrlpath);
    SetText(db, MYSQL_OPT_SSL_CIPHER, options.sslCipher);
    SetText(db, MARIADB_OPT_TLS_VERSION, options.tlsVersion);
}

// Waits for what the library waits for, until the deadline at the latest.
int Await(MYSQL* db, int wanted, Clock::time_point deadline, bool& expired) {
    // Returns the events that came, as MYSQL_WAIT_ bits, for the next _cont call. On
    // MYSQL_WAIT_TIMEOUT the library gives up by itself, so the caller's loop ends without a check
    // of its own.
    for (;;) {
        // Rounded up: with 0.4 ms left this gives 1, not 0, so the deadline is not declared before
        // it has passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            expired = true;
            return MYSQL_WAIT_TIMEOUT;
        }
        long long timeout = left;
        // The library may ask for a shorter wait. With 9000 ms to the deadline and a library limit
        // of 5000, poll waits 5000.
        if ((wanted & MYSQL_WAIT_TIMEOUT) != 0) timeout = std::min<long long>(timeout, mysql_get_timeout_value_ms(db));
        pollfd poll{mysql_get_socket(db), 0, 0};
        if ((wanted & MYSQL_WAIT_READ) != 0) poll.events |= POLLIN;
        if ((wanted & MYSQL_WAIT_WRITE) != 0) poll.events |= POLLOUT;
        if ((wanted & MYSQL_WAIT_EXCEPT) != 0) poll.events |= POLLPRI;
        const int ready = ::poll(&poll, 1, static_cast<int>(timeout));
        // A signal cut the wait short; the time left is worked out again, so repeated signals
        // cannot stretch the deadline.
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && (wanted & MYSQL_WAIT_TIMEOUT) == 0) continue;  // the deadline, seen above
        if (ready <= 0) {
            // Tells the two ends apart: the deadline itself, or the library's shorter limit or a
            // failed poll before it.
            expired = Clock::now() >= deadline;
            return MYSQL_WAIT_TIMEOUT;
        }
        int events = 0;
        // A hang-up or socket error counts as ready, so that the library goes on to read or write
        // and finds the error itself. Masking with wanted keeps out events it did not ask for.
        if ((poll.revents & (POLLIN | POLLHUP | POLLERR)) != 0) events |= wanted & MYSQL_WAIT_READ;
        if ((poll.revents & (POLLOUT | POLLHUP | POLLERR)) != 0) events |= wanted & MYSQL_WAIT_WRITE;
        if ((poll.revents & POLLPRI) != 0) events |= MYSQL_WAIT_EXCEPT;
        return events;
    }
}

// One try; nothing when the server cannot talk TLS and it may go without.
MYSQL* ConnectOnce(const MysqlAddress& address, const Prepared& prepared, const std::string& shown,
                   const StoreSettings& settings, Clock::time_point deadline, SessionWatchdog& watchdog, bool tls) {
    // Success hands the handle to the caller, who must end it with Close; a failed connect closes
    // it here.
    MYSQL* db = mysql_init(nullptr);
    if (db == nullptr) Refuse(shown, "out of memory");
    // The library's own limits are each wait's; they stay past the deadline,
    // which ends the session first.
    const auto left = std::chrono::ceil<std::chrono::seconds>(deadline - Clock::now()).count();
    // With 29.3 s left, left is 30 and the library's limits become 32 s. Time already used up
    // counts as 0, which gives 2 s.
    ApplyOptions(db, prepared, tls, address.tlsRequired, static_cast<unsigned>(std::max<long long>(left, 0)) + 2);
    // A named local on purpose: the connect goes on in the _cont calls below, so the strings
    // passed to _start must live until the loop ends.
    const std::string password = prepared.options.password.value_or("");
    MYSQL* connected = nullptr;
    bool expired = false;
    int wanted = mysql_real_connect_start(&connected, db, address.host.c_str(), address.user.c_str(), password.c_str(),
                                          address.database.c_str(), prepared.port,
                                          prepared.socket ? prepared.socket->c_str() : nullptr, 0);
    // Comes after the start because the watchdog takes the socket from the handle, and there is
    // none before the connect begins.
    watchdog.Watch(db);
    while (wanted != 0) wanted = mysql_real_connect_cont(&connected, db, Await(db, wanted, deadline, expired));
    if (connected != nullptr) return db;
    // The code and the words live in the handle, so both are copied before Close frees it.
    const unsigned code = mysql_errno(db);
    const std::string why = Scrubbed(mysql_error(db), prepared.options);
    Close(db, watchdog);
    // Tested before the TLS errors: a handshake cut off by the deadline may look like a TLS
    // failure, and would otherwise be reported as one or tried again.
    if (expired || watchdog.Expired()) Refuse(shown, "cannot connect: " + DeadlineWords(settings.timeoutSeconds));
    if (address.tlsRequired && code == CR_SSL_CONNECTION_ERROR)
        Refuse(shown,
               "tls=required: the server did not prove it is " + address.host + "; nothing was sent (" + why + ")");
    if (tls && !address.tlsRequired && code == CR_SSL_CONNECTION_ERROR) {
        // Tells the constructor to try again without TLS. With tls=required this point is not
        // reached, as the refusal above has thrown.
        return nullptr;
    }
    if (code == CR_PLUGIN_NOT_ALLOWED || code == CR_AUTH_PLUGIN_CANNOT_LOAD)
        Refuse(shown,
               "cannot connect: the server asked for an authentication that is not challenge-response "
               "(only mysql_native_password and client_ed25519 are used; the password was not sent)");
    Refuse(shown, "cannot connect: " + why);
}

}  // namespace

std::string FailureWords(MYSQL* db, const char* libraryWords) {
    // Call it before the handle is closed, since Close removes the mark. Without a mark the
    // library's own words are passed through.
    std::lock_guard lock(Expired().mutex);
    const auto expired = Expired().seconds.find(db);
    return expired == Expired().seconds.end() ? libraryWords : DeadlineWords(expired->second);
}

// The thread starts here and uses the other members at once, so thread_ has to stay the last one
// declared in the class.
SessionWatchdog::SessionWatchdog(Clock::time_point deadline, unsigned seconds)
    : deadline_(deadline), seconds_(seconds), thread_([this] { Run(); }) {}

SessionWatchdog::~SessionWatchdog() {
    {
        // Set under the mutex so that the thread cannot check the flag, miss the change and then
        // sleep until the deadline.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // The join keeps the mutex and the condition variable alive until Run has returned.
    thread_.join();
}

void SessionWatchdog::Watch(MYSQL* db) {
    std::lock_guard lock(mutex_);
    db_ = db;
    // The descriptor is remembered so that the watchdog thread need not touch the library's handle
    // while another thread is using it.
    fd_ = db == nullptr ? -1 : mysql_get_socket(db);
    // Run acts once, at the deadline. A connection handed over after that would go unwatched, so
    // it is shut right here.
    if (expired_ && fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

bool SessionWatchdog::Expired() {
    std::lock_guard lock(mutex_);
    return expired_;
}

void SessionWatchdog::Run() {
    std::unique_lock lock(mutex_);
    // The wait gives the mutex back while it sleeps, so Watch and Expired can run meanwhile. It
    // returns true when the destructor asked for the end, false when the deadline came first.
    if (wake_.wait_until(lock, deadline_, [this] { return stopping_; })) return;
    expired_ = true;
    // Marked before the shutdown, so that a thread woken by the broken socket already finds the
    // reason in FailureWords.
    if (db_ != nullptr) MarkExpired(db_, seconds_);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

MysqlSession::MysqlSession(const MysqlAddress& address, const std::string& shown, const StoreSettings& settings)
    : watchdog_(Clock::now() + std::chrono::seconds(settings.timeoutSeconds), settings.timeoutSeconds) {
    // Both tries share this deadline, and Prepare's work counts against it too. With 30 s in all
    // and 12 s spent on the first try, the second has 18.
    const auto deadline = watchdog_.Deadline();
    const Prepared prepared = Prepare(address, shown);
    // TLS when the server offers it: the first try asks for it, and only a
    // server that cannot talk it gets a second one without.
    db_ = ConnectOnce(address, prepared, shown, settings, deadline, watchdog_, true);
    // ConnectOnce without TLS gives a connection or throws, so db_ is not null from here on.
    if (db_ == nullptr) db_ = ConnectOnce(address, prepared, shown, settings, deadline, watchdog_, false);
    // Null means that the connection is not encrypted.
    const char* cipher = mysql_get_ssl_cipher(db_);
    if (address.tlsRequired && cipher == nullptr) {
        // A constructor that throws runs no destructor of its own class, so the handle is closed
        // here.
        Close(db_, watchdog_);
        db_ = nullptr;
        Refuse(shown, "tls=required: the server did not prove it is " + address.host + "; nothing was sent");
    }
    if (settings.note)
        settings.note(
            shown + ": " +
            (cipher == nullptr ? std::string("not encrypted (tls=required refuses that)")
             : address.tlsRequired
                 ? "encrypted (" + std::string(cipher) + "), the server's certificate verified for " + address.host
                 : "encrypted (" + std::string(cipher) +
                       "), the server's certificate not verified (tls=required verifies it)"));
}

MysqlSession::~MysqlSession() {
    // Runs before the members are destroyed, so the watchdog is still there for Close to unhook.
    if (db_ != nullptr) Close(db_, watchdog_);
}

}  // namespace qev::store
