// A fleet of five servers sharing one store, each with its own ban log and
// ban list, run as a fleet runs: random bans, unbans and lines the game
// server appends, and syncs as separate qevban processes at once, for a
// bounded number of rounds; then every file must hold the same bans, none
// lost and no unbanned one back. And syncs killed at random points: no file
// loses a row, and the store holds each push whole or not at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store.h"
#include "store_test_support.h"

namespace qev::test {
namespace {

constexpr int kServers = 5;
constexpr int kRounds = 6;
constexpr int kKills = 12;
constexpr std::int32_t kFarEnd = 40000000;  // Minutes of 2046: no ban ends during the test

// Starts qevban with args, its output in log, in zone tz when given;
// returns its pid.
pid_t Spawn(const std::vector<std::string>& args, const std::string& log, const char* tz = nullptr) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (tz) setenv("TZ", tz, 1);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        std::vector<char*> argv;
        std::string program = QEV_QEVBAN;
        argv.push_back(program.data());
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Appends bytes as the game server does: one write with O_APPEND.
void Append(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

std::set<std::string> LogLines(const std::filesystem::path& path) {
    std::set<std::string> lines;
    const std::string bytes = ReadBytes(path);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\n', at);
        EXPECT_NE(end, std::string::npos) << path << " ends in half a line";
        if (end == std::string::npos) break;
        lines.insert(bytes.substr(at, end + 1 - at));
        at = end + 1;
    }
    return lines;
}

std::map<std::uint32_t, std::int32_t> ListRecords(const std::filesystem::path& path) {
    std::map<std::uint32_t, std::int32_t> records;
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.size() % 8, 0u) << path;
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        std::uint32_t id = 0, minutes = 0;
        for (int i = 3; i >= 0; --i) {
            id = id << 8 | static_cast<unsigned char>(bytes[at + i]);
            minutes = minutes << 8 | static_cast<unsigned char>(bytes[at + 4 + i]);
        }
        EXPECT_TRUE(records.emplace(id, static_cast<std::int32_t>(minutes)).second) << path << " repeats id " << id;
    }
    return records;
}

std::string LineOf(std::uint32_t id) {
    return ServerLogLine("p" + std::to_string(id), std::to_string(id));
}

class Fleet : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        std::string why;
        address_ = FreshStore(GetParam(), dir_, why);
        QEV_NEED_STORE(address_, why);
        for (int s = 0; s < kServers; ++s) {
            std::filesystem::create_directories(Folder(s));
            WriteBytes(Log(s), "");
            WriteBytes(List(s), "");
        }
    }

    std::filesystem::path Folder(int s) const { return dir_ / ("server" + std::to_string(s)); }
    std::filesystem::path Log(int s) const { return Folder(s) / "qev_ban.log"; }
    std::filesystem::path List(int s) const { return Folder(s) / "qev_ban.dat"; }
    std::string Output(int s) const { return (Folder(s) / "qevban.out").string(); }
    std::vector<std::string> SyncArgs(int s) const {
        return {"sync", Log(s).string(), List(s).string(), "--store", *address_, "--server", "s" + std::to_string(s)};
    }

    // A new ban that server s's game server appends to both its files.
    void NewBan(int s) {
        const std::uint32_t id = next_++;
        Append(Log(s), LineOf(id));
        Append(List(s), ListRecord(id, kFarEnd + static_cast<std::int32_t>(id % 100)));
        banned_.push_back(id);
    }

    TempDir dir_;
    std::optional<std::string> address_;
    std::mt19937 random_{20240601};
    std::uint32_t next_ = 1000;
    std::vector<std::uint32_t> banned_;
};

TEST_P(Fleet, EveryServerEndsWithTheSameBansNoneLostNoUnbanBack) {
    std::set<std::uint32_t> unbanned;
    std::vector<std::uint32_t> synced;  // bans every server has pushed by now
    for (int round = 0; round < kRounds; ++round) {
        for (int s = 0; s < kServers; ++s) {
            for (int n = random_() % 4; n > 0; --n) NewBan(s);
            if (random_() % 3 == 0 && !synced.empty()) {
                const std::uint32_t id = synced[random_() % synced.size()];
                if (unbanned.insert(id).second)
                    Wait(Spawn({"unban", Log(s).string(), std::to_string(id), "--store", *address_, "--server",
                                "s" + std::to_string(s), "--reason", "appeal"},
                               Output(s)));
            }
        }
        const std::size_t bansBefore = banned_.size();
        std::vector<pid_t> syncs;
        for (int s = 0; s < kServers; ++s) syncs.push_back(Spawn(SyncArgs(s), Output(s)));
        for (int s = 0; s < kServers; ++s)
            if (random_() % 2) NewBan(s);  // while the syncs run
        for (int s = 0; s < kServers; ++s) ASSERT_EQ(Wait(syncs[s]), 0) << ReadBytes(Output(s));
        synced.insert(synced.end(), banned_.begin(), banned_.begin() + static_cast<long>(bansBefore));
    }
    // Two quiet rounds: every ban reaches the store, then every server.
    for (int pass = 0; pass < 2; ++pass)
        for (int s = 0; s < kServers; ++s) ASSERT_EQ(Wait(Spawn(SyncArgs(s), Output(s))), 0) << ReadBytes(Output(s));

    std::set<std::string> lines;
    std::map<std::uint32_t, std::int32_t> records;
    for (std::uint32_t id : banned_)
        if (!unbanned.contains(id)) {
            lines.insert(LineOf(id));
            records.emplace(id, kFarEnd + static_cast<std::int32_t>(id % 100));
        }
    ASSERT_FALSE(unbanned.empty());
    for (int s = 0; s < kServers; ++s) {
        EXPECT_EQ(LogLines(Log(s)), lines) << "server " << s;
        EXPECT_EQ(ListRecords(List(s)), records) << "server " << s;
    }
    // A last sync finds nothing to do and changes no byte.
    const std::string before = ReadBytes(Log(0)) + ReadBytes(List(0));
    std::filesystem::remove(Output(0));
    ASSERT_EQ(Wait(Spawn(SyncArgs(0), Output(0))), 0);
    EXPECT_EQ(ReadBytes(Output(0)), Log(0).string() + ": nothing to do\n" + List(0).string() + ": nothing to do\n");
    EXPECT_EQ(ReadBytes(Log(0)) + ReadBytes(List(0)), before);
}

// The lines of the store's ban line events.
std::set<std::string> StoredLines(const std::string& address) {
    std::set<std::string> lines;
    const auto store = store::OpenStore(address);
    const store::EventKind kinds[] = {store::EventKind::BanLine};
    store->ReadAfter(0, kinds, [&](const store::Event& event) { lines.insert(event.line); });
    return lines;
}

TEST_P(Fleet, ASyncKilledAnywhereLosesNoRowAndLeavesNoHalfPush) {
    std::set<std::string> pending;  // lines of server 0 the store may lack
    for (int round = 0; round < kKills; ++round) {
        for (int n = 1 + random_() % 5; n > 0; --n) {
            NewBan(0);
            pending.insert(LineOf(banned_.back()));
        }
        const std::set<std::string> before0 = LogLines(Log(0)), before1 = LogLines(Log(1));
        const pid_t pusher = Spawn(SyncArgs(0), Output(0));
        const pid_t puller = Spawn(SyncArgs(1), Output(1));
        std::this_thread::sleep_for(std::chrono::microseconds(random_() % 40000));
        kill(pusher, SIGKILL);
        kill(puller, SIGKILL);
        Wait(pusher);
        Wait(puller);
        const std::set<std::string> after0 = LogLines(Log(0)), after1 = LogLines(Log(1));
        EXPECT_TRUE(std::includes(after0.begin(), after0.end(), before0.begin(), before0.end())) << "kill " << round;
        EXPECT_TRUE(std::includes(after1.begin(), after1.end(), before1.begin(), before1.end())) << "kill " << round;
        const std::set<std::string> stored = StoredLines(*address_);
        std::set<std::string> missing;
        for (const std::string& line : after0)
            if (!stored.contains(line)) missing.insert(line);
        EXPECT_TRUE(missing.empty() || missing == pending) << "kill " << round << ": half a push";
        if (missing.empty()) pending.clear();
    }
    for (int s : {0, 1}) ASSERT_EQ(Wait(Spawn(SyncArgs(s), Output(s))), 0) << ReadBytes(Output(s));
    EXPECT_EQ(LogLines(Log(1)), LogLines(Log(0)));
    EXPECT_EQ(ListRecords(List(1)), ListRecords(List(0)));
}

// A first sync of many rows pushes them in units of their own, each with
// the cursor's mark: killed after one, the next sync goes on from the mark,
// and the store holds each line once.
TEST_P(Fleet, AFirstSyncKilledBetweenItsUnitsGoesOnFromThere) {
    constexpr int kLines = 200000;  // ten units: the kill comes long before the last
    std::string lines;
    for (int i = 0; i < kLines; ++i) lines += LineOf(100000 + static_cast<std::uint32_t>(i));
    WriteBytes(Log(0), lines);
    const pid_t first = Spawn(SyncArgs(0), Output(0));
    std::int64_t marked = 0;
    for (int look = 0; look < 20000 && marked == 0; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        try {
            marked = store::OpenStore(*address_)->ReadCursor("s0", store::FileKind::Log).markRows;
        } catch (const store::StoreError&) {  // not made yet
        }
        if (marked < 0) marked = 0;
    }
    kill(first, SIGKILL);
    Wait(first);
    const std::int64_t resumed = store::OpenStore(*address_)->ReadCursor("s0", store::FileKind::Log).markRows;
    ASSERT_GT(resumed, 0) << "no unit was committed before the kill";
    ASSERT_LT(resumed, kLines) << "the whole sync was done before the kill";
    std::filesystem::remove(Output(0));
    ASSERT_EQ(Wait(Spawn(SyncArgs(0), Output(0))), 0) << ReadBytes(Output(0));
    EXPECT_NE(ReadBytes(Output(0)).find("pushed " + std::to_string(kLines - resumed) + ","), std::string::npos)
        << resumed << ": " << ReadBytes(Output(0));
    std::size_t events = 0;
    const store::EventKind kinds[] = {store::EventKind::BanLine};
    store::OpenStore(*address_)->ReadAfter(0, kinds, [&](const store::Event&) { ++events; });
    EXPECT_EQ(events, static_cast<std::size_t>(kLines));
    EXPECT_EQ(ReadBytes(Log(0)), lines);
    ASSERT_EQ(Wait(Spawn(SyncArgs(1), Output(1))), 0);
    EXPECT_EQ(LogLines(Log(1)).size(), static_cast<std::size_t>(kLines));
}

// What a fleet meets besides: an old ban of a server that was offline,
// pushed after an unban, is lifted everywhere; a line's date is read in
// the zone of the server that wrote it; a ban and an unban made while the
// store is down wait and go once; a server whose file was emptied gets the
// fleet's bans again; history takes a Steam id.
TEST_P(Fleet, OrdersByWhenBansHappenedAndLosesNoneWhileTheStoreIsDown) {
    // The store is reached through a name of this test's own (a link to the
    // server's socket for MariaDB), so that it can go down and come back.
    const std::filesystem::path reach = dir_ / "reach";
    std::string address = *address_;
    if (GetParam() == StoreKind::Sqlite) {
        std::filesystem::create_directories(reach);
        address = "sqlite:" + (reach / "store.db").string();
    } else {
        const std::size_t socket = address.find("socket=") + 7, end = address.find('&', socket);
        std::filesystem::create_symlink(address.substr(socket, end - socket), reach);
        address = address.substr(0, socket) + reach.string() + address.substr(end);
    }
    const auto run = [&](int s, std::vector<std::string> args, const char* tz = nullptr) {
        args.insert(args.end(), {"--store", address, "--server", "s" + std::to_string(s)});
        return Wait(Spawn(args, Output(s), tz));
    };
    const auto sync = [&](int s, const char* tz = nullptr) { return run(s, {"sync", Log(s).string()}, tz); };
    const std::string unbannedAt = "1640995200";  // 2022-01-01 00:00:00 UTC
    Append(Log(0), LineOf(8001));
    for (int s : {0, 1, 2}) ASSERT_EQ(sync(s), 0) << ReadBytes(Output(s));
    // Server 2 was offline: its ban of 8001 is from 2021, pushed after the unban.
    Append(Log(2), LogLine({"old", "8001", "04 Mar 2021 10:00:00", "5", "10.0.0.2", "r", "x"}));
    ASSERT_EQ(run(1, {"unban", Log(1).string(), "8001", "--now", unbannedAt}), 0) << ReadBytes(Output(1));
    // One date cell, 03:00 on 1 Jan 2022: 02:00 UTC in Berlin, 08:00 in New York.
    const auto line = [](const char* name) {
        return LogLine({name, "8002", "01 Jan 2022 03:00:00", "99999999", "10.0.0.3", "r", "x"});
    };
    ASSERT_EQ(run(1, {"unban", Log(1).string(), "8002", "--now", "1641009600"}), 0);  // 04:00 UTC
    Append(Log(3), line("berlin"));
    Append(Log(4), line("newyork"));
    ASSERT_EQ(sync(3, kBerlinZone), 0) << ReadBytes(Output(3));
    ASSERT_EQ(sync(4, kNewYorkZone), 0) << ReadBytes(Output(4));

    // The store goes down: a ban and an unban wait, a sync fails.
    std::filesystem::rename(reach, dir_ / "reach.away");
    ASSERT_EQ(run(0, {"ban", Log(0).string(), "76561198000000123", "--for", "1w"}), 0) << ReadBytes(Output(0));
    ASSERT_EQ(run(0, {"unban", Log(0).string(), "8004"}), 0) << ReadBytes(Output(0));
    EXPECT_NE(ReadBytes(Output(0)).find("the ban waits in "), std::string::npos) << ReadBytes(Output(0));
    EXPECT_EQ(sync(0), 2);
    std::filesystem::rename(dir_ / "reach.away", reach);

    WriteBytes(Log(1), "");  // reinstalled
    for (int pass = 0; pass < 2; ++pass)
        for (int s = 0; s < kServers; ++s)
            ASSERT_EQ(sync(s, s == 3 ? kBerlinZone : s == 4 ? kNewYorkZone : nullptr), 0) << ReadBytes(Output(s));
    std::set<std::string> expected = {line("newyork")};
    for (const std::string& banned : LogLines(Log(0)))
        if (banned.find("_!za76561198000000123_!zb") != std::string::npos) expected.insert(banned);
    ASSERT_EQ(expected.size(), 2u) << ReadBytes(Log(0));
    for (int s = 0; s < kServers; ++s) EXPECT_EQ(LogLines(Log(s)), expected) << "server " << s;
    EXPECT_NE(ReadBytes(Output(1)).find("no longer holds what it synced"), std::string::npos);
    // 76561198000000123 is account id 39734395 (modulo 2^32), as ban wrote it.
    const std::string shown = (dir_ / "history.out").string();
    EXPECT_EQ(Wait(Spawn({"history", "76561198000000123", "--store", address}, shown)), 0) << ReadBytes(shown);
    EXPECT_NE(ReadBytes(shown).find("\ts0\t"), std::string::npos) << ReadBytes(shown);
    std::size_t sends = 0;
    for (int s = 0; s < kServers; ++s) sends += ReadBytes(Output(s)).find("store: sent 2 events") != std::string::npos;
    EXPECT_EQ(sends, 1u);
}

// True when text holds a control code a terminal acts on: C0 but LF and tab, DEL,
// or C1 as UTF-8 (U+0080 to U+009F) or as a raw byte.
bool HoldsRawControl(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) return true;
        if (c >= 0x80 && c <= 0x9F && (i == 0 || static_cast<unsigned char>(text[i - 1]) < 0xC0)) return true;
    }
    return false;
}

struct RogueRow {
    const char* name;
    std::string values;  // kind, ban_id, ends, line, line_key
    bool storeTakesIt;
    std::int64_t seq = 0;  // 0: one of its own below the real events'
};

// Rows a rogue member writes straight into the store: those the store's
// own checks let in (a control code in a cell, a length or date no purge
// reads, an id that is not the line's, an unknown kind, a repeat, C1
// controls in a reason) never stop another server's sync, are warned of
// once, never reach its files and never its terminal raw; those the store
// refuses (a 10 MB line, an id out of range, one of the last numbers, a
// purge on a ban's key) are not written at all. Every real ban still
// travels, a 10 KB line too.
TEST_P(Fleet, RogueRowsStopNoServerAndKeepNoBanOut) {
    const bool sqlite = GetParam() == StoreKind::Sqlite;
    const std::string date = "05 Mar 2021 14:30:00";
    const auto line = [&](const std::string& cell, const std::string& length, const std::string& when) {
        return SqlBytes(LogLine({cell, "7002", when, length, "1.2.3.4", "r", "x"}));
    };
    Append(Log(0), LineOf(7001));
    Append(List(0), ListRecord(7001, kFarEnd));
    ASSERT_EQ(Wait(Spawn(SyncArgs(0), Output(0))), 0) << ReadBytes(Output(0));
    const std::vector<RogueRow> rogues = {
        {"CR in a cell", "1, 7002, NULL, " + line("a\rb", "5", date) + ", 0", true},
        {"NUL in a cell", "1, 7002, NULL, " + line(std::string("a\0b", 3), "5", date) + ", 0", true},
        {"ESC in a cell", "1, 7002, NULL, " + line("\x1b[2J", "5", date) + ", 0", true},
        {"length forever", "1, 7002, NULL, " + line("a", "forever", date) + ", 0", true},
        {"length too large", "1, 7002, NULL, " + line("a", "99999999999999", date) + ", 0", true},
        {"not a date", "1, 7002, NULL, " + line("a", "5", "not a date") + ", 0", true},
        {"an id not the line's", "1, 7003, NULL, " + SqlBytes(LineOf(7004)) + ", 0", true},
        {"an unknown kind", "9, 7001, NULL, NULL, NULL", true},
        {"a repeat", "1, 7001, NULL, " + SqlBytes(LineOf(7001)) + ", 5", true},
        {"a 10 MB line",
         "1, 7005, NULL, " + std::string(sqlite ? "zeroblob(10485760)" : "REPEAT('r', 10485760)") + ", 0", false},
        {"an id out of range", "3, 4294967296, NULL, NULL, NULL", false},
        {"id 0 with a line", "3, 0, NULL, X'41', 0", false},
        {"one of the last numbers", "3, 7001, NULL, NULL, NULL", false, 9223372036854775807},
        {"a purge on a ban's key", "4, 7006, " + std::to_string(kFarEnd) + ", NULL, NULL", false},
    };
    const std::size_t skippedByTheLogSync = 7;  // the first seven
    for (std::size_t i = 0; i < rogues.size(); ++i) {
        SCOPED_TRACE(rogues[i].name);
        const std::int64_t seq = rogues[i].seq ? rogues[i].seq : static_cast<std::int64_t>(100 + i);
        const std::string sql =
            "INSERT INTO qev_events (seq, kind, ban_id, ends, line, line_key, server, admin, reason, at) VALUES (" +
            std::to_string(seq) + ", " + rogues[i].values + ", 'evil', '', '', 0)";
        EXPECT_EQ(TryStoreSql(GetParam(), dir_, *address_, sql), rogues[i].storeTakesIt);
    }
    // A real ban, and an unban whose admin and reason hold C1 controls
    // (OSC, CSI), shown escaped.
    ASSERT_TRUE(
        RunStoreSql(GetParam(), dir_, *address_,
                    "INSERT INTO qev_events (seq, kind, ban_id, ends, line, line_key, server, admin, reason, at)"
                    " VALUES (200, 1, 7007, NULL, " +
                        SqlBytes(LineOf(7007)) +
                        ", 0, 'evil', '', '', 0), (201, 3, 7009, NULL, NULL, NULL, 'evil', X'C29D', X'C29B324A', 0)"));

    const std::string tenKb = LogLine({"long", "7010", date, "5", "1.2.3.4", std::string(10000, 'r'), "x"});
    Append(Log(1), LineOf(7008) + tenKb);
    Append(List(1), ListRecord(7006, kFarEnd));
    ASSERT_EQ(Wait(Spawn(SyncArgs(1), Output(1))), 0) << ReadBytes(Output(1));
    const std::string warned = ReadBytes(Output(1));
    std::size_t warnings = 0;
    for (std::size_t at = 0; (at = warned.find("from server 'evil') is skipped", at)) != std::string::npos; ++at)
        ++warnings;
    EXPECT_EQ(warnings, skippedByTheLogSync) << warned;
    EXPECT_FALSE(HoldsRawControl(warned)) << warned;
    for (int s : {1, 0, 1}) ASSERT_EQ(Wait(Spawn(SyncArgs(s), Output(s))), 0) << ReadBytes(Output(s));
    for (int s : {0, 1}) {
        EXPECT_EQ(LogLines(Log(s)), (std::set<std::string>{LineOf(7001), LineOf(7007), LineOf(7008), tenKb})) << s;
        EXPECT_EQ(ListRecords(List(s)), (std::map<std::uint32_t, std::int32_t>{{7001, kFarEnd}, {7006, kFarEnd}})) << s;
    }
    // Met once: the next sync of server 1 warns of none.
    EXPECT_EQ(ReadBytes(Output(1)).find("is skipped", warned.size()), std::string::npos) << ReadBytes(Output(1));

    const std::string shown = (dir_ / "history.out").string();
    for (const char* format : {"", "--json-lines"}) {
        std::filesystem::remove(shown);
        std::vector<std::string> args = {"history", "7009", "--store", *address_};
        if (*format) args.push_back(format);
        EXPECT_EQ(Wait(Spawn(args, shown)), 0) << ReadBytes(shown);
        EXPECT_FALSE(HoldsRawControl(ReadBytes(shown))) << ReadBytes(shown);
        EXPECT_NE(ReadBytes(shown).find("9b2J"), std::string::npos) << ReadBytes(shown);
    }
}

// An account that may only SELECT (a report, a panel, a replica's reader)
// runs history and sync --pull-only, which create, alter and write
// nothing; a sync that pushes is refused by the server, and says so.
TEST(ReadOnlyAccount, RunsHistoryAndPullOnlySyncs) {
    TempDir dir;
    std::string why;
    const auto address = FreshStore(StoreKind::Mariadb, dir, why);
    QEV_NEED_STORE(address, why);
    const std::filesystem::path writer = dir / "writer.log", reader = dir / "reader.log", out = dir / "out";
    WriteBytes(writer, LineOf(9001));
    ASSERT_EQ(Wait(Spawn({"sync", writer.string(), "--store", *address, "--server", "w"}, out.string())), 0)
        << ReadBytes(out);
    ASSERT_EQ(Wait(Spawn({"unban", writer.string(), "9002", "--store", *address, "--server", "w"}, out.string())), 0);

    const std::size_t slash = address->find('/', address->find("://") + 3), query = address->find('?');
    const std::string database = address->substr(slash + 1, query - slash - 1);
    const std::string account = "ro_" + database.substr(4, 20), password = "p" + std::to_string(std::random_device()());
    ASSERT_TRUE(RunMariadbSql(database, "CREATE USER '" + account + "'@'localhost' IDENTIFIED BY '" + password +
                                            "'; GRANT SELECT ON " + database + ".* TO '" + account + "'@'localhost'"));
    const std::filesystem::path options = dir / "reader.cnf";
    WriteBytes(options, "[client]\npassword=" + password + "\n");
    std::filesystem::permissions(options, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string socket = address->substr(address->find("socket="), address->find('&') - address->find("socket="));
    const std::string readOnly =
        "mysql://" + account + "@localhost/" + database + "?" + socket + "&option-file=" + options.string();

    std::filesystem::remove(out);
    EXPECT_EQ(Wait(Spawn({"history", "9001", "--store", readOnly}, out.string())), 0) << ReadBytes(out);
    EXPECT_NE(ReadBytes(out).find("\tw\t"), std::string::npos) << ReadBytes(out);
    WriteBytes(reader, LineOf(9002));
    std::filesystem::remove(out);
    EXPECT_EQ(Wait(Spawn({"sync", reader.string(), "--store", readOnly, "--pull-only"}, out.string())), 0)
        << ReadBytes(out);
    EXPECT_EQ(LogLines(reader), (std::set<std::string>{LineOf(9001)}));  // 9002 lifted by the unban
    std::filesystem::remove(out);
    EXPECT_EQ(Wait(Spawn({"sync", reader.string(), "--store", readOnly, "--server", "r"}, out.string())), 2)
        << ReadBytes(out);
    EXPECT_NE(ReadBytes(out).find("command denied"), std::string::npos) << ReadBytes(out);
    RunMariadbSql("", "DROP USER '" + account + "'@'localhost'");
}

// A lock wait that runs out names the session that holds the store, where
// the server shows it, and changes nothing.
TEST(StoreLockWait, NamesWhoHoldsTheStore) {
    TempDir dir;
    std::string why;
    const auto address = FreshStore(StoreKind::Mariadb, dir, why);
    QEV_NEED_STORE(address, why);
    const auto holder = store::OpenStore(*address);
    holder->Begin();  // and keeps the write lock
    const std::filesystem::path log = dir / "qev_ban.log", out = dir / "out";
    WriteBytes(log, "");
    EXPECT_EQ(Wait(Spawn({"ban", log.string(), "7", "--for", "1d", "--store", *address, "--server", "s",
                          "--store-timeout", "4"},
                         out.string())),
              2);
    const std::string said = ReadBytes(out);
    EXPECT_NE(said.find("the store's write lock was not got within 2 s; the oldest other transaction is connection "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(" of qev@localhost, begun "), std::string::npos) << said;
    EXPECT_NE(said.find("; nothing was changed"), std::string::npos) << said;
    EXPECT_EQ(ReadBytes(log), "");
    holder->Rollback();
}

INSTANTIATE_TEST_SUITE_P(Stores, Fleet, testing::Values(StoreKind::Sqlite, StoreKind::Mariadb), StoreKindName);

}  // namespace
}  // namespace qev::test
