/*
 * Keeps events and cursors in a SQLite file behind the Store interface. Opening sets the open
 * guard, finds the file and the account to open it as, then builds the store, whose constructor
 * either checks the schema (read only) or brings it up to date. Work is done in units: Begin, then
 * reads and adds, then Commit or Rollback; the next seq and the read-only counts last for one
 * unit. Most statements are prepared once and shared between calls, so whoever stops at a row must
 * reset the statement before it is bound again.
 */
#include "sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <unordered_set>
#include <vector>

#include "acting_store.h"
#include "counted_bans.h"
#include "event_columns.h"
#include "schema.h"
#include "sqlite_file.h"
#include "sqlite_open_guard.h"
#include "store_sql.h"

namespace qev::store {
namespace {

// Used twice: as SQLite's own wait for a lock, and in Prepare as the time within which
// ExecuteWaiting may try again.
constexpr int kBusyMilliseconds = 60000;

// One prepared statement, kept for the life of the store and reset after
// each use.
class Statement {
public:
    // Keeps a reference to shown, so the string must outlive the statement; the store passes its
    // own shown_. When preparing fails, SQLite leaves stmt_ null, so nothing is lost by the
    // destructor not running after the throw.
    Statement(sqlite3* db, std::string_view sql, const std::string& shown) : db_(db), shown_(shown) {
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
            Fail("cannot prepare a statement");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Int(int index, std::int64_t value) { return Check(sqlite3_bind_int64(stmt_, index, value)); }
    Statement& Null(int index) { return Check(sqlite3_bind_null(stmt_, index)); }
    // SQLITE_STATIC makes SQLite keep the pointer, not a copy: the text must stay unchanged until
    // the statement has been stepped. The same holds for Blob.
    Statement& Text(int index, std::string_view text) {
        return Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
    }
    Statement& Blob(int index, std::string_view bytes) {
        return Check(sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC));
    }
    Statement& Maybe(int index, const std::optional<std::int64_t>& value) {
        return value ? Int(index, *value) : Null(index);
    }
    // True while there is a row; false when done (the statement is then reset).
    bool Step() {
        // At a row the statement stays open, and binding to it again would fail until Reset is
        // called. At the end or on an error it is reset here, before Fail throws, so a kept
        // statement can be used again; the reset reports the step's error anew, so its message is
        // not lost.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE) Fail("a statement failed");
        return false;
    }
    // Unlike the reset in Step, this also drops the bindings, and with them the pointers to the
    // caller's bytes.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // The type is looked at first because SQLite would turn a NULL into 0. Any value not stored as
    // an integer, such as the text '12', gives nullopt too.
    std::optional<std::int64_t> IntAt(int column) const {
        if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return std::nullopt;
        return sqlite3_column_int64(stmt_, column);
    }
    // SQLite gives a null pointer for an empty blob as for NULL, so both become an empty string.
    // The bytes are copied because the pointer holds only until the next step or reset.
    void BytesAt(int column, std::string& out) const {
        const void* bytes = sqlite3_column_blob(stmt_, column);
        out.assign(static_cast<const char*>(bytes),
                   bytes ? static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)) : 0);
    }
    [[noreturn]] void Fail(const std::string& what) const {
        throw StoreError(StoreError::Code::Statement, shown_ + ": " + what + ": " + sqlite3_errmsg(db_));
    }

private:
    Statement& Check(int rc) {
        if (rc != SQLITE_OK) Fail("cannot bind a value");
        return *this;
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    const std::string& shown_;
};

// One connection for one thread: it is opened with SQLITE_OPEN_NOMUTEX and the class takes no lock
// of its own, so a store must not be used by two threads at once.
class SqliteStore final : public Store {
public:
    SqliteStore(const SqliteFile& file, const std::string& shown, Access access)
        : shown_(shown), readOnly_(access == Access::ReadOnly) {
        // Never a URI: the name is a path; nothing is followed that the walk
        // did not. Read only, nothing is created, and the connection refuses
        // every change (query_only); it is opened for writing all the same,
        // as a reader of a WAL store that may not write leaves the -wal and
        // -shm it made behind, where the last connection to close removes them.
        const int flags = SQLITE_OPEN_READWRITE | (readOnly_ ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOFOLLOW |
                          SQLITE_OPEN_NOMUTEX;  // one thread: no locking of its own
        // A failed open mostly still gives a connection, which holds the error's words and has to
        // be closed; it is null only when there was no memory for it. The message is therefore put
        // together before the close.
        if (sqlite3_open_v2(file.name.c_str(), &db_, flags, kGuardedVfs) != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            if (db_ && sqlite3_system_errno(db_) != 0)
                why += ": " + OpenFailure(sqlite3_system_errno(db_), file.acting);
            sqlite3_close(db_);
            throw StoreError(StoreError::Code::Unreachable, shown + ": cannot open the store: " + why);
        }
        try {
            readOnly_ ? CheckReadOnly() : Prepare();
        } catch (...) {
            // A constructor that throws runs no destructor: the connection goes here.
            statements_.clear();
            sqlite3_close(db_);
            throw;
        }
    }
    ~SqliteStore() override {
        // Statements go first: sqlite3_close refuses a connection that still has unfinalized
        // statements, and would leave it open.
        statements_.clear();
        sqlite3_close(db_);
    }

    // Read only, a read transaction: what it reads is one moment of the store.
    void Begin() override {
        // What the last unit knew of the next seq is dropped, as another process may have given
        // seqs since. BEGIN IMMEDIATE takes the write lock now, so between reading the last seq
        // given and writing the new one no other writer can come in.
        EndUnit();
        lastAdded_ = 0;
        Execute(readOnly_ ? "BEGIN" : "BEGIN IMMEDIATE");
    }
    void Commit() override {
        // lastAdded_ is left as it is, so LastAddedSeq still answers after the commit; Rollback
        // sets it to 0, as the rows it spoke of are gone.
        EndUnit();
        Execute("COMMIT");
    }
    void Rollback() noexcept override {
        EndUnit();
        lastAdded_ = 0;
        // On some errors, such as a full disk, SQLite ends the transaction by itself; autocommit
        // is then on again and a ROLLBACK would only fail.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    Cursor ReadCursor(std::string_view server, FileKind kind) override {
        Statement& read = Prepared(kReadCursor, sql::kReadCursor);
        read.Text(1, server).Int(2, static_cast<int>(kind));
        Cursor cursor;
        if (read.Step()) {
            // Without a row the cursor stays as Cursor makes it. A mark that is not an integer is
            // read as -1, not known, rather than as 0 rows or bytes.
            cursor = {read.IntAt(0).value_or(0), read.IntAt(1).value_or(-1),
                      static_cast<std::uint64_t>(read.IntAt(2).value_or(0)), read.IntAt(3).value_or(-1),
                      static_cast<std::uint64_t>(read.IntAt(4).value_or(0))};
            read.BytesAt(5, cursor.file);
            cursor.markLast = static_cast<std::uint64_t>(read.IntAt(6).value_or(0));
            cursor.syncedAt = read.IntAt(7).value_or(0);
            read.Reset();
        }
        return cursor;
    }

    void WriteCursor(std::string_view server, FileKind kind, const Cursor& cursor) override {
        Statement& write = Prepared(kWriteCursor, sql::sqlite::kWriteCursor);
        write.Text(1, server).Int(2, static_cast<int>(kind)).Int(3, cursor.seq).Int(4, cursor.markRows);
        // The hashes are unsigned 64-bit numbers in a signed column. The casts keep the bits: a
        // hash of 2^64 - 1 is stored as -1 and ReadCursor turns it back into 2^64 - 1.
        write.Int(5, static_cast<std::int64_t>(cursor.markHash)).Int(6, cursor.markBytes);
        write.Int(7, static_cast<std::int64_t>(cursor.markBytesHash));
        // An empty name is stored as NULL, which BytesAt reads back as an empty string.
        cursor.file.empty() ? write.Null(8) : write.Blob(8, cursor.file);
        write.Int(9, static_cast<std::int64_t>(cursor.markLast)).Int(10, cursor.syncedAt).Step();
    }

    std::uint64_t Add(std::span<const Event> events) override {
        // Read only, no row is written: counted_ works out the number, asking SeqOfBan whether the
        // store holds a ban already.
        if (readOnly_) return counted_.Count(events, [&](const Event& event) { return SeqOfBan(event).has_value(); });
        Statement& add = Prepared(kAdd, std::string(sql::kAdd) + std::string(sql::kAddRow));
        // Kept to see below whether this call added anything, since lastAdded_ runs on over
        // several calls in one unit.
        const std::int64_t lastBefore = lastAdded_;
        std::uint64_t added = 0;
        for (const Event& event : events) {
            const bool line = event.kind == static_cast<int>(EventKind::BanLine);
            const std::int64_t key = line ? LineKey(event.line) : 0;
            // Checked before a seq is taken, so a ban already held uses none up. Rows added
            // earlier in this loop are seen too, so a ban given twice in events goes in once. With
            // 41 as the last seq, three events of which the second is held get 42 and 43, and the
            // call returns 2.
            if (HeldAlready(event, key)) continue;
            const std::int64_t seq = NextSeq();
            add.Int(1, seq).Int(2, event.kind).Maybe(3, event.id).Maybe(4, event.ends);
            // Bindings outlive the reset in Step, so fields an event lacks must be bound to NULL;
            // otherwise the line and key of the event before would go in, and the table's checks
            // would refuse the row.
            line ? add.Blob(5, event.line).Int(6, key) : add.Null(5).Null(6);
            add.Text(7, event.server).Text(8, event.admin).Text(9, event.reason).Int(10, event.at);
            add.Maybe(11, event.happened).Step();
            lastAdded_ = seq;
            ++added;
        }
        // Written once, after the rows and in their transaction. A rollback takes both back, so
        // its seqs may be given again; a commit keeps both. If an insert throws, this write is
        // missing, so the caller must roll back rather than commit.
        if (lastAdded_ != lastBefore) Prepared(kWriteSeqGiven, sql::kWriteSeqGiven).Int(1, lastAdded_).Step();
        return added;
    }

    std::int64_t LastAddedSeq() const override { return lastAdded_; }

    void ReadAfter(std::int64_t seq, std::span<const EventKind> kinds, const std::function<void(const Event&)>& onEvent,
                   std::int64_t upTo) override {
        Statement& read = Prepared(kReadAfter, sql::kReadAfter);
        read.Int(1, seq).Int(2, upTo);
        // The query has four places for kinds, and those left over repeat the first: kinds 1 and 2
        // are bound as 1, 2, 1, 1. The caller must pass from one to four kinds, as kinds[0] is
        // read even for an empty span.
        for (int i = 0; i < 4; ++i)
            read.Int(3 + i, static_cast<int>(kinds[i < static_cast<int>(kinds.size()) ? i : 0]));
        ReadEvents(read, onEvent);
    }

    std::int64_t LastSeq() override {
        Statement& last = Prepared(kLastSeq, sql::kLastSeq);
        std::int64_t seq = 0;
        // A store without events gives 0, whether the query returns no row or a NULL, so numbering
        // starts at 1.
        if (last.Step()) seq = last.IntAt(0).value_or(0);
        last.Reset();
        return seq;
    }

    std::optional<std::int64_t> SeqOfBan(const Event& ban) override {
        const bool line = ban.kind == static_cast<int>(EventKind::BanLine);
        return FindBan(ban, line ? LineKey(ban.line) : 0);
    }
    // nullopt means either that the ban is not held or that its row has no moment; SeqOfBan tells
    // the two apart.
    std::optional<std::int64_t> MomentOfBan(const Event& ban) override {
        const bool line = ban.kind == static_cast<int>(EventKind::BanLine);
        std::optional<std::int64_t> moment;
        FindBan(ban, line ? LineKey(ban.line) : 0, &moment);
        return moment;
    }
    std::optional<std::int64_t> LastUnbanOf(std::int64_t id, std::int64_t notAfter) override {
        Statement& find = Prepared(kLastUnbanOf, sql::kLastUnbanOf);
        find.Int(1, id).Int(2, notAfter);
        std::optional<std::int64_t> moment;
        if (find.Step()) {
            moment = find.IntAt(0);
            find.Reset();
        }
        return moment;
    }
    void ReadUnbans(std::int64_t notAfter, const std::function<void(std::int64_t, std::int64_t)>& onUnban) override {
        // A statement of its own rather than a kept one, so a call made from within onUnban does
        // not disturb the rows being read here.
        Statement read(db_, sql::kReadUnbans, shown_);
        read.Int(1, notAfter);
        try {
            while (read.Step()) onUnban(read.IntAt(0).value_or(-1), read.IntAt(1).value_or(0));
        } catch (...) {
            read.Reset();
            throw;
        }
    }
    // A file's store has this machine's clock.
    std::int64_t Now() override { return static_cast<std::int64_t>(std::time(nullptr)); }

    void History(std::int64_t id, const std::function<void(const Event&)>& onEvent) override {
        Statement& read = Prepared(kHistory, sql::kHistory);
        read.Int(1, id);
        ReadEvents(read, onEvent);
    }

private:
    // The seq of the stored ban equal to ban, and its Moment into *moment.
    std::optional<std::int64_t> FindBan(const Event& ban, std::int64_t lineKey,
                                        std::optional<std::int64_t>* moment = nullptr) {
        const bool line = ban.kind == static_cast<int>(EventKind::BanLine);
        // Any kind but a ban line goes to the query for ban records, so HeldAlready lets only the
        // two ban kinds through. A line is searched by its key and its bytes, as different lines
        // can have the same key.
        Statement& find = line ? Prepared(kSeqOfLine, sql::kSeqOfLine) : Prepared(kSeqOfRecord, sql::kSeqOfRecord);
        line ? find.Int(1, lineKey).Blob(2, ban.line) : find.Maybe(1, ban.id).Maybe(2, ban.ends);
        if (!find.Step()) return std::nullopt;
        const auto seq = find.IntAt(0);
        if (moment) *moment = find.IntAt(1);
        find.Reset();
        return seq;
    }
    bool HeldAlready(const Event& event, std::int64_t lineKey) {
        // Only bans are held to one copy. Events of other kinds are added each time they come, and
        // cost no lookup.
        const bool ban =
            event.kind == static_cast<int>(EventKind::BanLine) || event.kind == static_cast<int>(EventKind::BanRecord);
        return ban && FindBan(event, lineKey).has_value();
    }

    // The seq the next added event takes: after the last one given and
    // after every event below kSeqLimit (one written straight into the
    // store), so none is given twice.
    std::int64_t NextSeq() {
        // Read once in a unit and then counted up in memory. That is right only while the unit
        // holds the write lock, so Add belongs between Begin and Commit.
        if (nextSeq_ == 0) {
            Statement& given = Prepared(kReadSeqGiven, sql::kReadSeqGiven);
            std::int64_t last = 0;
            if (given.Step()) {
                last = given.IntAt(0).value_or(0);
                given.Reset();
            }
            // A value out of range counts as nothing given, and the events alone decide. With 57
            // as the last event's seq, a given value of 90 leads to 91, one of 40 to 58, and one
            // of -5 to 58 as well.
            if (last < 0 || last >= kSeqLimit) last = 0;
            nextSeq_ = std::max(last, LastSeq()) + 1;
        }
        // The last seq that can be given is kSeqLimit - 1. The throw comes before the count moves
        // on, so later calls in the same unit fail too.
        if (nextSeq_ >= kSeqLimit) throw StoreError(StoreError::Code::Statement, SeqsUsedUpMessage(shown_));
        return nextSeq_++;
    }
    void EndUnit() {
        counted_.Clear();
        nextSeq_ = 0;
    }

    // A store opened to read only: nothing is made or migrated, and a file
    // without the store's tables holds none.
    void CheckReadOnly() {
        Execute("PRAGMA query_only = 1", StoreError::Code::Unreachable);
        sqlite3_busy_timeout(db_, kBusyMilliseconds);
        Statement tables(db_,
                         "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                         " AND name IN ('qev_meta', 'qev_events', 'qev_cursors')",
                         shown_);
        // All three tables must be there: a file with only qev_meta counts 1 and is treated as no
        // store.
        if (!tables.Step() || tables.IntAt(0) != 3)
            throw StoreError(StoreError::Code::Unreachable, "no store at " + shown_);
        // Migrate is used here to compare versions. At the current version it returns at once, and
        // a newer one it refuses. For an older one holds answers that nothing is there yet, so the
        // first change reaches execute, which throws in place of changing the store.
        SchemaAccess access;
        access.version = [&] {
            Statement read(db_, sql::kReadVersion, shown_);
            return read.Step() ? static_cast<int>(read.IntAt(0).value_or(0)) : 0;
        };
        access.execute = [&](std::string_view) {
            throw StoreError(StoreError::Code::Schema, shown_ + ": the store's schema is older than this qevban's (" +
                                                           std::to_string(kSchemaVersion) +
                                                           "); a sync without --dry-run brings it up to date");
        };
        access.holds = [](std::string_view) { return false; };
        access.setVersion = [](int) {};
        Migrate(Dialect::Sqlite, access, shown_);
    }
    // Settings of the connection, then the schema created or migrated.
    void Prepare() {
        sqlite3_busy_timeout(db_, kBusyMilliseconds);
        // One deadline shared by both waiting statements below, not one for each.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMilliseconds);
        // Comes before the BEGIN, as SQLite cannot change to or from WAL inside a transaction.
        ExecuteWaiting("PRAGMA journal_mode = WAL", deadline, StoreError::Code::Unreachable);
        // The unique key of a million lines is a tree of some 100 MiB; pages
        // kept in memory save rereading them for every insert.
        Execute("PRAGMA cache_size = -65536");
        if (SchemaIsCurrent()) return;
        // One writer makes or migrates the schema while the others wait.
        ExecuteWaiting("BEGIN EXCLUSIVE", deadline, StoreError::Code::Unreachable);
        try {
            // Reads the version again, now under the lock: if another process migrated the store
            // since SchemaIsCurrent looked, Migrate finds it current and changes nothing.
            MigrateSchema();
            Execute("COMMIT");
        } catch (...) {
            // SQLite's schema changes are part of the transaction, so a failure at any step, the
            // COMMIT included, leaves the tables and version as they were.
            Rollback();
            throw;
        }
    }

    // A store that is up to date needs no write lock to be opened.
    bool SchemaIsCurrent() {
        // Not a Statement, which would throw: in a new file qev_meta does not exist, preparing
        // fails, and that simply means not current. A newer version gives false too, so that
        // Migrate gets to refuse it.
        sqlite3_stmt* read = nullptr;
        bool current = false;
        if (sqlite3_prepare_v2(db_, sql::kReadVersion.data(), static_cast<int>(sql::kReadVersion.size()), &read,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(read) == SQLITE_ROW)
            current = sqlite3_column_int64(read, 0) == kSchemaVersion;
        sqlite3_finalize(read);
        return current;
    }

    // SQLite does not wait where waiting could deadlock (two connections
    // turning a new file to WAL at once, each holding a read lock): such a
    // statement is tried again until the deadline.
    void ExecuteWaiting(const char* sql, std::chrono::steady_clock::time_point deadline, StoreError::Code code) {
        // The pauses are 1, 2, 4, 8, 16, 32 and then 50 ms each time.
        for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(50))) {
            const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) return;
            // The low byte is the primary code, so extended ones match as well:
            // SQLITE_BUSY_SNAPSHOT, 517, is 2 * 256 + 5, and 5 is SQLITE_BUSY. It gives up when
            // the next pause would end after the deadline, without sleeping first.
            if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() + pause > deadline)
                throw StoreError(code, shown_ + ": " + sqlite3_errmsg(db_));
            std::this_thread::sleep_for(pause);
        }
    }
    // Hands over each row; a throwing onEvent leaves the statement reset.
    static void ReadEvents(Statement& read, const std::function<void(const Event&)>& onEvent) {
        // One Event serves all rows, so onEvent must copy what it wants to keep. It must not start
        // the same kind of read on this store either, as that would bind to the statement being
        // stepped.
        Event event;
        try {
            while (read.Step()) {
                ReadEventColumns(read, event);
                onEvent(event);
            }
        } catch (...) {
            read.Reset();
            throw;
        }
    }

    enum Slot {
        kReadCursor,
        kWriteCursor,
        kAdd,
        kReadAfter,
        kSeqOfLine,
        kSeqOfRecord,
        kHistory,
        kLastSeq,
        kReadSeqGiven,
        kWriteSeqGiven,
        kLastUnbanOf,
        // The number of slots, so it stays last; a new slot goes above it.
        kSlots
    };

    Statement& Prepared(Slot slot, std::string_view sql) {
        // Sized once in full, with each statement behind a pointer, so a reference handed out
        // stays good while other slots are filled: Add holds its insert while FindBan and NextSeq
        // prepare theirs. A slot's SQL counts only at its first use, so each slot must always be
        // given the same text.
        if (statements_.empty()) statements_.resize(kSlots);
        auto& statement = statements_[slot];
        if (!statement) statement = std::make_unique<Statement>(db_, sql, shown_);
        return *statement;
    }

    void Execute(const char* sql, StoreError::Code code = StoreError::Code::Statement) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return;
        // Copied before SQLite's message is freed, as the throw below still needs the words.
        const std::string why = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw StoreError(code, shown_ + ": " + why);
    }

    void MigrateSchema() {
        // Made first, because the version is read from this table and the first changes write to
        // it.
        Execute(std::string(sql::kMetaTable).c_str());
        // The rebuild of version 3 gives each line its key in SQL.
        if (sqlite3_create_function_v2(db_, "qev_line_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                       nullptr, &LineKeyOfValue, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw StoreError(StoreError::Code::Statement, shown_ + ": " + sqlite3_errmsg(db_));
        SchemaAccess access;
        // Execute runs every statement in the text, which the rebuild of version 3 needs, being
        // several joined by semicolons. The copy adds the ending NUL that a string_view does not
        // promise.
        access.execute = [&](std::string_view sql) { Execute(std::string(sql).c_str()); };
        access.holds = [&](std::string_view sql) {
            // Finalized when the call returns, before any change runs: SQLite will not drop a
            // table that an open statement is still reading.
            Statement read(db_, sql, shown_);
            const bool holds = read.Step() && read.IntAt(0).value_or(0) != 0;
            read.Reset();
            return holds;
        };
        access.version = [&] {
            // No row, or a value that is not an integer, gives 0, for which Migrate makes the
            // tables and then goes through every step.
            Statement read(db_, sql::kReadVersion, shown_);
            return read.Step() ? static_cast<int>(read.IntAt(0).value_or(0)) : 0;
        };
        access.setVersion = [&](int version) {
            Statement write(db_, sql::sqlite::kWriteVersion, shown_);
            write.Int(1, version).Step();
        };
        access.fillLineKeys = [] {};  // done by the rebuild
        Migrate(Dialect::Sqlite, access, shown_);
    }

    // Uses the same LineKey as Add and FindBan. With any other hash, lines carried over by the
    // rebuild would not be found again and a sync would add them a second time.
    static void LineKeyOfValue(sqlite3_context* context, int, sqlite3_value** values) {
        const void* bytes = sqlite3_value_blob(values[0]);
        const auto size = static_cast<std::size_t>(sqlite3_value_bytes(values[0]));
        sqlite3_result_int64(context, LineKey(std::string_view(static_cast<const char*>(bytes), bytes ? size : 0)));
    }

    sqlite3* db_ = nullptr;
    std::string shown_;
    bool readOnly_ = false;
    CountedBans counted_;       // read only
    std::int64_t nextSeq_ = 0;  // 0: not read yet in this unit
    // The last seq added since Begin; 0 when there is none.
    std::int64_t lastAdded_ = 0;
    std::vector<std::unique_ptr<Statement>> statements_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, Access access) {
    // The guard must be in place before SQLite opens its first file, so this comes before
    // everything else.
    if (!GuardSqliteOpens())
        throw StoreError(StoreError::Code::Unreachable,
                         path + ": this SQLite cannot be kept from waiting on a FIFO; no store is opened");
    const SqliteFile file = FindSqliteFile(path, access == Access::ReadOnly);
    // The store is built inside the call, so that its constructor, which opens the file and may
    // make the journals, runs under the account FindSqliteFile chose. Messages show path as the
    // caller gave it, while SQLite gets file.name.
    return OpenActingStore(file.acting, [&] { return std::make_unique<SqliteStore>(file, path, access); });
}

}  // namespace qev::store
