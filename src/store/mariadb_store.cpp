#include "mariadb_store.h"

#include <mysql.h>
#include <cstdlib>

#include "event_columns.h"
#include "mysql_session.h"
#include "mysql_statement.h"
#include "schema.h"
#include "store_sql.h"

namespace qev::store {
namespace {

// Rows added per INSERT: 8 values each, far below the 65535 a statement takes.
constexpr std::size_t kRowsPerInsert = 256;

// The session, as the store's calls take it: db_.get() is its connection.
struct SessionHandle {
    std::unique_ptr<MysqlSession> session;
    MYSQL* get() const { return session->Db(); }
};

class MariadbStore final : public Store {
public:
    MariadbStore(std::unique_ptr<MysqlSession> session, const std::string& shown)
        : db_{std::move(session)}, shown_(shown) {
        Query("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED");
        TakeSchemaLock();
        try {
            MigrateSchema();
        } catch (...) {
            Query("SELECT RELEASE_LOCK('qev_schema')", true);
            throw;
        }
        Query("SELECT RELEASE_LOCK('qev_schema')", true);
    }

    void Begin() override {
        Query("START TRANSACTION");
        Query(std::string(sql::mysql::kLockWrites), true);
    }
    void Commit() override {
        if (mysql_commit(db_.get()) != 0) Fail("cannot commit");
    }
    void Rollback() noexcept override { mysql_rollback(db_.get()); }

    Cursor ReadCursor(std::string_view server, FileKind kind) override {
        MysqlStatement read(db_.get(), sql::kReadCursor, shown_);
        read.Bytes(0, server).Int(1, static_cast<int>(kind)).Execute();
        Cursor cursor;
        if (read.Fetch()) {
            cursor = {read.IntAt(0).value_or(0), read.IntAt(1).value_or(-1),
                      static_cast<std::uint64_t>(read.IntAt(2).value_or(0)), read.IntAt(3).value_or(-1),
                      static_cast<std::uint64_t>(read.IntAt(4).value_or(0))};
            while (read.Fetch()) {
            }
        }
        return cursor;
    }

    void WriteCursor(std::string_view server, FileKind kind, const Cursor& cursor) override {
        MysqlStatement write(db_.get(), sql::mysql::kWriteCursor, shown_);
        write.Bytes(0, server).Int(1, static_cast<int>(kind)).Int(2, cursor.seq).Int(3, cursor.markRows);
        write.Int(4, static_cast<std::int64_t>(cursor.markHash)).Int(5, cursor.markBytes);
        write.Int(6, static_cast<std::int64_t>(cursor.markBytesHash)).Execute();
    }

    std::uint64_t Add(std::span<const Event> events) override {
        std::uint64_t added = 0;
        while (!events.empty()) {
            const std::size_t rows = std::min(events.size(), kRowsPerInsert);
            auto& insert = rows == kRowsPerInsert ? fullInsert_ : partInsert_;
            if (!insert || insertRows_[rows == kRowsPerInsert] != rows) {
                insert = std::make_unique<MysqlStatement>(db_.get(), InsertSql(rows), shown_);
                insertRows_[rows == kRowsPerInsert] = rows;
            }
            for (std::size_t r = 0; r < rows; ++r) BindEvent(*insert, r * sql::kAddValues, events[r]);
            try {
                insert->Execute();
            } catch (const StoreError&) {
                ThrowIfSeqUsedUp();
                throw;
            }
            added += insert->Affected();
            events = events.subspan(rows);
        }
        return added;
    }

    void ReadAfter(std::int64_t seq, std::span<const EventKind> kinds,
                   const std::function<void(const Event&)>& onEvent) override {
        MysqlStatement read(db_.get(), sql::kReadAfter, shown_);
        read.Int(0, seq);
        for (std::size_t i = 0; i < 4; ++i) read.Int(1 + i, static_cast<int>(kinds[i < kinds.size() ? i : 0]));
        read.Execute();
        ReadEvents(read, onEvent);
    }

    std::int64_t LastSeq() override {
        MysqlStatement last(db_.get(), sql::kLastSeq, shown_);
        last.Execute();
        std::int64_t seq = 0;
        while (last.Fetch()) seq = last.IntAt(0).value_or(0);
        return seq;
    }

    std::optional<std::int64_t> SeqOfBan(const Event& ban) override {
        const bool line = ban.kind == static_cast<int>(EventKind::BanLine);
        MysqlStatement find(db_.get(), line ? sql::kSeqOfLine : sql::kSeqOfRecord, shown_);
        line ? find.Bytes(0, ban.line) : find.Maybe(0, ban.id).Maybe(1, ban.ends);
        find.Execute();
        std::optional<std::int64_t> seq;
        while (find.Fetch()) seq = find.IntAt(0);
        return seq;
    }

    void History(std::int64_t id, const std::function<void(const Event&)>& onEvent) override {
        MysqlStatement read(db_.get(), sql::kHistory, shown_);
        read.Int(0, id).Execute();
        ReadEvents(read, onEvent);
    }

private:
    static std::string InsertSql(std::size_t rows) {
        std::string sql = std::string(sql::mysql::kAdd) + std::string(sql::kAddColumns) + " VALUES ";
        for (std::size_t r = 0; r < rows; ++r) (sql += r ? ", " : "") += sql::kAddRow;
        return sql += sql::mysql::kAddEnd;
    }

    static void BindEvent(MysqlStatement& insert, std::size_t at, const Event& event) {
        insert.Int(at, event.kind).Maybe(at + 1, event.id).Maybe(at + 2, event.ends);
        event.kind == static_cast<int>(EventKind::BanLine) ? insert.Bytes(at + 3, event.line) : insert.Null(at + 3);
        insert.Bytes(at + 4, event.server).Bytes(at + 5, event.admin).Bytes(at + 6, event.reason).Int(at + 7, event.at);
    }

    // An add that failed because an event took the last numbers says which.
    void ThrowIfSeqUsedUp() {
        MysqlStatement find(db_.get(), sql::kSeqAtTheEnd, shown_);
        find.Execute();
        std::optional<std::int64_t> seq;
        std::string server;
        while (find.Fetch()) {
            seq = find.IntAt(0);
            find.BytesAt(1, server);
        }
        if (seq) throw StoreError(StoreError::Code::Statement, SeqUsedUpMessage(shown_, *seq, server, Dialect::Mysql));
    }

    // A throwing onEvent leaves the rest of the rows to the statement's close.
    static void ReadEvents(MysqlStatement& read, const std::function<void(const Event&)>& onEvent) {
        Event event;
        while (read.Fetch()) {
            ReadEventColumns(read, event);
            onEvent(event);
        }
    }

    // A statement with no value to bind; its result, if any, is read and dropped.
    void Query(const std::string& sql, bool hasResult = false) {
        if (mysql_real_query(db_.get(), sql.data(), sql.size()) != 0) Fail("a statement failed");
        if (hasResult) mysql_free_result(mysql_store_result(db_.get()));
    }

    // GET_LOCK gives 1 when it got the lock, 0 when the wait ran out.
    void TakeSchemaLock() {
        const std::string sql = "SELECT GET_LOCK('qev_schema', 60)";
        if (mysql_real_query(db_.get(), sql.data(), sql.size()) != 0) Fail("cannot ask for the schema lock");
        MYSQL_RES* result = mysql_store_result(db_.get());
        if (result == nullptr) Fail("cannot read the schema lock's answer");
        const MYSQL_ROW row = mysql_fetch_row(result);
        const bool got = row != nullptr && row[0] != nullptr && std::string_view(row[0]) == "1";
        mysql_free_result(result);
        if (!got)
            throw StoreError(StoreError::Code::Schema, shown_ +
                                                           ": the schema lock qev_schema was not got within 60 s "
                                                           "(another qevban is making or migrating the schema); "
                                                           "nothing was changed");
    }

    void MigrateSchema() {
        Query(std::string(sql::kMetaTable) + " ENGINE=InnoDB");
        SchemaAccess access;
        access.execute = [&](std::string_view sql) { Query(std::string(sql)); };
        access.holds = [&](std::string_view sql) {
            MysqlStatement read(db_.get(), sql, shown_);
            read.Execute();
            bool holds = false;
            while (read.Fetch()) holds = read.IntAt(0).value_or(0) != 0;
            return holds;
        };
        access.version = [&] {
            MysqlStatement read(db_.get(), sql::kReadVersion, shown_);
            read.Execute();
            int version = 0;
            while (read.Fetch()) version = static_cast<int>(read.IntAt(0).value_or(0));
            return version;
        };
        access.setVersion = [&](int version) {
            MysqlStatement write(db_.get(), sql::mysql::kWriteVersion, shown_);
            write.Int(0, version).Execute();
        };
        Migrate(Dialect::Mysql, access, shown_);
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw StoreError(StoreError::Code::Statement,
                         shown_ + ": " + what + ": " + FailureWords(db_.get(), mysql_error(db_.get())));
    }

    SessionHandle db_;
    std::string shown_;
    std::unique_ptr<MysqlStatement> fullInsert_, partInsert_;
    std::size_t insertRows_[2] = {0, 0};
};

}  // namespace

std::unique_ptr<Store> OpenMariadbStore(const MysqlAddress& address, const std::string& shown,
                                        const StoreSettings& settings) {
    // The library's global state, set up once and given back at exit.
    static const bool initialised = [] {
        mysql_library_init(0, nullptr, nullptr);
        std::atexit([] { mysql_library_end(); });
        return true;
    }();
    (void)initialised;
    return std::make_unique<MariadbStore>(std::make_unique<MysqlSession>(address, shown, settings), shown);
}

}  // namespace qev::store
