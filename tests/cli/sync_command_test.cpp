// qevban sync, history and --store on ban, unban and purge, in-process on a
// SQLite store: what travels, what an unban lifts, what a second sync
// does, and store rows that are no valid ban.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <random>
#include <set>

#include "ban_log_file.h"
#include "cli_test_support.h"
#include "store.h"
#include "sync_events.h"

namespace qev::cli::test {
namespace {

using qev::test::ServerLogLine;
using testing::HasSubstr;

class SyncTest : public CliTest {
protected:
    std::string Store() const { return "sqlite:" + PathOf("store.db"); }
    RunResult Sync(const std::string& file, const std::string& server, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"sync", PathOf(file), "--store", Store(), "--server", server};
        args.insert(args.end(), more.begin(), more.end());
        return RunCli(args);
    }
    void AddToStore(const store::Event& event) {
        const auto store = store::OpenStore(Store());
        store->Begin();
        store->Add({&event, 1});
        store->Commit();
    }
    // Writes event into the store past its checks, as an older store may
    // hold it, at seq (0: after the last).
    void ForceIntoStore(const store::Event& event, std::int64_t seq = 0) {
        store::OpenStore(Store());  // made first
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(PathOf("store.db").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA ignore_check_constraints = 1", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        const std::string sql =
            "INSERT INTO qev_events (seq, kind, ban_id, ends, line, line_key, server, admin, reason, at)"
            " VALUES (COALESCE(?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM qev_events)), ?, ?, ?, ?, 0, ?, '', '', 0)";
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        seq ? sqlite3_bind_int64(insert, 1, seq) : sqlite3_bind_null(insert, 1);
        sqlite3_bind_int(insert, 2, event.kind);
        sqlite3_bind_int64(insert, 3, event.id.value_or(-1));
        event.ends ? sqlite3_bind_int64(insert, 4, *event.ends) : sqlite3_bind_null(insert, 4);
        event.line.empty()
            ? sqlite3_bind_null(insert, 5)
            : sqlite3_bind_blob(insert, 5, event.line.data(), static_cast<int>(event.line.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, event.server.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
};

const std::string kLineA = ServerLogLine("a", "1001");

// The lines of a ban log, in order of their bytes.
std::multiset<std::string> LinesOf(const std::string& bytes) {
    std::multiset<std::string> lines;
    for (std::size_t at = 0, end; (end = bytes.find('\n', at)) != std::string::npos; at = end + 1)
        lines.insert(bytes.substr(at, end + 1 - at));
    return lines;
}
const std::string kLineB = ServerLogLine("b", "1002");

// The store is empty when s1 first syncs, so s1 gets line b only on its second turn, after s2 has
// pushed it. Pulled lines go after a file's own, which is why the two files end with the same bans
// in opposite order.
TEST_F(SyncTest, BansTravelBetweenServersAndASecondSyncDoesNothing) {
    Write("s1.log", kLineA);
    Write("s2.log", kLineB);
    EXPECT_EQ(Sync("s1.log", "s1").err, PathOf("s1.log") + ": pushed 1, pulled 0, unbanned 0\n");
    EXPECT_EQ(Sync("s2.log", "s2").err, PathOf("s2.log") + ": pushed 1, pulled 1, unbanned 0\n");
    EXPECT_EQ(Sync("s1.log", "s1").err, PathOf("s1.log") + ": pushed 0, pulled 1, unbanned 0\n");
    EXPECT_EQ(Read("s1.log"), kLineA + kLineB);
    EXPECT_EQ(Read("s2.log"), kLineB + kLineA);
    // Taken once both servers hold both lines, so any later difference comes from the sync that
    // should have nothing to do.
    const auto before = Contents();
    const RunResult again = Sync("s1.log", "s1");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, PathOf("s1.log") + ": nothing to do\n");
    EXPECT_EQ(Contents(), before);
}

// The mark of a file that only grew goes on from the stored value.
TEST(RowsHash, GoesOnFromAValueAsFromTheRowsThemselves) {
    BanLogParser parser;
    parser.Feed(kLineA + kLineB + ServerLogLine("c", "1003"));
    BanTable table;
    table.Assign(BanLogColumns(), parser.Finish());
    RowsHash whole;
    // Row ranges are half open: 0, 3 covers rows 0, 1 and 2.
    whole.Feed(BanFileKind::Log, table, 0, 3);
    // A cut of 1 hashes row 0, restarts from that value and adds rows 1 and 2. Cuts 0 and 3 cover
    // the edges, where the first or the second part has no rows and must leave the value as it
    // was.
    for (int cut = 0; cut <= 3; ++cut) {
        RowsHash first;
        first.Feed(BanFileKind::Log, table, 0, cut);
        RowsHash rest = RowsHash::From(first.Value());
        rest.Feed(BanFileKind::Log, table, cut, 3);
        EXPECT_EQ(rest.Value(), whole.Value()) << cut;
    }
}

// A log the store has nothing to pull for is synced from the lines after
// the bytes its last sync left; a file whose first bytes changed is read
// whole. What the store holds is what a new server pulls.
TEST_F(SyncTest, ALogThatOnlyGrewPushesItsNewLines) {
    const std::string kLineC = ServerLogLine("c", "1003");
    const std::string kLineD = ServerLogLine("d", "1004");
    const std::string kLineX = ServerLogLine("x", "1001");  // kLineA, its name changed in place
    struct Step {
        std::string file;  // s1.log before its sync
        int pushed;
        std::string stored;       // every line of the store, in order
        std::string warned = {};  // standard error before the summary
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"two lines appended", {{kLineA + kLineB + kLineC + kLineD, 2, kLineA + kLineB + kLineC + kLineD}}},
        {"a line the server is still writing waits",
         {{kLineA + kLineB + kLineC + kLineD.substr(0, 20), 1, kLineA + kLineB + kLineC},
          {kLineA + kLineB + kLineC + kLineD, 1, kLineA + kLineB + kLineC + kLineD}}},
        {"a line changed in place", {{kLineX + kLineB, 1, kLineA + kLineB + kLineX}}},
        {"a line that gives no row, then a ban",
         {{kLineA + kLineB + "garbage\r\n" + kLineC, 1, kLineA + kLineB + kLineC,
           "qevban: warning: " + PathOf("s1.log") + ": 1 line holds no complete field and gave no row\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(PathOf("store.db"));
        Write("s1.log", kLineA + kLineB);
        ASSERT_EQ(Sync("s1.log", "s1").status, 0);
        int step = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(++step);
            Write("s1.log", s.file);
            const RunResult synced = Sync("s1.log", "s1");
            EXPECT_EQ(synced.err, s.warned + PathOf("s1.log") + ": pushed " + std::to_string(s.pushed) +
                                      ", pulled 0, unbanned 0\n");
            Write("new.log", "");
            ASSERT_EQ(Sync("new.log", "new" + std::to_string(step)).status, 0);
            EXPECT_EQ(Read("new.log"), s.stored);
            EXPECT_EQ(Sync("s1.log", "s1").err, PathOf("s1.log") + ": nothing to do\n");
        }
    }
}

// Id 7 ends at 500 and 900 in s1.dat and at 700 in s2.dat, so 900 wins in both files, and the
// double record shrinks to one in its first place. The third sync is needed because id 9 reaches
// the store after s1's first.
TEST_F(SyncTest, ListsKeepOneRecordPerIdWithTheLatestEnd) {
    Write("s1.dat", ListRecord(7, 500) + ListRecord(8, 100) + ListRecord(7, 900));
    Write("s2.dat", ListRecord(7, 700) + ListRecord(9, 50));
    ASSERT_EQ(Sync("s1.dat", "s1").status, 0);
    ASSERT_EQ(Sync("s2.dat", "s2").status, 0);
    ASSERT_EQ(Sync("s1.dat", "s1").status, 0);
    EXPECT_EQ(Read("s1.dat"), ListRecord(7, 900) + ListRecord(8, 100) + ListRecord(9, 50));
    EXPECT_EQ(Read("s2.dat"), ListRecord(7, 900) + ListRecord(9, 50) + ListRecord(8, 100));
}

// An unban lifts every ban of its id that happened at or before it,
// whenever that ban reaches the store: an old ban of a server that was
// offline, pushed after the unban, is taken out of its own file and
// reaches no other; a ban that happened after the unban stands.
TEST_F(SyncTest, AnUnbanLiftsTheBansThatHappenedBeforeItWheneverTheyArrive) {
    const std::string unbanAt = "1640995200";  // 2022-01-01 00:00:00 UTC
    const std::string offline = qev::test::LogLine({"b", "1001", "04 Mar 2021 10:00:00", "5", "10.0.0.2", "r", "x"});
    const std::string later = qev::test::LogLine({"c", "1001", "05 Mar 2024 14:30:00", "5", "10.0.0.3", "r", "x"});
    Write("s1.log", kLineA);
    Write("s2.log", "");
    Write("s3.log", "");
    for (const char* s : {"s1", "s2", "s3"}) ASSERT_EQ(Sync(std::string(s) + ".log", s).status, 0);
    Write("s3.log", offline);  // written while s3 could not reach the store
    const RunResult unban = RunCli(
        {"unban", PathOf("s2.log"), "1001", "--store", Store(), "--server", "s2", "--admin", "olga", "--now", unbanAt});
    ASSERT_EQ(unban.status, 0) << unban.err;
    EXPECT_EQ(Sync("s3.log", "s3").err, PathOf("s3.log") + ": pushed 1, pulled 0, unbanned 1\n");
    EXPECT_EQ(Read("s3.log"), "");
    EXPECT_EQ(Sync("s1.log", "s1").err, PathOf("s1.log") + ": pushed 0, pulled 0, unbanned 1\n");
    EXPECT_EQ(Read("s1.log"), "");
    Write("s1.log", later);
    EXPECT_EQ(Sync("s1.log", "s1").err, PathOf("s1.log") + ": pushed 1, pulled 0, unbanned 0\n");
    for (const char* s : {"s1", "s2", "s3"}) {
        ASSERT_EQ(Sync(std::string(s) + ".log", s).status, 0);
        EXPECT_EQ(Read(std::string(s) + ".log"), later) << s;
    }
    // By when each happened: the two old bans, the unban, the later ban.
    const RunResult history = RunCli({"history", "1001", "--store", Store()});
    const std::size_t first = history.out.find("\ts1\tadmin\tban until "), offlineBan = history.out.find("\ts3\tx\t"),
                      lifted = history.out.find("\ts2\tolga\tunban\t"), after = history.out.find("\ts1\tx\tban");
    EXPECT_LT(offlineBan, first) << history.out;
    EXPECT_LT(first, lifted) << history.out;
    EXPECT_LT(lifted, after) << history.out;
    EXPECT_NE(after, std::string::npos) << history.out;
    EXPECT_THAT(history.out, HasSubstr("2022-01-01T00:00:00Z (stored "));
}

// Nothing happens after the store's clock: a row dated later (a forged
// unban that would lift every later ban of its id, or a clock far ahead)
// is skipped by name; a line of the server's own dated later travels as
// arriving now; and --now cannot record a later ban or unban.
TEST_F(SyncTest, NoEventHappensAfterTheStoresClock) {
    Write("s2.log", "");
    ASSERT_EQ(Sync("s2.log", "s2").status, 0);
    store::Event unban;
    unban.kind = static_cast<int>(store::EventKind::Unban);
    unban.id = 1001;
    unban.server = "evil";
    unban.happened = 4000000000;  // 2096
    AddToStore(unban);
    const std::string future = qev::test::LogLine({"f", "1001", "05 Mar 2090 14:30:00", "5", "10.0.0.9", "r", "x"});
    Write("s1.log", kLineA + future);
    ASSERT_EQ(Sync("s1.log", "s1").status, 0);
    const RunResult pulled = Sync("s2.log", "s2");
    EXPECT_THAT(pulled.err, HasSubstr("store event 1 (unban, from server 'evil') is skipped, not a valid ban: it "
                                      "happened after the store's clock, at 2096-10-02T07:06:40Z"));
    EXPECT_EQ(Read("s2.log"), kLineA + future);
    const RunResult later =
        RunCli({"unban", PathOf("s1.log"), "1001", "--store", Store(), "--server", "s1", "--now", "4000000000"});
    EXPECT_EQ(later.status, 2);
    EXPECT_THAT(later.err, HasSubstr("--now 4000000000 is after the store's clock"));
    EXPECT_EQ(Read("s1.log"), kLineA + future);
}

// A log line's date is read in the zone of the server that wrote it: the
// same date cell is before an unban in one zone and after it in another.
TEST_F(SyncTest, ALineIsReadInTheZoneOfTheServerThatWroteIt) {
    const std::string unbanAt = "1735704000";  // 2025-01-01 04:00:00 UTC
    const auto line = [](const std::string& name) {
        return qev::test::LogLine({name, "1005", "01 Jan 2025 03:00:00", "5", "10.0.0.5", "r", "x"});
    };
    Write("s2.log", "");
    ASSERT_EQ(Sync("s2.log", "s2").status, 0);
    ASSERT_EQ(
        RunCli({"unban", PathOf("s2.log"), "1005", "--store", Store(), "--server", "s2", "--now", unbanAt}).status, 0);
    {
        const qev::test::ScopedZone zone(qev::test::kBerlinZone);  // 03:00 there is 02:00 UTC: before
        Write("berlin.log", line("b"));
        EXPECT_EQ(Sync("berlin.log", "berlin").err, PathOf("berlin.log") + ": pushed 1, pulled 0, unbanned 1\n");
    }
    {
        const qev::test::ScopedZone zone(qev::test::kNewYorkZone);  // 03:00 there is 08:00 UTC: after
        Write("newyork.log", line("n"));
        EXPECT_EQ(Sync("newyork.log", "newyork").err, PathOf("newyork.log") + ": pushed 1, pulled 0, unbanned 0\n");
        EXPECT_EQ(Read("newyork.log"), line("n"));
    }
}

// Clocks within five minutes of the store's are trusted; one further off is
// warned of, and its events count from when the store gets them.
TEST(ClockWarning, TrustsOnlyAClockNearTheStores) {
    EXPECT_EQ(ClockWarning(1000, 1000), std::nullopt);
    EXPECT_EQ(ClockWarning(1300, 1000), std::nullopt);
    EXPECT_EQ(ClockWarning(700, 1000), std::nullopt);
    EXPECT_THAT(ClockWarning(1301, 1000).value_or(""), HasSubstr("the clock here is 301 s ahead of the store's"));
    EXPECT_THAT(ClockWarning(1000, 4600).value_or(""), HasSubstr("the clock here is 3600 s behind the store's"));
    store::Event events[2];
    events[0].happened = 5;
    StampEvents(events, 1000, 900, false);
    EXPECT_EQ(events[0].at, 1000);
    EXPECT_EQ(events[0].Moment(), 900);
    StampEvents(events, 1000, 900, true);
    EXPECT_EQ(events[1].Moment(), 1000);  // an off clock: its arrival
}

TEST_F(SyncTest, BanUnbanAndPurgeRecordWhoWhereAndWhy) {
    Write("s1.dat", ListRecord(5, 10));  // ended long ago: purge takes it
    // The order matters: the purge must take id 5 but leave 77, whose ban still runs, for the
    // unban after it. One day after 1700000000 is 22:13:20 on 15 November 2023, and the history
    // shows it cut to the whole minute, 22:13:00.
    const std::vector<std::vector<std::string>> commands = {
        {"ban", "@s1.dat", "77", "--for", "1d", "--now", "1700000000", "--reason", "aimbot", "--admin", "ivan"},
        {"purge", "@s1.dat", "--now", "1700000000", "--admin", "ivan"},
        {"unban", "@s1.dat", "77", "--reason", "appeal", "--admin", "olga"},
    };
    // Each command is copied, since the list is const and the "@" names are replaced in place.
    for (auto args : commands) {
        for (auto& arg : args) arg = Arg(arg);
        args.insert(args.end(), {"--store", Store(), "--server", "east"});
        const RunResult result = RunCli(args);
        ASSERT_EQ(result.status, 0) << result.err;
    }
    // The first column, the time of the event, is matched by a wildcard.
    EXPECT_THAT(RunCli({"history", "77", "--store", Store()}).out,
                testing::MatchesRegex("when\tserver\twho\twhat\treason\n"
                                      ".*\teast\tivan\tban until 2023-11-15T22:13:00Z\taimbot\n"
                                      ".*\teast\tolga\tunban\tappeal\n"));
    const RunResult purged = RunCli({"history", "5", "--store", Store(), "--json-lines"});
    EXPECT_THAT(purged.out, HasSubstr("\"server\": \"east\", \"admin\": \"ivan\", \"what\": \"purge\""));
    // An id without events gives exit status 1, as a search without hits does.
    EXPECT_EQ(RunCli({"history", "6", "--store", Store()}).status, 1);
}

// The store records only what happened: ban, unban and purge with
// --dry-run, or whose save fails, record nothing.
TEST_F(SyncTest, ACommandThatDoesNothingRecordsNothing) {
    Write("s1.dat", ListRecord(5, 10) + ListRecord(77, 40000000));
    const std::vector<std::vector<std::string>> commands = {
        {"ban", "@s1.dat", "78", "--for", "1d"},
        {"purge", "@s1.dat"},
        {"unban", "@s1.dat", "77"},
    };
    for (const char* how : {"--dry-run", "a save that fails"}) {
        for (auto args : commands) {
            SCOPED_TRACE(args[0] + " " + how);
            for (auto& arg : args) arg = Arg(arg);
            args.insert(args.end(), {"--store", Store(), "--server", "east"});
            if (std::string(how) == "--dry-run")
                args.push_back(how);
            else
                args.insert(args.end(), {"--output", PathOf("no/such/folder/out.dat")});
            const RunResult result = RunCli(args);
            EXPECT_EQ(result.status, std::string(how) == "--dry-run" ? 0 : 2) << result.err;
        }
    }
    for (const char* id : {"5", "77", "78"}) EXPECT_EQ(RunCli({"history", id, "--store", Store()}).status, 1) << id;
    EXPECT_EQ(Read("s1.dat"), ListRecord(5, 10) + ListRecord(77, 40000000));
}

TEST_F(SyncTest, DryRunSaysWhatItWouldDoAndChangesNothing) {
    // s1 goes first so that the dry run has something to pull as well as something to push.
    Write("s1.log", kLineA);
    Write("s2.log", kLineB);
    ASSERT_EQ(Sync("s1.log", "s1").status, 0);
    const auto before = Contents();
    EXPECT_EQ(Sync("s2.log", "s2", {"--dry-run"}).err, PathOf("s2.log") + ": would push 1, pull 1, unban 0\n");
    EXPECT_EQ(Contents(), before);
    // The real run reports the same counts, so the dry run left no trace in the store that would
    // change a later sync.
    EXPECT_EQ(Sync("s2.log", "s2").err, PathOf("s2.log") + ": pushed 1, pulled 1, unbanned 0\n");
}

// A dry run reads the store without writing it: it counts what the sync
// would add, a ban the store or the file's earlier rows already hold left
// out, as the sync itself then does.
TEST_F(SyncTest, ADryRunCountsTheBansTheSyncThenPushes) {
    using qev::test::ListRecord;
    Write("s1.log", kLineA);
    Write("s1.dat", ListRecord(7, 100));
    ASSERT_EQ(Sync("s1.log", "s1").status, 0);
    ASSERT_EQ(Sync("s1.dat", "s1").status, 0);
    Write("s2.log", kLineA + kLineB + kLineB);
    Write("s2.dat", ListRecord(7, 100) + ListRecord(8, 200));
    for (const char* file : {"s2.log", "s2.dat"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Sync(file, "s2", {"--dry-run"}).err, PathOf(file) + ": would push 1, pull 0, unban 0\n");
        EXPECT_EQ(Sync(file, "s2").err, PathOf(file) + ": pushed 1, pulled 0, unbanned 0\n");
    }
}

struct ForgedCase {
    const char* name;
    store::EventKind kind;
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> ends;
    std::string line;
    const char* file;
    const char* why;
    bool storeRefuses = false;  // the store's own checks refuse it; an older store may hold it
};

class ForgedRowTest : public SyncTest, public testing::WithParamInterface<ForgedCase> {};

// A row no server could have pushed, written straight into the store by a
// fleet member, never reaches a file and never stops a sync: it is skipped
// with one warning naming it, and the bans after it still travel.
TEST_P(ForgedRowTest, IsSkippedByNameAndTheRestTravels) {
    const ForgedCase& c = GetParam();
    const bool log = std::string(c.file).ends_with(".log");
    Write(c.file, "");
    ASSERT_EQ(Sync(c.file, "s1").status, 0);
    store::Event forged;
    forged.kind = static_cast<int>(c.kind);
    forged.id = c.id;
    forged.ends = c.ends;
    forged.line = c.line;
    forged.server = "evil";
    if (c.storeRefuses) {
        EXPECT_THROW(AddToStore(forged), store::StoreError);
        ForceIntoStore(forged);
    } else {
        AddToStore(forged);
    }
    Write("s2.log", kLineB);
    Write("s2.dat", qev::test::ListRecord(1002, 40000000));
    ASSERT_EQ(Sync(log ? "s2.log" : "s2.dat", "s2").status, 0);

    const RunResult result = Sync(c.file, "s1");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("warning: store event 1 ("));
    EXPECT_THAT(result.err, HasSubstr("from server 'evil') is skipped, not a valid ban: "));
    EXPECT_THAT(result.err, HasSubstr(c.why));
    EXPECT_THAT(result.err, HasSubstr("pulled 1"));
    EXPECT_EQ(Read(c.file), log ? kLineB : qev::test::ListRecord(1002, 40000000));
    // Met once: the cursor has gone past it.
    const RunResult again = Sync(c.file, "s1");
    EXPECT_EQ(again.err, PathOf(c.file) + ": nothing to do\n");
}

const std::string kDate = "05 Mar 2021 14:30:00";

INSTANTIATE_TEST_SUITE_P(
    Forged, ForgedRowTest,
    testing::Values(
        ForgedCase{"LineWithoutFields", store::EventKind::BanLine, 1, {}, "hello\r\n", "s.log", "it has 0 fields"},
        ForgedCase{"TwoLines", store::EventKind::BanLine, 1001, {}, kLineA + kLineA, "s.log", "a control code"},
        ForgedCase{"BareCrInACell",
                   store::EventKind::BanLine,
                   1001,
                   {},
                   qev::test::LogLine({"a\rb", "1001", kDate, "5", "1.2.3.4", "r", "x"}),
                   "s.log",
                   "a control code"},
        ForgedCase{"NulInACell",
                   store::EventKind::BanLine,
                   1001,
                   {},
                   qev::test::LogLine({std::string("a\0b", 3), "1001", kDate, "5", "1.2.3.4", "r", "x"}),
                   "s.log",
                   "a control code"},
        ForgedCase{"EscInACell",
                   store::EventKind::BanLine,
                   1001,
                   {},
                   qev::test::LogLine({"a", "1001", kDate, "5", "1.2.3.4", "\x1b[2J", "x"}),
                   "s.log",
                   "a control code"},
        ForgedCase{"LengthNotANumber",
                   store::EventKind::BanLine,
                   1001,
                   {},
                   qev::test::LogLine({"a", "1001", kDate, "forever", "1.2.3.4", "r", "x"}),
                   "s.log",
                   "its length is not a whole number"},
        ForgedCase{"LengthTooLarge",
                   store::EventKind::BanLine,
                   1001,
                   {},
                   qev::test::LogLine({"a", "1001", kDate, "99999999999999", "1.2.3.4", "r", "x"}),
                   "s.log",
                   "its length is not a whole number"},
        ForgedCase{"DateNotADate",
                   store::EventKind::BanLine,
                   1001,
                   {},
                   qev::test::LogLine({"a", "1001", "not a date", "5", "1.2.3.4", "r", "x"}),
                   "s.log",
                   "its date is not one a purge can read"},
        ForgedCase{"IdNotANumber",
                   store::EventKind::BanLine,
                   1001,
                   {},
                   qev::test::LogLine({"a", "x", kDate, "5", "1.2.3.4", "r", "x"}),
                   "s.log",
                   "its qev_id is not"},
        ForgedCase{"TenMegabyteLine",
                   store::EventKind::BanLine,
                   1001,
                   {},
                   qev::test::LogLine({"a", "1001", kDate, "5", "1.2.3.4", std::string(10 << 20, 'r'), "x"}),
                   "s.log",
                   "bytes; the store holds lines of up to 65536",
                   true},
        ForgedCase{"IdNotTheLines", store::EventKind::BanLine, 5, {}, kLineA, "s.log", "its id is not the qev_id"},
        ForgedCase{"LineNotAsWritten",
                   store::EventKind::BanLine,
                   1001,
                   {},
                   "junk" + kLineA,
                   "s.log",
                   "its line is not one the ban log writer writes"},
        ForgedCase{"RecordIdTooLarge", store::EventKind::BanRecord, 4294967296, 5, "", "s.dat", "its id is not", true},
        ForgedCase{"UnbanWithAnEnd", store::EventKind::Unban, 1001, 5, "", "s.log", "no line and no end", true},
        ForgedCase{"RecordEndTooLarge", store::EventKind::BanRecord, 5, 4294967296, "", "s.dat", "its end is not"},
        ForgedCase{"UnbanWithoutId", store::EventKind::Unban, std::nullopt, {}, "", "s.log", "its id is not", true},
        ForgedCase{"RecordWithoutEnd", store::EventKind::BanRecord, 5, std::nullopt, "", "s.dat", "its end is not",
                   true}),
    [](const testing::TestParamInfo<ForgedCase>& info) { return std::string(info.param.name); });

// A rogue member's line made of the log's own markers, cut and joined at
// random: whatever the check lets through is read back as one row, so the
// pull's rows stay in step with its events (whether the writer writes the
// row back byte for byte is checked on each row after).
TEST(RefusalOfEvent, EveryLineItTakesIsOneRow) {
    const std::string pieces[] = {"_!ya", "_!yb", "_!za", "_!zb", "_!z", "_!", "_", "!", "a", "1001", kDate, "5", " "};
    std::mt19937 random(20270105);
    int taken = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        for (int n = 1 + static_cast<int>(random() % 24); n > 0; --n) line += pieces[random() % std::size(pieces)];
        if (random() % 2)
            line = qev::test::LogLine({"a", "1001", kDate, "5", line, "r", "x"});
        else
            line += "\r\n";
        store::Event event;
        event.kind = static_cast<int>(store::EventKind::BanLine);
        event.line = line;
        BanLogParser parser;
        parser.Feed(line);
        const BanRows rows = parser.Finish();
        event.id = 1001;
        if (RefusalOfEvent(BanFileKind::Log, event)) continue;
        ++taken;
        ASSERT_EQ(rows.rows.size(), 1u) << line;
    }
    EXPECT_GT(taken, 100);
}

// A row of the server's own file that another server would skip is left
// out of the push and named; the rest is pushed, and the sync says so with
// its exit status.
TEST_F(SyncTest, ARowNoServerCouldTakeIsLeftOutOfThePush) {
    const std::string bad = qev::test::LogLine({"a", "1003", "not a date", "5", "1.2.3.4", "r", "x"});
    Write("s1.log", kLineA + bad + kLineB);
    const RunResult pushed = Sync("s1.log", "s1");
    EXPECT_EQ(pushed.status, 1);
    EXPECT_THAT(pushed.err, HasSubstr("s1.log: row 2 is left out of the push: its date is not one a purge can read"));
    EXPECT_THAT(pushed.err, HasSubstr("pushed 2, pulled 0, unbanned 0; left out 1"));
    EXPECT_EQ(Read("s1.log"), kLineA + bad + kLineB);
    Write("s2.log", "");
    EXPECT_EQ(Sync("s2.log", "s2").status, 0);
    EXPECT_EQ(Read("s2.log"), kLineA + kLineB);
}

// Lines up to the store's 64 KiB travel whole; a longer one is left out of
// the push by name and the rest still goes.
TEST_F(SyncTest, LinesUpToSixtyFourKibTravelALongerOneIsLeftOut) {
    const auto lineOf = [](std::size_t bytes) {
        const std::string shortest = qev::test::LogLine({"a", "1003", kDate, "5", "1.2.3.4", "", "x"});
        return qev::test::LogLine({"a", "1003", kDate, "5", "1.2.3.4", std::string(bytes - shortest.size(), 'r'), "x"});
    };
    const std::string tenKb = lineOf(10000), longest = lineOf(store::kMaxLineBytes),
                      tooLong = lineOf(store::kMaxLineBytes + 1);
    ASSERT_EQ(longest.size(), store::kMaxLineBytes);
    Write("s1.log", tenKb + tooLong + longest + kLineA);
    const RunResult pushed = Sync("s1.log", "s1");
    EXPECT_EQ(pushed.status, 1);
    EXPECT_THAT(pushed.err, HasSubstr("row 2 is left out of the push: its line has 65537 bytes; the store holds lines "
                                      "of up to 65536"));
    EXPECT_THAT(pushed.err, HasSubstr("pushed 3"));
    Write("s2.log", "");
    EXPECT_EQ(Sync("s2.log", "s2").status, 0);
    EXPECT_EQ(Read("s2.log"), tenKb + longest + kLineA);
}

// An event written into an older store with one of the numbers the store
// keeps free is warned of at every sync and never taken; the cursor does
// not go past it, so the events numbered after the last real one still come.
TEST_F(SyncTest, AnEventAmongTheLastNumbersIsSkippedAndPassedByNoCursor) {
    Write("s1.log", kLineA);
    ASSERT_EQ(Sync("s1.log", "s1").status, 0);
    store::Event rogue;
    rogue.kind = static_cast<int>(store::EventKind::Unban);
    rogue.id = 1001;
    rogue.server = "evil";
    rogue.happened = 1700000000;  // 2023, after the ban
    ForceIntoStore(rogue, 9223372036854775807);
    Write("s2.log", "");
    for (int round = 0; round < 2; ++round) {
        const RunResult pulled = Sync("s2.log", "s2");
        EXPECT_EQ(pulled.status, 0) << pulled.err;
        EXPECT_THAT(pulled.err, HasSubstr("store event 9223372036854775807 (unban, from server 'evil') is skipped: its "
                                          "seq is one of the last 2^32 numbers, which the store keeps free; delete it"
                                          " (DELETE FROM qev_events WHERE seq = 9223372036854775807)"));
    }
    EXPECT_EQ(Read("s2.log"), kLineA);
    const auto store = store::OpenStore(Store());
    store->Begin();
    store->Add({&rogue, 1});  // a real unban, numbered after the ban
    EXPECT_LT(store->LastAddedSeq(), 10);
    store->Commit();
    EXPECT_EQ(Sync("s2.log", "s2").status, 0);
    EXPECT_EQ(Read("s2.log"), "");
}

// A server whose file went back (emptied by a reinstall, or restored from
// an older copy that lacks the last row it synced) gets every ban again; a
// file only purged or edited keeps that row and is not refilled.
TEST_F(SyncTest, AFileThatWentBackGetsEveryBanAgain) {
    const std::string kLineC = ServerLogLine("c", "1003");
    Write("s1.log", kLineA + kLineB + kLineC);
    ASSERT_EQ(Sync("s1.log", "s1").status, 0);
    Write("s2.log", "");
    ASSERT_EQ(Sync("s2.log", "s2").status, 0);
    ASSERT_EQ(Read("s2.log"), kLineA + kLineB + kLineC);

    Write("s2.log", kLineB + kLineC);  // a row deleted by hand: stays deleted
    EXPECT_EQ(Sync("s2.log", "s2").err, PathOf("s2.log") + ": nothing to do\n");
    EXPECT_EQ(Read("s2.log"), kLineB + kLineC);
    struct WentBack {
        const char* how;
        std::string bytes;
    };
    for (const WentBack& back : {WentBack{"emptied", ""}, WentBack{"an older copy", kLineA}}) {
        SCOPED_TRACE(back.how);
        Write("s2.log", back.bytes);
        const RunResult again = Sync("s2.log", "s2");
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_THAT(again.err, HasSubstr("s2.log no longer holds what it synced on "));
        EXPECT_THAT(again.err,
                    HasSubstr("(emptied, replaced or restored from an older copy); pulling every ban again"));
        EXPECT_EQ(LinesOf(Read("s2.log")), LinesOf(kLineA + kLineB + kLineC));
    }
    Write("s2.log", kLineC);  // the last row kept: edited, not gone back
    EXPECT_EQ(Sync("s2.log", "s2").err, PathOf("s2.log") + ": nothing to do\n");
    EXPECT_THAT(Sync("s2.log", "s2", {"--reseed"}).err, HasSubstr("--reseed: pulling every ban again"));
    EXPECT_EQ(LinesOf(Read("s2.log")), LinesOf(kLineA + kLineB + kLineC));
}

// One file of each kind per server name: a second file under the same name
// is refused, also in one run, and --reseed moves the name to it. Without
// --server each folder is a server of its own.
TEST_F(SyncTest, EachFileSyncsUnderAServerNameOfItsOwn) {
    std::filesystem::create_directories(PathOf("g1"));
    std::filesystem::create_directories(PathOf("g2"));
    Write("g1/qev_ban.log", kLineA);
    Write("g2/qev_ban.log", "");
    const RunResult shared =
        RunCli({"sync", PathOf("g1/qev_ban.log"), PathOf("g2/qev_ban.log"), "--store", Store(), "--server", "game"});
    EXPECT_EQ(shared.status, 2);
    EXPECT_THAT(shared.err, HasSubstr("g2/qev_ban.log: server 'game' syncs "));
    EXPECT_THAT(shared.err, HasSubstr("g1/qev_ban.log with this store; give each its own --server NAME"));
    EXPECT_EQ(Read("g2/qev_ban.log"), "");
    EXPECT_EQ(Sync("g2/qev_ban.log", "game", {"--reseed"}).status, 0);
    EXPECT_EQ(Read("g2/qev_ban.log"), kLineA);
    EXPECT_EQ(Sync("g1/qev_ban.log", "game").status, 2);  // the name is g2's now

    Write("s3.log", kLineB);
    ASSERT_EQ(Sync("s3.log", "s3").status, 0);
    const RunResult defaults = RunCli({"sync", PathOf("g1/qev_ban.log"), PathOf("g2/qev_ban.log"), "--store", Store()});
    EXPECT_EQ(defaults.status, 0) << defaults.err;
    for (const char* file : {"g1/qev_ban.log", "g2/qev_ban.log"})
        EXPECT_EQ(LinesOf(Read(file)), LinesOf(kLineA + kLineB)) << file;
}

// A ban and an unban made while the store is out of reach change the file
// at once and wait in the outbox; the next command that reaches the store
// sends them first, each once, and the fleet gets them.
TEST_F(SyncTest, BansAndUnbansMadeWhileTheStoreIsDownWaitAndGoOnce) {
    std::filesystem::create_directories(PathOf("db"));
    const std::string store = "sqlite:" + PathOf("db/store.db");
    const auto sync = [&](const std::string& file, const std::string& server) {
        return RunCli({"sync", PathOf(file), "--store", store, "--server", server});
    };
    Write("s1.log", kLineA);
    Write("s2.log", "");
    ASSERT_EQ(sync("s1.log", "s1").status, 0);
    ASSERT_EQ(sync("s2.log", "s2").status, 0);
    std::filesystem::rename(PathOf("db"), PathOf("db.away"));  // the store is down

    const RunResult unban = RunCli({"unban", PathOf("s1.log"), "1001", "--store", store, "--server", "s1"});
    EXPECT_EQ(unban.status, 0) << unban.err;
    EXPECT_THAT(unban.err, HasSubstr("warning: the store is out of reach; the unban waits in "));
    EXPECT_THAT(unban.err, HasSubstr(" and goes with the next sync"));
    EXPECT_EQ(Read("s1.log"), "");
    const RunResult ban = RunCli({"ban", PathOf("s1.log"), "1002", "--for", "1w", "--store", store, "--server", "s1"});
    EXPECT_EQ(ban.status, 0) << ban.err;
    EXPECT_THAT(ban.err, HasSubstr("the ban waits in "));
    EXPECT_EQ(sync("s1.log", "s1").status, 2);  // a sync needs the store

    std::filesystem::rename(PathOf("db.away"), PathOf("db"));
    const RunResult sent = sync("s1.log", "s1");
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_THAT(sent.err, HasSubstr("store: sent 2 events that waited in "));
    const RunResult pulled = sync("s2.log", "s2");
    EXPECT_THAT(pulled.err, HasSubstr("pulled 1, unbanned 1"));
    EXPECT_EQ(Read("s2.log"), Read("s1.log"));
    EXPECT_THAT(Read("s2.log"), HasSubstr("_!za1002_!zb"));
    EXPECT_THAT(sync("s1.log", "s1").err, testing::Not(HasSubstr("sent")));
    const RunResult history = RunCli({"history", "1001", "--store", store});
    EXPECT_EQ(history.out.find("unban"), history.out.rfind("unban")) << history.out;  // sent once
}

// A first sync of many lines pushes them ahead in units; a last line the
// server is still writing is left to the sync itself, which waits for it
// and keeps it, and the file is not taken for one that went back.
TEST_F(SyncTest, AFirstSyncOfManyLinesLeavesAnUnfinishedLastLineAlone) {
    constexpr int kLines = 25000;
    std::string lines;
    for (int i = 0; i < kLines; ++i) lines += ServerLogLine("p" + std::to_string(i), std::to_string(10000 + i));
    const std::string unfinished = kLineA.substr(0, 30);
    Write("big.log", lines + unfinished);
    const RunResult first = Sync("big.log", "big");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_THAT(first.err, HasSubstr("pushed " + std::to_string(kLines) + ", pulled 0, unbanned 0"));
    EXPECT_THAT(first.err, testing::Not(HasSubstr("no longer holds")));
    EXPECT_THAT(first.err, testing::Not(HasSubstr("left out")));
    EXPECT_EQ(Read("big.log"), lines + unfinished);
}

// A pull never makes a file larger than --max-bytes: it stops before
// writing and names what waits.
TEST_F(SyncTest, APullLargerThanMaxBytesWritesNothing) {
    Write("s1.log", kLineA + kLineB);
    ASSERT_EQ(Sync("s1.log", "s1").status, 0);
    Write("s2.log", kLineA);
    const std::string limit = std::to_string(kLineA.size() + kLineB.size() - 1);
    const RunResult refused = Sync("s2.log", "s2", {"--max-bytes", limit});
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr("the store holds " + std::to_string(kLineA.size() + kLineB.size()) +
                                       " bytes of bans to pull"));
    EXPECT_THAT(refused.err, HasSubstr("nothing was written (raise --max-bytes to take them)"));
    EXPECT_EQ(Read("s2.log"), kLineA);
    EXPECT_EQ(Sync("s2.log", "s2").status, 0);
    EXPECT_EQ(Read("s2.log"), kLineA + kLineB);
}

// Besides the password, sync turns down "-", since it needs a file it can write pulled bans back
// to, and a call without --store.
TEST_F(SyncTest, RefusesAPasswordInTheAddressAndStandardInput) {
    Write("s1.log", kLineA);
    const RunResult password = RunCli({"sync", PathOf("s1.log"), "--store", "mysql://qev:secret@db/bans"});
    EXPECT_EQ(password.status, 2);
    EXPECT_THAT(password.err, HasSubstr("no password in the address; put it in a [client] option file"));
    EXPECT_EQ(RunCli({"sync", "-", "--store", Store()}).status, 2);
    EXPECT_EQ(RunCli({"sync", PathOf("s1.log")}).status, 2);
}

}  // namespace
}  // namespace qev::cli::test
