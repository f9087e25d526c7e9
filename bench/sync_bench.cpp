// qevban sync on SQLite and on MariaDB (a private server this bench starts
// with tests/store/mariadb-server): the first sync of a ban log and of a
// ban list of ROWS rows into an empty store, beside qevban rewrite of the
// same log; then the sync of 100 new lines by a server whose file and the
// store hold 10k, 100k and ROWS events, and how that cost grows; and the
// sync that pulls 100 new records into a list of ROWS records, and how long
// a ban --store and another server's sync wait while a first sync runs. Each
// figure is the wall time of a fresh qevban process, as cron runs it.
//
// Last, a fleet of 50 servers syncing against MariaDB for FLEET_SECONDS.
//
//   bench_sync [ROWS [FLEET_SECONDS]]     defaults 1000000 and 120
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr qev::BanTime kNow = 1614954600;
constexpr int kNewLines = 100;
constexpr int kIncrementalRuns = 3;

double Run(const std::string& arguments) {
    const std::string command = std::string(QEVBAN_EXECUTABLE) + " " + arguments + " > /dev/null 2>&1";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Quote(const fs::path& path) {
    return "'" + path.string() + "'";
}

// A fresh store's address; empty when the kind cannot be had.
std::string FreshStore(bool mariadb, const fs::path& dir, const std::string& name) {
    if (!mariadb) return "sqlite:" + (dir / (name + ".db")).string();
    const fs::path server = dir / "mariadb";
    const std::string create = "mariadb --defaults-file=" + Quote(server / "client.cnf") + " -e 'CREATE DATABASE " +
                               name + "' > /dev/null 2>&1";
    if (std::system(create.c_str()) != 0) return "";
    return "mysql://qev@localhost/" + name + "?socket=" + (server / "mysqld.sock").string() +
           "&option-file=" + (server / "client.cnf").string();
}

void FirstSyncs(bool mariadb, const fs::path& dir, int rows, double rewrite) {
    const std::string store = FreshStore(mariadb, dir, "first");
    if (store.empty()) return;
    fs::copy_file(dir / "big.log", dir / "first.log", fs::copy_options::overwrite_existing);
    fs::copy_file(dir / "big.dat", dir / "first.dat", fs::copy_options::overwrite_existing);
    // A first sync of a million rows may take longer than the store's default deadline.
    const std::string options = " --store '" + store + "' --server first --store-timeout 3600";
    const double log = Run("sync " + Quote(dir / "first.log") + options);
    const double list = Run("sync " + Quote(dir / "first.dat") + options);
    std::printf("%-8s first sync, log of %d lines:    %7.3f s  (%.1fx qevban rewrite %.3f s; goal %s)\n",
                mariadb ? "MariaDB" : "SQLite", rows, log, log / rewrite, rewrite, mariadb ? "8x" : "5x");
    std::printf("%-8s first sync, list of %d records: %7.3f s\n", mariadb ? "MariaDB" : "SQLite", rows, list);
}

// A server whose log and the store hold events; the sync of 100 new lines.
double IncrementalSync(bool mariadb, const fs::path& dir, int events) {
    const std::string name = "inc" + std::to_string(events);
    const std::string store = FreshStore(mariadb, dir, name);
    if (store.empty()) return 0;
    const fs::path log = dir / (name + ".log");
    bench::MakeBanLog(log, events, kNow);
    const std::string sync = "sync " + Quote(log) + " --store '" + store + "' --server game1";
    Run(sync);
    double best = 1e9;
    for (int run = 0; run < kIncrementalRuns; ++run) {
        std::string lines;
        for (int i = 0; i < kNewLines; ++i)
            lines += qev::test::ServerLogLine("new" + std::to_string(run) + "_" + std::to_string(i),
                                              std::to_string(2000000000 + run * kNewLines + i));
        std::FILE* out = std::fopen(log.c_str(), "ab");
        std::fwrite(lines.data(), 1, lines.size(), out);
        std::fclose(out);
        best = std::min(best, Run(sync));
    }
    return best;
}

// While a first sync of the big log runs (after its first second), how long
// another server's ban --store and its sync of 100 new lines take.
void WaitsDuringAFirstSync(bool mariadb, const fs::path& dir) {
    const std::string store = FreshStore(mariadb, dir, "busy");
    if (store.empty()) return;
    fs::copy_file(dir / "big.log", dir / "busy.log", fs::copy_options::overwrite_existing);
    const std::string options = " --store '" + store + "' --store-timeout 3600 --server ";
    qev::test::WriteBytes(dir / "other.log", "");
    Run("sync " + Quote(dir / "other.log") + options + "other");
    const std::string big = std::string(QEVBAN_EXECUTABLE) + " sync " + Quote(dir / "busy.log") + options +
                            "busy > /dev/null 2>&1 & echo $!";
    std::FILE* started = ::popen(big.c_str(), "r");
    long pid = 0;
    if (started == nullptr || std::fscanf(started, "%ld", &pid) != 1) return;
    ::pclose(started);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double ban = Run("ban " + Quote(dir / "other.log") + " 4000000001 --for 1d" + options + "other");
    std::string lines;
    for (int i = 0; i < kNewLines; ++i) lines += qev::test::ServerLogLine("o" + std::to_string(i), std::to_string(i));
    std::FILE* out = std::fopen((dir / "other.log").c_str(), "ab");
    std::fwrite(lines.data(), 1, lines.size(), out);
    std::fclose(out);
    const double sync = Run("sync " + Quote(dir / "other.log") + options + "other");
    std::system(("while kill -0 " + std::to_string(pid) + " 2> /dev/null; do sleep 0.1; done").c_str());
    std::printf("%-8s during a first sync of the big log: ban --store %.3f s, a 100-line sync %.3f s (goal 2 s)\n",
                mariadb ? "MariaDB" : "SQLite", ban, sync);
}

// A started qevban: its pid, what it is, and when it began.
struct Started {
    pid_t pid = 0;
    bool sync = false;
    Clock::time_point began;
};

pid_t Start(const std::vector<std::string>& args, const fs::path& output) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        std::vector<char*> argv;
        std::string program = QEVBAN_EXECUTABLE;
        argv.push_back(program.data());
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

std::set<std::string> LinesOf(const fs::path& path) {
    std::set<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

// A fleet of 50 servers on MariaDB for two minutes: each appends a line or
// two and syncs every 5 s (its first sync at a random moment), and every 10 s
// one ban --store and one unban --store; then two quiet rounds. Prints
// whether every file ended the same, the lock waits that ran out, the
// failures, and the 99th percentile of a sync's time.
void SimulatedFleet(const fs::path& dir, int seconds) {
    constexpr int kServers = 50;
    const std::string store = FreshStore(true, dir, "fleet");
    if (store.empty()) return;
    std::mt19937 random(5);
    const auto log = [&](int s) { return dir / ("fleet" + std::to_string(s)) / "qev_ban.log"; };
    const auto output = [&](int s) { return dir / ("fleet" + std::to_string(s)) / "out"; };
    for (int s = 0; s < kServers; ++s) {
        fs::create_directories(log(s).parent_path());
        qev::test::WriteBytes(log(s), "");
    }
    const auto args = [&](int s, std::vector<std::string> more) {
        more.insert(more.end(), {"--store", store, "--server", "f" + std::to_string(s)});
        return more;
    };
    std::vector<Clock::time_point> next(kServers);
    const auto begin = Clock::now();
    for (auto& at : next) at = begin + std::chrono::milliseconds(random() % 5000);
    std::vector<Started> running(kServers);
    std::vector<double> syncTimes;
    int failures = 0, id = 3000000;
    std::vector<int> banned;
    auto lastAdmin = begin;
    const auto reap = [&](bool wait) {
        for (Started& started : running) {
            if (started.pid == 0) continue;
            int status = 0;
            if (::waitpid(started.pid, &status, wait ? 0 : WNOHANG) != started.pid) continue;
            if (started.sync) syncTimes.push_back(std::chrono::duration<double>(Clock::now() - started.began).count());
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
            started.pid = 0;
        }
    };
    while (Clock::now() - begin < std::chrono::seconds(seconds)) {
        reap(false);
        const auto now = Clock::now();
        for (int s = 0; s < kServers; ++s) {
            if (running[s].pid != 0 || now < next[s]) continue;
            std::string lines;
            for (int n = 1 + static_cast<int>(random() % 2); n > 0; --n)
                lines += qev::test::ServerLogLine("p" + std::to_string(id), std::to_string(id)), banned.push_back(id++);
            std::FILE* out = std::fopen(log(s).c_str(), "ab");
            std::fwrite(lines.data(), 1, lines.size(), out);
            std::fclose(out);
            running[s] = {Start(args(s, {"sync", log(s).string()}), output(s)), true, now};
            next[s] = now + std::chrono::seconds(5);
        }
        if (now - lastAdmin >= std::chrono::seconds(10)) {
            lastAdmin = now;
            const int s = static_cast<int>(random() % kServers);
            reap(true);  // the admin's commands run on a server whose sync is done
            const std::string victim = std::to_string(banned[random() % banned.size()]);
            for (const auto& command :
                 {std::vector<std::string>{"ban", log(s).string(), std::to_string(id++), "--for", "1w"},
                  std::vector<std::string>{"unban", log(s).string(), victim}}) {
                int status = 0;
                ::waitpid(Start(args(s, command), output(s)), &status, 0);
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    reap(true);
    for (int round = 0; round < 2; ++round)
        for (int s = 0; s < kServers; ++s) {
            int status = 0;
            ::waitpid(Start(args(s, {"sync", log(s).string()}), output(s)), &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
        }
    bool same = true;
    int lockWaits = 0;
    const std::set<std::string> first = LinesOf(log(0));
    for (int s = 0; s < kServers; ++s) {
        same = same && LinesOf(log(s)) == first;
        std::ifstream in(output(s));
        for (std::string line; std::getline(in, line);)
            lockWaits += line.find("write lock was not got") != std::string::npos ||
                         line.find("Lock wait timeout") != std::string::npos;
    }
    std::sort(syncTimes.begin(), syncTimes.end());
    const double p99 = syncTimes.empty() ? 0 : syncTimes[syncTimes.size() * 99 / 100];
    std::printf(
        "MariaDB  fleet of %d servers for %d s: %zu syncs, files %s (%zu lines), %d lock waits ran out, "
        "%d failures, a sync's 99th percentile %.3f s (goal 1 s)\n",
        kServers, seconds, syncTimes.size(), same ? "all the same" : "NOT the same", first.size(), lockWaits, failures,
        p99);
}

// A server whose ban list and the store hold rows records; the sync that
// pulls 100 new records another server pushed.
double ListPull(bool mariadb, const fs::path& dir, int rows) {
    const std::string store = FreshStore(mariadb, dir, "listpull");
    if (store.empty()) return 0;
    fs::copy_file(dir / "big.dat", dir / "pulling.dat", fs::copy_options::overwrite_existing);
    const std::string options = " --store '" + store + "' --store-timeout 3600 --server ";
    Run("sync " + Quote(dir / "pulling.dat") + options + "puller");
    double best = 1e9;
    for (int run = 0; run < kIncrementalRuns; ++run) {
        std::string records;
        for (int i = 0; i < kNewLines; ++i)
            records += qev::test::ListRecord(static_cast<std::uint32_t>(3000000000u + run * kNewLines + i), 40000000);
        const fs::path pusher = dir / ("pusher" + std::to_string(run) + ".dat");
        qev::test::WriteBytes(pusher, records);
        Run("sync " + Quote(pusher) + options + "pusher" + std::to_string(run));
        best = std::min(best, Run("sync " + Quote(dir / "pulling.dat") + options + "puller"));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int fleetSeconds = argc > 2 ? std::atoi(argv[2]) : 120;
    const qev::test::TempDir dir;
    bench::MakeBanLog(dir / "big.log", rows, kNow);
    bench::MakeBanList(dir / "big.dat", rows);
    const double rewrite = Run("rewrite " + Quote(dir / "big.log") + " " + Quote(dir / "rewritten.log"));
    const std::string start = std::string(QEV_MARIADB_SCRIPT) + " start " + Quote(dir / "mariadb") + " > /dev/null";
    const bool haveMariadb = std::system(start.c_str()) == 0 && fs::exists(dir / "mariadb" / "client.cnf");
    if (!haveMariadb) std::printf("MariaDB: no server (install mariadb-server); its figures are left out\n");
    for (bool mariadb : {false, true}) {
        if (mariadb && !haveMariadb) continue;
        FirstSyncs(mariadb, dir.Path(), rows, rewrite);
        WaitsDuringAFirstSync(mariadb, dir.Path());
        std::printf("%-8s sync pulling %d new records into a list of %d: %6.3f s (goal 0.2 s)\n",
                    mariadb ? "MariaDB" : "SQLite", kNewLines, rows, ListPull(mariadb, dir.Path(), rows));
        std::vector<int> sizes = {10000, 100000};
        if (rows > 100000) sizes.push_back(rows);
        double first = 0;
        for (int events : sizes) {
            const double seconds = IncrementalSync(mariadb, dir.Path(), events);
            if (first == 0) first = seconds;
            std::printf(
                "%-8s sync of %d new lines, file and store of %7d events: %6.3f s (%.2fx the 10k figure; "
                "goal < 0.2 s)\n",
                mariadb ? "MariaDB" : "SQLite", kNewLines, events, seconds, seconds / first);
        }
    }
    if (haveMariadb) {
        SimulatedFleet(dir.Path(), fleetSeconds);
        std::system((std::string(QEV_MARIADB_SCRIPT) + " stop " + Quote(dir / "mariadb")).c_str());
    }
    return 0;
}
