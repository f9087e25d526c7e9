// The store layer on SQLite and on a real MariaDB server: unique keys,
// order, cursors, transactions, the schema's version, and the addresses.
#include <gtest/gtest.h>

#include <vector>

#include <gmock/gmock.h>
#include "store.h"
#include "store_address.h"
#include "store_test_support.h"

namespace qev::store {
namespace {

using test::StoreKind;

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
const Event kLaterRecord = Ban(EventKind::BanRecord, 7, 101);
const Event kUnban = Ban(EventKind::Unban, 7);

class StoreTest : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        std::string why;
        address_ = test::FreshStore(GetParam(), dir_, why);
        QEV_NEED_STORE(address_, why);
        store_ = OpenStore(*address_);
    }

    // Runs sql on the store's database itself, the store closed.
    void RunSql(const std::string& sql) {
        store_.reset();
        EXPECT_TRUE(test::RunStoreSql(GetParam(), dir_, *address_, sql)) << sql;
    }

    std::vector<Event> After(std::int64_t seq, std::vector<EventKind> kinds) {
        std::vector<Event> events;
        store_->ReadAfter(seq, kinds, [&](const Event& event) { events.push_back(event); });
        return events;
    }

    test::TempDir dir_;
    std::optional<std::string> address_;
    std::unique_ptr<Store> store_;
};

TEST_P(StoreTest, UniqueKeysKeepOneCopyOfEachBanAndEveryUnban) {
    store_->Begin();
    const std::vector<Event> first = {kLine, kLine, kRecord, kRecord, kLaterRecord, kUnban, kUnban};
    EXPECT_EQ(store_->Add(first), 5u);
    store_->Commit();
    store_->Begin();
    const std::vector<Event> again = {kLine, kRecord, kLaterRecord};
    EXPECT_EQ(store_->Add(again), 0u);
    store_->Commit();
    EXPECT_EQ(After(0, {EventKind::BanLine, EventKind::BanRecord, EventKind::Unban}).size(), 5u);
}

TEST_P(StoreTest, ReadsTheEventsAfterASeqOfTheKindsAskedInOrder) {
    store_->Begin();
    const std::vector<Event> events = {kRecord, kLine, kUnban, kLaterRecord};
    store_->Add(events);
    store_->Commit();
    const std::int64_t first = After(0, {EventKind::BanRecord}).at(0).seq;
    const auto later = After(first, {EventKind::BanLine, EventKind::Unban});
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].line, kLine.line);
    EXPECT_EQ(later[0].id, 7);
    EXPECT_EQ(later[0].server, "s1");
    EXPECT_EQ(later[1].kind, static_cast<int>(EventKind::Unban));
    EXPECT_LT(later[0].seq, later[1].seq);
    EXPECT_EQ(store_->LastSeq(), After(0, {EventKind::BanRecord}).at(1).seq);
    EXPECT_EQ(store_->SeqOfBan(kLine), later[0].seq);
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
}

TEST_P(StoreTest, ARolledBackUnitLeavesNothing) {
    store_->Begin();
    const std::vector<Event> events = {kLine, kRecord};
    store_->Add(events);
    store_->WriteCursor("s1", FileKind::Log, {5, 1, 2});
    store_->Rollback();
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
        EXPECT_THAT(error.what(), testing::HasSubstr("version 99, newer than this qevban knows (2)"));
    }
}

// A store of version 1 (cursors without their bytes mark) is brought to
// version 2 when opened; its cursors stay, their bytes mark not known.
TEST_P(StoreTest, MigratesAStoreOfVersionOne) {
    store_->Begin();
    store_->WriteCursor("s1", FileKind::Log, {5, 1, 2, 300, 4});
    store_->Commit();
    RunSql("ALTER TABLE qev_cursors DROP COLUMN mark_bytes");
    RunSql("ALTER TABLE qev_cursors DROP COLUMN mark_bytes_hash");
    RunSql("UPDATE qev_meta SET value = 1 WHERE name = 'schema_version'");
    store_ = OpenStore(*address_);
    EXPECT_EQ(store_->ReadCursor("s1", FileKind::Log), (Cursor{5, 1, 2, -1, 0}));
    store_->Begin();
    store_->WriteCursor("s1", FileKind::Log, {6, 2, 3, 400, 5});
    store_->Commit();
    EXPECT_EQ(store_->ReadCursor("s1", FileKind::Log), (Cursor{6, 2, 3, 400, 5}));
}

// A row written straight into the store with the last of its numbers: an
// add fails out loud, naming the row and how to free the numbers, instead
// of adding nothing in silence; once freed, adds go on.
TEST_P(StoreTest, AnEventAtTheEndOfTheNumbersFailsAnAddOutLoud) {
    RunSql(
        "INSERT INTO qev_events (seq, kind, ban_id, server, admin, reason, at)"
        " VALUES (9223372036854775807, 3, 5, 'evil', '', '', 0)");
    store_ = OpenStore(*address_);
    store_->Begin();
    try {
        store_->Add({&kLine, 1});
        FAIL() << "added";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("event 9223372036854775807 (from server 'evil') holds one of "
                                                     "the store's last numbers, so no event can be added after it"));
        const std::string text = error.what();
        const std::string fix = text.substr(text.find("DELETE FROM"));
        store_->Rollback();
        RunSql(fix);
    }
    store_ = OpenStore(*address_);
    store_->Begin();
    EXPECT_EQ(store_->Add({&kLine, 1}), 1u);
    EXPECT_EQ(store_->Add({&kLine, 1}), 0u);  // held already: left out, no error
    store_->Commit();
    EXPECT_LT(store_->LastSeq(), 100);
}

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
