// qevban sync on SQLite and on MariaDB (a private server this bench starts
// with tests/store/mariadb-server): the first sync of a ban log and of a
// ban list of ROWS rows into an empty store, beside qevban rewrite of the
// same log; then the sync of 100 new lines by a server whose file and the
// store hold 10k, 100k and ROWS events, and how that cost grows; and the
// sync that pulls 100 new records into a list of ROWS records, and how long
// a ban --store and another server's sync wait while a first sync runs. Each
// figure is the wall time of a fresh qevban process, as cron runs it.
//
//   bench_sync [ROWS]     default 1000000
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    if (haveMariadb) std::system((std::string(QEV_MARIADB_SCRIPT) + " stop " + Quote(dir / "mariadb")).c_str());
    return 0;
}
