/*
 * Keeps the events, cursors and schema version of a Store in a MariaDB or MySQL database over one
 * connection. Opening it sets up the session, reads the schema version and, unless read only,
 * migrates an absent or older schema under a named lock. A writing unit runs from Begin, which
 * locks the row of the last seq given, through Add and WriteCursor to Commit or Rollback. Add cuts
 * its events into chunks, drops the bans already held and inserts the rest with rising seqs. The
 * numbering rests on that lock, so Add belongs between Begin and Commit. A read-only store only
 * counts what it would add.
 */
#include "mariadb_store.h"

#include <mysql.h>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "counted_bans.h"
#include "event_columns.h"
#include "mysql_session.h"
#include "mysql_statement.h"
#include "schema.h"
#include "store_sql.h"

namespace qev::store {
namespace {

// Rows added per INSERT (10 values each, far below the 65535 a statement
// takes), and the most line bytes they hold, well within the server's
// default max_allowed_packet of 16 MiB.
constexpr std::size_t kRowsPerInsert = sql::mysql::kFindRows;
// 4 MiB. A single longer line still goes out, in an INSERT of its own; see Add.
constexpr std::size_t kLineBytesPerInsert = 4 << 20;
// ER_LOCK_WAIT_TIMEOUT
constexpr unsigned kLockWaitTimeout = 1205;

bool IsLine(const Event& event) {
    return event.kind == static_cast<int>(EventKind::BanLine);
}
bool IsRecord(const Event& event) {
    return event.kind == static_cast<int>(EventKind::BanRecord);
}

// The statement that finds up to kFindRows values: start, then the values' marks.
std::string FindSql(std::string_view start) {
    // start must end inside an open parenthesis, which is closed here. With kFindRows at 3 the
    // text would end in "?, ?, ?)". The count of marks is fixed so that one prepared statement
    // serves lists of different lengths.
    std::string sql(start);
    for (std::size_t i = 0; i < sql::mysql::kFindRows; ++i) sql += i ? ", ?" : "?";
    return sql += ")";
}

// The session, as the store's calls take it: db_.get() is its connection.
struct SessionHandle {
    std::unique_ptr<MysqlSession> session;
    MYSQL* get() const { return session->Db(); }
};

class MariadbStore final : public Store {
public:
    // A store whose schema is current is only read to be opened, so an
    // account that may only SELECT opens it; opened to read only, nothing
    // is made or migrated.
    MariadbStore(std::unique_ptr<MysqlSession> session, const std::string& shown, const StoreSettings& settings)
        : db_{std::move(session)}, shown_(shown), readOnly_(settings.access == Access::ReadOnly) {
        // Each statement then sees what was committed before it began. After a wait for the write
        // lock, the lookups of held bans and of the last seq therefore see the rows the former
        // holder committed.
        Query("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED");
        // A wait for another unit's lock ends within the session's deadline,
        // so that the error can say who holds it.
        lockWaitSeconds_ = std::clamp(settings.timeoutSeconds / 2, 1u, 50u);
        // A timeout of 30 s gives a wait of 15 s; 1 s halves to 0 and is raised to 1; 200 s is cut
        // to 50.
        Query("SET SESSION innodb_lock_wait_timeout = " + std::to_string(lockWaitSeconds_));
        if (settings.warning && IsGaleraNode())
            settings.warning(shown_ +
                             ": this server is a node of a Galera cluster (wsrep_on), which qevban does not support:"
                             " two nodes that both take writes would number events at once; send every write to one"
                             " node");
        const std::optional<int> version = SchemaVersion();
        if (version) RefuseNewerSchema(*version, shown_);
        // An empty optional equals no number, so a store without a schema goes on from here, as
        // one with another version does.
        if (version == kSchemaVersion) return;
        if (readOnly_)
            throw StoreError(StoreError::Code::Schema,
                             shown_ +
                                 (version ? ": the store's schema is older than this qevban's ("
                                          : ": no store's schema here, or none this account may read (") +
                                 std::to_string(kSchemaVersion) +
                                 "); a sync by an account that may change the schema (CREATE, ALTER, INDEX) makes it");
        // A GET_LOCK lock belongs to the session, not to a transaction: the commits made while
        // migrating do not free it. Hence the release on both ways out, by success and by
        // exception.
        TakeSchemaLock();
        try {
            MigrateSchema();
        } catch (...) {
            Query("SELECT RELEASE_LOCK('qev_schema')", true);
            throw;
        }
        Query("SELECT RELEASE_LOCK('qev_schema')", true);
    }

    // The row every unit locks holds the last seq given. Read only, a read
    // transaction that locks nothing.
    void Begin() override {
        // 0 means not worked out yet. Other units may have added events since the last one, so
        // NextSeq has to read the numbers again in this unit.
        nextSeq_ = 0;
        lastAdded_ = 0;
        counted_.Clear();
        // seqGiven_ is not read on this path; only NextSeq uses it, and a read-only Add returns
        // before it gets that far.
        if (readOnly_) return Query("START TRANSACTION READ ONLY");
        Query("START TRANSACTION");
        const std::string sql(sql::mysql::kLockWrites);
        if (mysql_real_query(db_.get(), sql.data(), sql.size()) != 0) {
            // The error number is looked at before LockHolder sends its own query, since the
            // connection keeps only the error of its latest call.
            if (mysql_errno(db_.get()) == kLockWaitTimeout) throw StoreError(StoreError::Code::Statement, LockHolder());
            Fail("cannot take the store's write lock");
        }
        MYSQL_RES* result = mysql_store_result(db_.get());
        // Without a row, or with a NULL in it, this stays 0 and the numbering goes by LastSeq
        // alone.
        seqGiven_ = 0;
        if (result != nullptr) {
            if (const MYSQL_ROW row = mysql_fetch_row(result); row != nullptr && row[0] != nullptr)
                seqGiven_ = std::strtoll(row[0], nullptr, 10);
            mysql_free_result(result);
        }
    }
    void Commit() override {
        // lastAdded_ is kept, so LastAddedSeq still answers for this unit after the commit, until
        // the next Begin or Rollback.
        nextSeq_ = 0;
        if (mysql_commit(db_.get()) != 0) Fail("cannot commit");
    }
    void Rollback() noexcept override {
        nextSeq_ = 0;
        lastAdded_ = 0;
        // The result is dropped, as a noexcept call has no way to report it. If the connection is
        // lost, the server rolls the transaction back by itself.
        mysql_rollback(db_.get());
    }

    Cursor ReadCursor(std::string_view server, FileKind kind) override {
        MysqlStatement read(db_.get(), sql::kReadCursor, shown_);
        read.Bytes(0, server).Int(1, static_cast<int>(kind)).Execute();
        // A server and kind with no row yet give this default cursor.
        Cursor cursor;
        if (read.Fetch()) {
            // The values go in by position, so the columns of kReadCursor and the members of
            // Cursor must keep the same order. A NULL in either mark count is read as -1, which
            // tells it from a real count of 0.
            cursor = {read.IntAt(0).value_or(0), read.IntAt(1).value_or(-1),
                      static_cast<std::uint64_t>(read.IntAt(2).value_or(0)), read.IntAt(3).value_or(-1),
                      static_cast<std::uint64_t>(read.IntAt(4).value_or(0))};
            read.BytesAt(5, cursor.file);
            cursor.markLast = static_cast<std::uint64_t>(read.IntAt(6).value_or(0));
            cursor.syncedAt = read.IntAt(7).value_or(0);
            // Reads on to the end of the result, as the other lookups here do with their loops:
            // the client library refuses a new command while an unbuffered result still has unread
            // rows.
            while (read.Fetch()) {
            }
        }
        return cursor;
    }

    void WriteCursor(std::string_view server, FileKind kind, const Cursor& cursor) override {
        MysqlStatement write(db_.get(), sql::mysql::kWriteCursor, shown_);
        write.Bytes(0, server).Int(1, static_cast<int>(kind)).Int(2, cursor.seq).Int(3, cursor.markRows);
        // Hashes are unsigned but bound as signed 64-bit integers with the same bits: the highest
        // value, 18446744073709551615, is stored as -1, and the cast in ReadCursor turns it back.
        write.Int(4, static_cast<std::int64_t>(cursor.markHash)).Int(5, cursor.markBytes);
        write.Int(6, static_cast<std::int64_t>(cursor.markBytesHash));
        // An empty file name is stored as NULL, not as an empty string.
        cursor.file.empty() ? write.Null(7) : write.Bytes(7, cursor.file);
        write.Int(8, static_cast<std::int64_t>(cursor.markLast)).Int(9, cursor.syncedAt).Execute();
    }

    std::uint64_t Add(std::span<const Event> events) override {
        // Read only, each ban is looked up singly and nothing is inserted; no seq is used up and
        // lastAdded_ stays 0.
        if (readOnly_) return counted_.Count(events, [&](const Event& event) { return SeqOfBan(event).has_value(); });
        const std::int64_t lastBefore = lastAdded_;
        std::uint64_t added = 0;
        while (!events.empty()) {
            // Takes as many events as both limits allow, but at least one, or a line over the byte
            // limit would keep the loop from ever moving on. Lines of 3, 1 and 1 MiB, for example,
            // make a chunk of the first two, exactly 4 MiB, and leave the third to the next.
            std::size_t rows = 0, lineBytes = 0;
            while (rows < events.size() && rows < kRowsPerInsert &&
                   (rows == 0 || lineBytes + events[rows].line.size() <= kLineBytesPerInsert))
                lineBytes += events[rows++].line.size();
            // A chunk is inserted before the next one is checked, so a ban repeated in a later
            // chunk is found in the store.
            added += AddChunk(events.first(rows));
            events = events.subspan(rows);
        }
        // Written once, after the last chunk, and only when something was added. It goes into the
        // same transaction as the rows, so a rollback takes back both.
        if (lastAdded_ != lastBefore) {
            MysqlStatement write(db_.get(), sql::kWriteSeqGiven, shown_);
            write.Int(0, lastAdded_).Execute();
        }
        return added;
    }

    std::int64_t LastAddedSeq() const override { return lastAdded_; }

    void ReadAfter(std::int64_t seq, std::span<const EventKind> kinds, const std::function<void(const Event&)>& onEvent,
                   std::int64_t upTo) override {
        MysqlStatement read(db_.get(), sql::kReadAfter, shown_);
        read.Int(0, seq).Int(1, upTo);
        // The statement has four marks for kinds; unused ones repeat the first kind, so kinds A
        // and B are bound as A, B, A, A. The caller must pass at least one kind, and any past the
        // fourth are not bound.
        for (std::size_t i = 0; i < 4; ++i) read.Int(2 + i, static_cast<int>(kinds[i < kinds.size() ? i : 0]));
        read.Execute();
        ReadEvents(read, onEvent);
    }

    std::int64_t LastSeq() override {
        MysqlStatement last(db_.get(), sql::kLastSeq, shown_);
        last.Execute();
        // No row or a NULL gives 0, which makes 1 the first seq given in an empty store.
        std::int64_t seq = 0;
        while (last.Fetch()) seq = last.IntAt(0).value_or(0);
        return seq;
    }

    std::optional<std::int64_t> SeqOfBan(const Event& ban) override { return FindBan(ban, 0); }
    std::optional<std::int64_t> MomentOfBan(const Event& ban) override { return FindBan(ban, 1); }

    std::optional<std::int64_t> LastUnbanOf(std::int64_t id, std::int64_t notAfter) override {
        MysqlStatement find(db_.get(), sql::kLastUnbanOf, shown_);
        find.Int(0, id).Int(1, notAfter).Execute();
        // Stays empty when the query finds no row.
        std::optional<std::int64_t> moment;
        while (find.Fetch()) moment = find.IntAt(0);
        return moment;
    }

    void ReadUnbans(std::int64_t notAfter, const std::function<void(std::int64_t, std::int64_t)>& onUnban) override {
        MysqlStatement read(db_.get(), sql::kReadUnbans, shown_);
        read.Int(0, notAfter).Execute();
        while (read.Fetch()) onUnban(read.IntAt(0).value_or(-1), read.IntAt(1).value_or(0));
    }

    std::int64_t Now() override {
        // The time comes from the database server, so programs on different machines that share
        // the store go by one clock.
        MysqlStatement now(db_.get(), "SELECT UNIX_TIMESTAMP()", shown_);
        now.Execute();
        std::int64_t seconds = 0;
        while (now.Fetch()) seconds = now.IntAt(0).value_or(0);
        return seconds;
    }

    void History(std::int64_t id, const std::function<void(const Event&)>& onEvent) override {
        MysqlStatement read(db_.get(), sql::kHistory, shown_);
        read.Int(0, id).Execute();
        ReadEvents(read, onEvent);
    }

private:
    // Column 0 (seq) or 1 (Moment) of the stored ban equal to ban.
    std::optional<std::int64_t> FindBan(const Event& ban, std::size_t column) {
        const bool line = IsLine(ban);
        MysqlStatement find(db_.get(), line ? sql::kSeqOfLine : sql::kSeqOfRecord, shown_);
        // The line is bound along with its key because, as in MarkHeld, an equal key does not
        // settle that two lines are equal.
        line ? find.Int(0, LineKey(ban.line)).Bytes(1, ban.line) : find.Maybe(0, ban.id).Maybe(1, ban.ends);
        find.Execute();
        std::optional<std::int64_t> value;
        while (find.Fetch()) value = find.IntAt(column);
        return value;
    }

    // Adds the events of chunk the store does not hold yet, with one
    // plain INSERT: any error fails it.
    std::uint64_t AddChunk(std::span<const Event> chunk) {
        // Fills held_ and keys_ for this chunk. fresh_ then lists the indexes of the events to
        // insert, in the order of the chunk, so seqs rise in that order.
        MarkHeld(chunk);
        fresh_.clear();
        for (std::size_t i = 0; i < chunk.size(); ++i)
            if (!held_[i]) fresh_.push_back(i);
        if (fresh_.empty()) return 0;
        const std::size_t rows = fresh_.size();
        // Two statements are kept: one for full chunks, one for any other size. Were
        // kRowsPerInsert 100, 250 new events would run the full one twice and the other once, with
        // 50 rows.
        auto& insert = rows == kRowsPerInsert ? fullInsert_ : partInsert_;
        // The index is a bool: [1] is the row count of the full statement, [0] that of the other,
        // which is prepared again only when its count changes.
        if (!insert || insertRows_[rows == kRowsPerInsert] != rows) {
            insert = std::make_unique<MysqlStatement>(db_.get(), InsertSql(rows), shown_);
            insertRows_[rows == kRowsPerInsert] = rows;
        }
        std::int64_t seq = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            seq = NextSeq();
            BindEvent(*insert, r * sql::kAddValues, chunk[fresh_[r]], seq, keys_[fresh_[r]]);
        }
        insert->Execute();
        // Set only after Execute has returned, so a failed INSERT does not move what LastAddedSeq
        // reports.
        lastAdded_ = seq;
        return rows;
    }

    // held_[i]: the store holds chunk[i]'s ban already, or an earlier
    // event of the chunk is the same ban. keys_[i]: a line's key.
    void MarkHeld(std::span<const Event> chunk) {
        // Works in two steps: first against the store, then within the chunk. For lines A, B, A
        // with only B in the store, the first step marks B and the second marks the later A.
        held_.assign(chunk.size(), false);
        keys_.assign(chunk.size(), 0);
        // One key can stand for several events, repeats of a ban among them, so each maps to a
        // list of indexes.
        std::unordered_map<std::int64_t, std::vector<std::size_t>> lines, records;  // by key, by id
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            if (IsLine(chunk[i])) lines[keys_[i] = LineKey(chunk[i].line)].push_back(i);
            // A record without an id or an end cannot be compared. It is never marked held, so it
            // is added each time it comes.
            if (IsRecord(chunk[i]) && chunk[i].id && chunk[i].ends) records[*chunk[i].id].push_back(i);
        }
        std::string line;
        // The rows found share only the key; the full text decides. One buffer, line, takes the
        // text of each row compared.
        FindHeld(findLines_, sql::mysql::kFindLines, lines, [&](MysqlStatement& found, std::size_t i) {
            found.BytesAt(1, line);
            return chunk[i].line == line;
        });
        FindHeld(findRecords_, sql::mysql::kFindRecords, records,
                 [&](MysqlStatement& found, std::size_t i) { return chunk[i].ends == found.IntAt(1); });
        // The views point into the lines of chunk, which outlives this set.
        std::unordered_set<std::string_view> chunkLines;
        std::set<std::pair<std::int64_t, std::int64_t>> chunkRecords;
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            // An event the store holds need not enter the sets, since its repeats were marked held
            // by the same lookup.
            if (held_[i]) continue;
            if (IsLine(chunk[i])) held_[i] = !chunkLines.insert(chunk[i].line).second;
            if (IsRecord(chunk[i]) && chunk[i].id && chunk[i].ends)
                held_[i] = !chunkRecords.emplace(*chunk[i].id, *chunk[i].ends).second;
        }
    }

    // Marks held each event of byValue's lists that same says the store
    // holds, from the rows whose first column is one of byValue's values.
    template <typename Same>
    void FindHeld(std::unique_ptr<MysqlStatement>& find, std::string_view start,
                  const std::unordered_map<std::int64_t, std::vector<std::size_t>>& byValue, Same same) {
        if (byValue.empty()) return;
        // Prepared at first use and then kept for later chunks.
        if (!find) find = std::make_unique<MysqlStatement>(db_.get(), FindSql(start), shown_);
        std::size_t at = 0;
        // There are never more values than marks: a chunk has at most kRowsPerInsert events, which
        // equals kFindRows.
        for (const auto& [value, events] : byValue) find->Int(at++, value);
        // Fills the marks left over with a value already in the list, which finds no further rows.
        // With four marks, the values 7 and 9 are bound as 7, 9, 7, 7.
        for (; at < sql::mysql::kFindRows; ++at) find->Int(at, byValue.begin()->first);
        find->Execute();
        while (find->Fetch()) {
            const auto it = byValue.find(find->IntAt(0).value_or(0));
            if (it == byValue.end()) continue;
            // Several stored rows may have the same first column, so a match is kept when a later
            // row differs.
            for (std::size_t i : it->second) held_[i] = held_[i] || same(*find, i);
        }
    }

    // The seq the next added event takes: after the last one given and
    // after every event below kSeqLimit (one written straight into the
    // store), so none is given twice.
    std::int64_t NextSeq() {
        // Worked out at the first event added in a unit, so a unit that adds nothing skips the
        // query. If 41 was given last and the store holds 45, the next is 46; if 50 was given and
        // 45 is the highest held, it is 51. A given number outside the range counts as 0.
        if (nextSeq_ == 0) {
            const std::int64_t given = seqGiven_ < 0 || seqGiven_ >= kSeqLimit ? 0 : seqGiven_;
            nextSeq_ = std::max(given, LastSeq()) + 1;
        }
        // Tested before the number is handed out, so kSeqLimit itself is never given.
        if (nextSeq_ >= kSeqLimit) throw StoreError(StoreError::Code::Statement, SeqsUsedUpMessage(shown_));
        return nextSeq_++;
    }

    static std::string InsertSql(std::size_t rows) {
        std::string sql(sql::kAdd);
        // For two rows this appends kAddRow, a comma and kAddRow again. The separator is appended
        // first, and the row goes onto the same string.
        for (std::size_t r = 0; r < rows; ++r) (sql += r ? ", " : "") += sql::kAddRow;
        return sql;
    }

    // at is the first mark of the event's row, r * kAddValues for row r. The order of the values
    // must match the columns of kAdd.
    static void BindEvent(MysqlStatement& insert, std::size_t at, const Event& event, std::int64_t seq,
                          std::int64_t lineKey) {
        insert.Int(at, seq).Int(at + 1, event.kind).Maybe(at + 2, event.id).Maybe(at + 3, event.ends);
        // Events other than ban lines store NULL for both the line and its key.
        IsLine(event) ? insert.Bytes(at + 4, event.line).Int(at + 5, lineKey) : insert.Null(at + 4).Null(at + 5);
        insert.Bytes(at + 6, event.server).Bytes(at + 7, event.admin).Bytes(at + 8, event.reason);
        insert.Int(at + 9, event.at).Maybe(at + 10, event.happened);
    }

    // A throwing onEvent leaves the rest of the rows to the statement's close.
    static void ReadEvents(MysqlStatement& read, const std::function<void(const Event&)>& onEvent) {
        // One event is filled anew for each row, which reuses its buffers. onEvent must copy
        // whatever it wants to keep beyond the call.
        Event event;
        while (read.Fetch()) {
            ReadEventColumns(read, event);
            onEvent(event);
        }
    }

    // A statement with no value to bind; its result, if any, is read and dropped.
    void Query(const std::string& sql, bool hasResult = false) {
        // Pass hasResult for a statement that returns rows; a result left unread makes the next
        // command on this connection fail.
        if (mysql_real_query(db_.get(), sql.data(), sql.size()) != 0) Fail("a statement failed");
        if (hasResult) mysql_free_result(mysql_store_result(db_.get()));
    }

    // Why the write lock was not got: the session that holds it, where the
    // server lets this account see it (the PROCESS privilege).
    std::string LockHolder() {
        const std::string waited =
            shown_ + ": the store's write lock was not got within " + std::to_string(lockWaitSeconds_) + " s";
        const std::string sql =
            "SELECT t.trx_mysql_thread_id, p.USER, p.HOST, TIMESTAMPDIFF(SECOND, t.trx_started, NOW()),"
            " COALESCE(p.INFO, '') FROM information_schema.INNODB_TRX t JOIN information_schema.PROCESSLIST p"
            " ON p.ID = t.trx_mysql_thread_id WHERE t.trx_mysql_thread_id <> CONNECTION_ID()"
            " ORDER BY t.trx_started LIMIT 1";
        // Stays empty when the query is refused or finds nothing, and the message then falls back
        // to general words. So a failure to find the holder never hides the lock timeout itself.
        std::string holder;
        if (mysql_real_query(db_.get(), sql.data(), sql.size()) == 0) {
            if (MYSQL_RES* result = mysql_store_result(db_.get())) {
                if (const MYSQL_ROW row = mysql_fetch_row(result);
                    row != nullptr && row[0] && row[1] && row[2] && row[3])
                    holder = std::string("; the oldest other transaction is connection ") + row[0] + " of " + row[1] +
                             "@" + row[2] + ", begun " + row[3] + " s ago" +
                             (row[4] && *row[4] ? std::string(", running: ") + row[4] : std::string(", idle"));
                mysql_free_result(result);
            }
        }
        if (holder.empty()) holder = "; another session holds it (an account with the PROCESS privilege sees which)";
        return waited + holder + "; nothing was changed";
    }

    // A server without Galera (or MySQL, which has no wsrep_on) is none.
    bool IsGaleraNode() {
        const std::string sql = "SELECT @@wsrep_on";
        // An unknown variable is an ordinary statement error: the connection stays usable and the
        // next statement replaces the error.
        if (mysql_real_query(db_.get(), sql.data(), sql.size()) != 0) return false;
        MYSQL_RES* result = mysql_store_result(db_.get());
        if (result == nullptr) return false;
        const MYSQL_ROW row = mysql_fetch_row(result);
        const bool on = row != nullptr && row[0] != nullptr &&
                        (std::string_view(row[0]) == "1" || std::string_view(row[0]) == "ON");
        mysql_free_result(result);
        return on;
    }

    // The schema version the store holds; nothing when there is none this
    // session may read (no qev_meta, or no right to it).
    std::optional<int> SchemaVersion() {
        const std::string sql(sql::kReadVersion);
        // Sent directly and not through Query, which would throw where the table is missing, the
        // normal state before the first migration.
        if (mysql_real_query(db_.get(), sql.data(), sql.size()) != 0) return std::nullopt;
        MYSQL_RES* result = mysql_store_result(db_.get());
        if (result == nullptr) return std::nullopt;
        std::optional<int> version;
        if (const MYSQL_ROW row = mysql_fetch_row(result); row != nullptr && row[0] != nullptr)
            version = std::atoi(row[0]);
        mysql_free_result(result);
        return version;
    }

    // GET_LOCK gives 1 when it got the lock, 0 when the wait ran out.
    void TakeSchemaLock() {
        const std::string sql = "SELECT GET_LOCK('qev_schema', 60)";
        if (mysql_real_query(db_.get(), sql.data(), sql.size()) != 0) Fail("cannot ask for the schema lock");
        MYSQL_RES* result = mysql_store_result(db_.get());
        if (result == nullptr) Fail("cannot read the schema lock's answer");
        const MYSQL_ROW row = mysql_fetch_row(result);
        // Taken before the result is freed, because row points into it. GET_LOCK answers NULL on
        // an error, which counts as not got too.
        const bool got = row != nullptr && row[0] != nullptr && std::string_view(row[0]) == "1";
        mysql_free_result(result);
        if (!got)
            throw StoreError(StoreError::Code::Schema, shown_ +
                                                           ": the schema lock qev_schema was not got within 60 s "
                                                           "(another qevban is making or migrating the schema); "
                                                           "nothing was changed");
    }

    void MigrateSchema() {
        // The table comes first because access.version reads it. Naming InnoDB gives it
        // transactions and row locks whatever the server's default engine is.
        Query(std::string(sql::kMetaTable) + " ENGINE=InnoDB");
        SchemaAccess access;
        access.execute = [&](std::string_view sql) { Query(std::string(sql)); };
        access.holds = [&](std::string_view sql) {
            MysqlStatement read(db_.get(), sql, shown_);
            read.Execute();
            // A check that returns no row counts as not holding.
            bool holds = false;
            while (read.Fetch()) holds = read.IntAt(0).value_or(0) != 0;
            return holds;
        };
        access.version = [&] {
            MysqlStatement read(db_.get(), sql::kReadVersion, shown_);
            read.Execute();
            // A meta table without a version row reads as version 0.
            int version = 0;
            while (read.Fetch()) version = static_cast<int>(read.IntAt(0).value_or(0));
            return version;
        };
        access.setVersion = [&](int version) {
            MysqlStatement write(db_.get(), sql::mysql::kWriteVersion, shown_);
            write.Int(0, version).Execute();
        };
        access.fillLineKeys = [&] { FillLineKeys(); };
        Migrate(Dialect::Mysql, access, shown_);
    }

    // Gives each ban line without a key its key, a thousand lines a
    // transaction: a run killed halfway goes on from where it stopped.
    void FillLineKeys() {
        // Prepared once and run for every line. With 2500 lines to fill, the loop makes passes of
        // 1000, 1000 and 500, then a fourth that finds none and returns.
        MysqlStatement update(db_.get(), "UPDATE qev_events SET line_key = ? WHERE seq = ?", shown_);
        std::vector<std::pair<std::int64_t, std::int64_t>> keys;  // seq, key
        std::string line;
        for (;;) {
            keys.clear();
            {
                // The block closes the read before the updates start on the same connection; the
                // pairs are collected in keys for that reason.
                MysqlStatement read(db_.get(),
                                    "SELECT seq, line FROM qev_events WHERE line_key IS NULL AND kind = 1"
                                    " AND line IS NOT NULL ORDER BY seq LIMIT 1000",
                                    shown_);
                read.Execute();
                while (read.Fetch()) {
                    read.BytesAt(1, line);
                    keys.emplace_back(read.IntAt(0).value_or(0), LineKey(line));
                }
            }
            if (keys.empty()) return;
            Query("START TRANSACTION");
            // A line given its key no longer matches the query's line_key IS NULL, which is what
            // moves the loop forward without a remembered position.
            for (const auto& [seq, key] : keys) update.Int(0, key).Int(1, seq).Execute();
            Query("COMMIT");
        }
    }

    // Reports the connection's latest error, so call it before sending anything else. Being
    // noreturn, it lets callers use a result after the null check without a branch.
    [[noreturn]] void Fail(const std::string& what) const {
        throw StoreError(StoreError::Code::Statement,
                         shown_ + ": " + what + ": " + FailureWords(db_.get(), mysql_error(db_.get())));
    }

    // Declared before the kept statements: members are destroyed in reverse order, so those
    // statements go before the connection they were prepared on.
    SessionHandle db_;
    std::string shown_;
    bool readOnly_ = false;
    CountedBans counted_;  // read only
    unsigned lockWaitSeconds_ = 50;
    std::unique_ptr<MysqlStatement> fullInsert_, partInsert_, findLines_, findRecords_;
    std::size_t insertRows_[2] = {0, 0};
    // Per unit: the last seq given when it began, the next to give, the last given.
    std::int64_t seqGiven_ = 0, nextSeq_ = 0, lastAdded_ = 0;
    // Per chunk of an add.
    std::vector<bool> held_;
    std::vector<std::int64_t> keys_;
    std::vector<std::size_t> fresh_;
};

}  // namespace

std::unique_ptr<Store> OpenMariadbStore(const MysqlAddress& address, const std::string& shown,
                                        const StoreSettings& settings) {
    // The library's global state, set up once and given back at exit.
    static const bool initialised = [] {
        // mysql_library_init is not thread-safe by itself; the function's static makes it run
        // once, before the first connection, even if several threads open stores.
        mysql_library_init(0, nullptr, nullptr);
        std::atexit([] { mysql_library_end(); });
        return true;
    }();
    (void)initialised;
    // The session is made first, so an exception from it leaves no store behind.
    return std::make_unique<MariadbStore>(std::make_unique<MysqlSession>(address, shown, settings), shown, settings);
}

}  // namespace qev::store
