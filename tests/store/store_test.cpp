// The store layer on SQLite and on a real MariaDB server: unique keys,
// order, cursors, transactions, the schema's version, and the addresses.
#include <gtest/gtest.h>

#include <vector>

#include <gmock/gmock.h>
#include "store.h"
#include "store_address.h"
#include "store_sql.h"
#include "store_test_support.h"

namespace qev::store {
namespace {

using test::StoreKind;

// Server, admin and time are the same in each event built here, so two of them can differ only in
// kind, id, end and line. That makes it plain which of these the store's unique keys look at.
Event Ban(EventKind kind, std::int64_t id, std::optional<std::int64_t> ends = std::nullopt, std::string line = {}) {
    Event event;
    event.kind = static_cast<int>(kind);
    event.id = id;
    event.ends = ends;
    event.line = std::move(line);
    event.server = "s1";
    event.admin = "ivan";
    event.at = 1700000000;
    return event;
}

const Event kLine = Ban(EventKind::BanLine, 7, std::nullopt, test::ServerLogLine("a", "7"));
const Event kRecord = Ban(EventKind::BanRecord, 7, 100);
// Differs from kRecord only in its end, 101 instead of 100, and must count as another ban.
const Event kLaterRecord = Ban(EventKind::BanRecord, 7, 101);
const Event kUnban = Ban(EventKind::Unban, 7);

class StoreTest : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        std::string why;
        address_ = test::FreshStore(GetParam(), dir_, why);
        // Has to come before *address_ is read: address_ is an optional, and why carries the
        // reason if there is no store.
        QEV_NEED_STORE(address_, why);
        store_ = OpenStore(*address_);
    }

    // Runs sql on the store's database itself, the store closed.
    void RunSql(const std::string& sql) {
        store_.reset();
        EXPECT_TRUE(test::RunStoreSql(GetParam(), dir_, *address_, sql)) << sql;
    }

    // Returns copies of the events, in the order in which ReadAfter hands them over. The bound is
    // exclusive, so 0 reads from the start.
    std::vector<Event> After(std::int64_t seq, std::vector<EventKind> kinds) {
        std::vector<Event> events;
        store_->ReadAfter(seq, kinds, [&](const Event& event) { events.push_back(event); });
        return events;
    }

    // Members are destroyed in reverse order, so store_ goes before dir_, under which the SQLite
    // file store.db lies. Keep store_ below dir_.
    test::TempDir dir_;
    std::optional<std::string> address_;
    std::unique_ptr<Store> store_;
};

TEST_P(StoreTest, UniqueKeysKeepOneCopyOfEachBanAndEveryUnban) {
    store_->Begin();
    const std::vector<Event> first = {kLine, kLine, kRecord, kRecord, kLaterRecord, kUnban, kUnban};
    // Seven go in and five stay: one line, two records (ends 100 and 101) and both unbans.
    // Duplicates within one batch are dropped without an error.
    EXPECT_EQ(store_->Add(first), 5u);
    store_->Commit();
    store_->Begin();
    // The same bans again, now against rows already committed. No unban is among them, because
    // unbans have no unique key and would be added.
    const std::vector<Event> again = {kLine, kRecord, kLaterRecord};
    EXPECT_EQ(store_->Add(again), 0u);
    store_->Commit();
    EXPECT_EQ(After(0, {EventKind::BanLine, EventKind::BanRecord, EventKind::Unban}).size(), 5u);
}

TEST_P(StoreTest, ReadsTheEventsAfterASeqOfTheKindsAskedInOrder) {
    store_->Begin();
    // The records stand first and last on purpose of the reads below: the first gives the starting
    // seq, and the last lies after it but must be left out because of its kind.
    const std::vector<Event> events = {kRecord, kLine, kUnban, kLaterRecord};
    store_->Add(events);
    store_->Commit();
    // Seqs are read back and not assumed to be 1 to 4. at() throws if the record is not there,
    // where an index would read past the end.
    const std::int64_t first = After(0, {EventKind::BanRecord}).at(0).seq;
    const auto later = After(first, {EventKind::BanLine, EventKind::Unban});
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].line, kLine.line);
    EXPECT_EQ(later[0].id, 7);
    EXPECT_EQ(later[0].server, "s1");
    EXPECT_EQ(later[1].kind, static_cast<int>(EventKind::Unban));
    EXPECT_LT(later[0].seq, later[1].seq);
    // kLaterRecord was added last, so the second record holds the highest seq of all kinds.
    EXPECT_EQ(store_->LastSeq(), After(0, {EventKind::BanRecord}).at(1).seq);
    EXPECT_EQ(store_->SeqOfBan(kLine), later[0].seq);
    // Ends 100 and 101 are stored for this id, but not 99. The end is part of what identifies a
    // record, and a ban that is not found gives nullopt, not an exception.
    EXPECT_EQ(store_->SeqOfBan(Ban(EventKind::BanRecord, 7, 99)), std::nullopt);
}

TEST_P(StoreTest, KeepsACursorPerServerAndFileKind) {
    const Cursor cursor{42, 1000, 0xFEDCBA9876543210ull};
    store_->Begin();
    store_->WriteCursor("s1", FileKind::Log, cursor);
    store_->WriteCursor("s1", FileKind::Log, cursor);  // written again, not added
    store_->Commit();
    EXPECT_EQ(store_->ReadCursor("s1", FileKind::Log), cursor);
    EXPECT_EQ(store_->ReadCursor("s1", FileKind::List), Cursor{});
    EXPECT_EQ(store_->ReadCursor("s2", FileKind::Log), Cursor{});
    // Names are compared byte for byte (MariaDB's default collation would
    // take these for one), and a cursor keeps its file and its time.
    const Cursor other{43, 1, 2, 3, 4, "host:/srv/g2/qev_ban.log", 5, 1700000000};
    store_->Begin();
    for (const char* name : {"Game1", "game1", "GAME1 "}) store_->WriteCursor(name, FileKind::Log, cursor);
    store_->WriteCursor("game1", FileKind::Log, other);
    store_->Commit();
    EXPECT_EQ(store_->ReadCursor("Game1", FileKind::Log), cursor);
    EXPECT_EQ(store_->ReadCursor("game1", FileKind::Log), other);
    EXPECT_EQ(store_->ReadCursor("GAME1", FileKind::Log), Cursor{});
}

TEST_P(StoreTest, ARolledBackUnitLeavesNothing) {
    store_->Begin();
    const std::vector<Event> events = {kLine, kRecord};
    store_->Add(events);
    // The cursor is written in the same transaction as the events, so the rollback has to take
    // back both.
    store_->WriteCursor("s1", FileKind::Log, {5, 1, 2});
    store_->Rollback();
    // 0 is the answer for a store without events.
    EXPECT_EQ(store_->LastSeq(), 0);
    EXPECT_EQ(store_->ReadCursor("s1", FileKind::Log), Cursor{});
}

TEST_P(StoreTest, HistoryListsEveryEventOfTheIdInOrder) {
    store_->Begin();
    const std::vector<Event> events = {kLine, Ban(EventKind::Unban, 8), kUnban};
    store_->Add(events);
    store_->Commit();
    std::vector<int> kinds;
    store_->History(7, [&](const Event& event) { kinds.push_back(event.kind); });
    // Kind 1 is kLine and kind 3 is kUnban; the unban of id 8 between them is left out. Plain
    // numbers are used, so renumbering EventKind fails here.
    EXPECT_EQ(kinds, (std::vector<int>{1, 3}));
}

// A store made by a newer qevban is refused, not written to.
TEST_P(StoreTest, RefusesASchemaNewerThanItKnows) {
    RunSql("UPDATE qev_meta SET value = 99 WHERE name = 'schema_version'");
    try {
        OpenStore(*address_);
        FAIL() << "opened";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.code(), StoreError::Code::Schema);
        EXPECT_THAT(error.what(), testing::HasSubstr("version 99, newer than this qevban knows (3)"));
    }
}

// Seqs are given once: an event deleted at the end, or one written
// straight into the store, never has its seq given again.
TEST_P(StoreTest, GivesEachSeqOnce) {
    store_->Begin();
    const std::vector<Event> events = {kLine, kRecord, kUnban};
    store_->Add(events);
    EXPECT_EQ(store_->LastAddedSeq(), 3);
    store_->Commit();
    RunSql("DELETE FROM qev_events WHERE seq = 3");
    RunSql("INSERT INTO qev_events (seq, kind, ban_id, server, admin, reason, at) VALUES (2000, 3, 5, 'x', '', '', 0)");
    RunSql("DELETE FROM qev_events WHERE seq = 2000");
    store_ = OpenStore(*address_);
    store_->Begin();
    EXPECT_EQ(store_->LastAddedSeq(), 0);
    store_->Add({&kUnban, 1});
    EXPECT_EQ(store_->LastAddedSeq(), 4);
    store_->Commit();
    RunSql("INSERT INTO qev_events (seq, kind, ban_id, server, admin, reason, at) VALUES (2000, 3, 5, 'x', '', '', 0)");
    store_ = OpenStore(*address_);
    store_->Begin();
    store_->Add({&kUnban, 1});
    EXPECT_EQ(store_->LastAddedSeq(), 2001);
    store_->Rollback();
    EXPECT_EQ(store_->LastAddedSeq(), 0);
}

struct ShapeCase {
    const char* name;
    std::string values;  // seq, kind, ban_id, ends, line, line_key
    bool taken;
};

class StoreChecks : public StoreTest {};

// Rows written straight into the store: the store itself refuses a row of
// one kind with another kind's fields (a purge on a ban's key, an unban
// with a line), a seq among the last 2^32, an id out of range and a line
// over 64 KiB; a row of the right shape is taken.
TEST_P(StoreChecks, RefuseARowOfTheWrongShape) {
    const bool sqlite = GetParam() == StoreKind::Sqlite;
    const std::string longLine = sqlite ? "zeroblob(65537)" : "REPEAT('a', 65537)";
    const std::string line64k = sqlite ? "zeroblob(65536)" : "REPEAT('a', 65536)";
    const ShapeCase cases[] = {
        {"a ban line", "10, 1, 7, NULL, X'41', 5", true},
        {"a 64 KiB line", "11, 1, 7, NULL, " + line64k + ", 5", true},
        {"a ban record", "12, 2, 7, 100, NULL, NULL", true},
        {"an unban", "13, 3, 7, NULL, NULL, NULL", true},
        {"a kind qevban does not know", "14, 9, 7, NULL, NULL, NULL", true},
        {"a purge on a ban's key", "20, 4, 7, 101, NULL, NULL", false},
        {"an unban with a line", "21, 3, 7, NULL, X'41', 5", false},
        {"a line without its key", "22, 1, 7, NULL, X'41', NULL", false},
        {"a line with an end", "23, 1, 7, 100, X'41', 5", false},
        {"a record without an end", "24, 2, 7, NULL, NULL, NULL", false},
        {"a record with a line", "25, 2, 8, 100, X'41', 5", false},
        {"an id out of range", "26, 3, 4294967296, NULL, NULL, NULL", false},
        {"a negative id", "27, 3, -1, NULL, NULL, NULL", false},
        {"one of the last numbers", "9223372036854775807, 3, 7, NULL, NULL, NULL", false},
        {"the first number kept free", "9223372032559808512, 3, 7, NULL, NULL, NULL", false},
        {"seq 0", "0, 3, 7, NULL, NULL, NULL", false},
    };
    store_.reset();
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sql = std::string(sql::kAdd) + "(" + c.values + ", 'evil', '', '', 0, NULL)";
        EXPECT_EQ(test::TryStoreSql(GetParam(), dir_, *address_, sql), c.taken) << sql;
    }
    // The long line, by itself (its text is made per dialect).
    EXPECT_FALSE(
        test::TryStoreSql(GetParam(), dir_, *address_,
                          std::string(sql::kAdd) + "(30, 1, 7, NULL, " + longLine + ", 5, 'evil', '', '', 0, NULL)"));
}

class OlderStore : public testing::TestWithParam<std::tuple<StoreKind, int>> {
protected:
    StoreKind Kind() const { return std::get<0>(GetParam()); }
    bool Sql(const std::string& sql) { return test::RunStoreSql(Kind(), dir_, *address_, sql); }
    test::TempDir dir_;
    std::optional<std::string> address_;
};

// A store an older qevban made, holding real bans beside rows written
// straight into it: once migrated, its events and cursors are all there,
// its lines are found by their key, a purge row lets go of the ban key it
// held, a row with one of the last numbers stops no add, and the
// numbering goes on after the last real event.
TEST_P(OlderStore, IsMigratedWithItsEventsAndCursors) {
    std::string why;
    address_ = test::FreshStore(Kind(), dir_, why);
    QEV_NEED_STORE(address_, why);
    const int version = std::get<1>(GetParam());
    ASSERT_TRUE(Sql(test::OldStoreSql(Kind(), version)));
    const std::string columns = "(seq, kind, ban_id, ends, line, server, admin, reason, at)";
    ASSERT_TRUE(
        Sql("INSERT INTO qev_events " + columns + " VALUES (1, 1, 7, NULL, " + test::SqlBytes(kLine.line) +
            ", 's1', 'ivan', '', 1), (2, 2, 7, 100, NULL, 's1', '', '', 2), (3, 3, 7, NULL, NULL, 's1', '', '', 3),"
            " (4, 4, 555, 40000000, NULL, 'evil', '', '', 4), (5, 3, 8, NULL, X'41', 'evil', '', '', 5),"
            " (9223372036854775807, 3, 9, NULL, NULL, 'evil', '', '', 6)"));
    ASSERT_TRUE(Sql("INSERT INTO qev_cursors (server, kind, seq, mark_rows, mark_hash) VALUES ('s1', 2, 3, 1, 2)"));
    std::unique_ptr<Store> store;
    ASSERT_NO_THROW(store = OpenStore(*address_));
    EXPECT_EQ(store->ReadCursor("s1", FileKind::Log), (Cursor{3, 1, 2, -1, 0}));
    std::vector<Event> events;
    store->ReadAfter(0, std::vector{EventKind::BanLine, EventKind::BanRecord, EventKind::Unban, EventKind::Purge},
                     [&](const Event& event) { events.push_back(event); });
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].line, kLine.line);
    EXPECT_EQ(events[0].admin, "ivan");
    EXPECT_EQ(events[3].ends, std::nullopt);  // a purge carries no end
    EXPECT_EQ(events[4].line, "");            // nor an unban a line
    EXPECT_EQ(events[5].seq, 9223372036854775807);
    EXPECT_EQ(store->SeqOfBan(kLine), 1);
    EXPECT_EQ(store->LastSeq(), 5);
    store->Begin();
    const Event squatted = Ban(EventKind::BanRecord, 555, 40000000);
    const std::vector<Event> adds = {kLine, kRecord, squatted, kUnban};
    EXPECT_EQ(store->Add(adds), 2u);
    EXPECT_EQ(store->LastAddedSeq(), 7);
    store->Commit();
    EXPECT_EQ(store->SeqOfBan(squatted), 6);
    store.reset();
    EXPECT_NO_THROW(OpenStore(*address_));  // nothing left to do
}

INSTANTIATE_TEST_SUITE_P(Stores, OlderStore,
                         testing::Combine(testing::Values(StoreKind::Sqlite, StoreKind::Mariadb),
                                          testing::Values(1, 2)),
                         [](const testing::TestParamInfo<std::tuple<StoreKind, int>>& info) {
                             return std::string(std::get<0>(info.param) == StoreKind::Sqlite ? "Sqlite" : "Mariadb") +
                                    "Version" + std::to_string(std::get<1>(info.param));
                         });

INSTANTIATE_TEST_SUITE_P(Stores, StoreChecks, testing::Values(StoreKind::Sqlite, StoreKind::Mariadb),
                         test::StoreKindName);

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, testing::Values(StoreKind::Sqlite, StoreKind::Mariadb),
                         test::StoreKindName);

struct AddressCase {
    const char* address;
    const char* error;  // nullptr: taken
    // Taken: what it names, as "user|host|port|database|socket|option-file".
    const char* parts = "";
};

std::string Parts(const MysqlAddress& a) {
    return a.user + "|" + a.host + "|" + std::to_string(a.port) + "|" + a.database + "|" + a.socket.value_or("") + "|" +
           a.optionFile.value_or("");
}

class StoreAddressTest : public testing::TestWithParam<AddressCase> {};

// An address says one thing or is refused, and a refusal never shows a
// password or a setting's value.
TEST_P(StoreAddressTest, TakesWhatItNamesAndNeverShowsASecret) {
    const AddressCase& c = GetParam();
    if (c.error == nullptr) {
        const StoreAddress parsed = ParseStoreAddress(c.address);
        EXPECT_EQ(parsed.mysql ? Parts(*parsed.mysql) : "", c.parts);
        return;
    }
    try {
        ParseStoreAddress(c.address);
        FAIL() << "taken";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.code(), StoreError::Code::BadAddress);
        EXPECT_THAT(error.what(), testing::HasSubstr(c.error));
        EXPECT_THAT(error.what(), testing::Not(testing::HasSubstr("S3cret")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, StoreAddressTest,
    testing::Values(
        AddressCase{"sqlite:/srv/bans.db", nullptr, ""},
        AddressCase{"mysql://qev@db.example:3307/bans?tls=required", nullptr, "qev|db.example|3307|bans||"},
        AddressCase{"mysql://qev@localhost/bans?socket=/run/mysqld/mysqld.sock&option-file=/etc/q.cnf", nullptr,
                    "qev|localhost|0|bans|/run/mysqld/mysqld.sock|/etc/q.cnf"},
        AddressCase{"mysql://qev@[::1]:3307/bans", nullptr, "qev|::1|3307|bans||"},
        AddressCase{"mysql://qev@[fe80::1]/bans", nullptr, "qev|fe80::1|0|bans||"},
        AddressCase{"mysql://q%40ev@db/my%2Dbans?option-file=/etc/a%26b.cnf", nullptr,
                    "q@ev|db|0|my-bans||/etc/a&b.cnf"},
        AddressCase{"mysql://qev@::1:3307/bans", "an IPv6 host goes in brackets"},
        AddressCase{"mysql://qev@[::1/bans", "no ']'"},
        AddressCase{"mysql://qev@[db]/bans", "the brackets hold no IPv6 address"},
        AddressCase{"mysql://qev@[::1]x/bans", "only :PORT may follow"},
        AddressCase{"mysql://qev@db/bans?socket=/a&socket=/b", "the setting 'socket' is given twice"},
        AddressCase{"mysql://qev@db/bans?option-file=/a&option-file=/a", "the setting 'option-file' is given twice"},
        AddressCase{"mysql://qev@db/bans?tls=required&tls=required", "the setting 'tls' is given twice"},
        AddressCase{"mysql://qev@db/bans?socket=", "the setting 'socket' needs a value"},
        AddressCase{"mysql://qev@db/bans?socket=/a%2", "a '%' must start an escape"},
        AddressCase{"mysql://qev@db/bans?socket=/a%00b", "%00 names no character"},
        AddressCase{"mysql://qev:S3cret@127.0.0.1/bans", "store address 'mysql://qev@127.0.0.1/bans': no password"},
        AddressCase{"mysql://qev:S3/c?r@t@db/bans", "no password in the address"},
        AddressCase{"mysql://qev@db/bans?password=S3cret",
                    "store address 'mysql://qev@db/bans?password=…': no password"},
        AddressCase{"mysql://qev@db/bans?tls=S3cret", "tls takes only 'required'"},
        AddressCase{"mysql://qev@db/bans?secret=S3cret", "unknown setting 'secret'"},
        AddressCase{"mysql://db/bans", "no USER@"}, AddressCase{"mysql://qev@db", "no database"},
        AddressCase{"mysql://qev@db/a/b", "the database is one name"}, AddressCase{"mysql://qev@db:99999/bans", "port"},
        AddressCase{"mysql://qev@db:/bans", "port"}, AddressCase{"sqlite:", "no path"},
        AddressCase{"postgres://qev@db/bans", "sqlite: or mysql://"}));

}  // namespace
}  // namespace qev::store
