// qevban purge on a generated ban log against the core's load + purge + save
// of the same file, which is all the command should cost (target: at most
// 10% more); then qevban purge of a ban list whose ends span 25 years beside
// cp of the same file, with TZ unset and set, and its stat calls (strace). Both are timed as fresh processes (as cron
// runs qevban) and inside this process; prints the median of each and the ratios.
//
//   bench_cli [LINES] [RUNS]     defaults: 1000000 lines, 5 runs
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ban_file.h"
#include "purge_old_entries.h"
#include "qevban.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr qev::BanTime kNow = 1614954600;  // 2021-03-05 14:30:00 UTC

// A log as a game server leaves it: ids repeat (older rows superseded), a
// third of the bans over, some of length 0, the rest running.
void WriteBanLog(const fs::path& path, long lines) {
    std::mt19937 random(12345);
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (long i = 0; i < lines; ++i) {
        const unsigned id = random() % static_cast<unsigned>(lines * 7 / 10 + 1);
        const char* date = random() % 3 == 0 ? "01 Feb 2021 10:00:00" : "05 Mar 2021 12:00:00";
        const unsigned length = random() % 10 == 0 ? 0 : 60 * (1 + random() % 72);
        line = "_!ya_!zaplayer" + std::to_string(i) + "_!zb_!za" + std::to_string(id) + "_!zb_!za" + date + "_!zb_!za" +
               std::to_string(length) + "_!zb_!za10.0." + std::to_string(id % 256) + "." + std::to_string(i % 256) +
               "_!zb_!zawallhack_!zb_!zaadmin_!zb_!yb\r\n";
        out << line;
    }
}

double Seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The core's part alone, so that it too can run as a fresh process.
int CorePurge(const fs::path& input, const fs::path& output, int* removed = nullptr) {
    qev::BanTable table;
    if (auto error = qev::LoadBanFile(input, table)) {
        std::fprintf(stderr, "%s\n", error->Message().c_str());
        return 2;
    }
    const int count = qev::PurgeOldEntries(table, kNow);
    if (removed != nullptr) *removed = count;
    if (auto error = qev::SaveBanFile(table, output)) {
        std::fprintf(stderr, "%s\n", error->Message().c_str());
        return 2;
    }
    return 0;
}

void RunCommand(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

// A ban list of `records` records whose ends spread over 25 years from 2010.
void WriteSpreadBanList(const fs::path& path, long records) {
    std::mt19937 random(3);
    std::string bytes;
    for (long i = 0; i < records; ++i) {
        const std::uint32_t id = random() % 700000;
        const std::uint32_t minutes = 21038400 + random() % (25 * 525960);
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>(id >> (8 * b));
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>(minutes >> (8 * b));
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The stat calls of one run of command, counted by strace when it is there.
std::string StatCalls(const std::string& command, const fs::path& dir) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) return "(no strace)";
    const fs::path report = dir / "strace.txt";
    RunCommand("strace -f -c -e trace=stat,lstat,fstat,newfstatat,statx -o " + Quote(report.string()) + " " + command);
    long calls = 0;
    std::istringstream lines(ReadAll(report));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        double percent, seconds;
        long usecs, count;
        if (words >> percent >> seconds >> usecs >> count) calls += count;
    }
    return std::to_string(calls);
}

// qevban purge of a ban list with ends over 25 years, as a fresh process,
// beside cp of the same file; TZ unset and set.
void SpreadListFigures(const fs::path& dir, long records, int runs) {
    const fs::path list = dir / "spread.dat";
    WriteSpreadBanList(list, records);
    const std::string cp = "cp " + Quote(list.string()) + " " + Quote((dir / "copy.dat").string());
    const std::string purge = Quote(QEVBAN_EXECUTABLE) + " purge " + Quote(list.string()) + " --now 1765800000" +
                              " --output " + Quote((dir / "purged.dat").string()) + " >/dev/null";
    std::vector<double> cpTimes;
    for (int run = 0; run < runs; ++run) cpTimes.push_back(Seconds([&] { RunCommand(cp); }));
    const double cpTime = Median(cpTimes);
    std::printf("\nban list, %ld records, ends over 25 years   time       x cp    stat calls\n", records);
    std::printf("  cp                                  %8.3f s\n", cpTime);
    for (const char* tz : {"", "Europe/Berlin"}) {
        const std::string env = *tz ? std::string("env TZ=") + tz + " " : std::string("env -u TZ ");
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) times.push_back(Seconds([&] { RunCommand(env + purge); }));
        const double time = Median(times);
        const std::string label = std::string("qevban purge, TZ ") + (*tz ? tz : "unset");
        std::printf("  %-35s %8.3f s %8.1f   %s\n", label.c_str(), time, time / cpTime,
                    StatCalls(env + purge, dir).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--core-purge") return CorePurge(argv[2], argv[3]);
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    const fs::path dir = fs::temp_directory_path() / ("qev-cli-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    const fs::path input = dir / "qev_ban.log";
    WriteBanLog(input, lines);
    std::printf("ban log: %ld lines, %.1f MB\n", lines, static_cast<double>(fs::file_size(input)) / 1e6);

    // Fresh processes: each starts with an empty heap, as a cron job does.
    const std::string self = Quote(fs::absolute(argv[0]).string());
    const std::string coreProcess =
        self + " --core-purge " + Quote(input.string()) + " " + Quote((dir / "core-process.log").string());
    const std::string qevbanProcess = Quote(QEVBAN_EXECUTABLE) + " purge " + Quote(input.string()) + " --now " +
                                      std::to_string(kNow) + " --output " +
                                      Quote((dir / "qevban-process.log").string()) + " >/dev/null";
    // In this process, with the heap warm from the runs before.
    int removed = 0;
    const auto coreInProcess = [&] { CorePurge(input, dir / "core.log", &removed); };
    const std::vector<std::string> args{
        "purge", input.string(), "--now", std::to_string(kNow), "--output", (dir / "qevban.log").string()};
    std::ostringstream qevbanOut;
    std::ostringstream qevbanErr;
    const auto qevbanInProcess = [&] {
        qevbanOut.str("");
        if (qev::cli::RunQevban(args, qevbanOut, qevbanErr) != 0) std::fprintf(stderr, "%s", qevbanErr.str().c_str());
    };

    // Interleaved, so that a slow spell of the machine hits all alike.
    std::vector<double> coreProcessTimes, qevbanProcessTimes, coreTimes, qevbanTimes;
    for (int run = 0; run < runs; ++run) {
        coreProcessTimes.push_back(Seconds([&] { RunCommand(coreProcess); }));
        qevbanProcessTimes.push_back(Seconds([&] { RunCommand(qevbanProcess); }));
        coreTimes.push_back(Seconds(coreInProcess));
        qevbanTimes.push_back(Seconds(qevbanInProcess));
    }

    const std::string expected = ReadAll(dir / "core.log");
    bool same = true;
    for (const char* name : {"core-process.log", "qevban-process.log", "qevban.log"})
        same = same && ReadAll(dir / name) == expected;
    std::printf("rows removed: %d; qevban: %s", removed, qevbanOut.str().c_str());
    std::printf("outputs identical: %s\n", same ? "yes" : "NO");
    std::printf("median of %d runs               core       qevban     ratio (target <= 1.10)\n", runs);
    const double coreProcessTime = Median(coreProcessTimes);
    const double qevbanProcessTime = Median(qevbanProcessTimes);
    std::printf("  each as a fresh process   %8.3f s %8.3f s   %.3f\n", coreProcessTime, qevbanProcessTime,
                qevbanProcessTime / coreProcessTime);
    const double coreTime = Median(coreTimes);
    const double qevbanTime = Median(qevbanTimes);
    std::printf("  both in this process      %8.3f s %8.3f s   %.3f\n", coreTime, qevbanTime, qevbanTime / coreTime);

    SpreadListFigures(dir, lines, runs);

    std::error_code ec;
    fs::remove_all(dir, ec);
    return same ? 0 : 1;
}
