// Figures for the core on a million rows: load, save, search and purge of a
// generated ban list and ban log, each beside a plain baseline, with peak
// memory. Every measurement runs in a child process of its own, so that its
// peak resident size is its own. Prints a table; sets no limits.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ban_file.h"
#include "ban_list_file.h"
#include "ban_log_file.h"
#include "ban_time.h"
#include "purge_old_entries.h"
#include "row_search.h"
#include "bench_files.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace qev;

namespace {

// The printed headings spell out 1,000,000 as plain text, so they have to be changed together with
// this count.
constexpr int kRows = 1000000;
// One fixed time serves both for generating the log and for the purges, so the share of ended bans
// does not drift with the day of the run.
constexpr BanTime kNow = 1765800000;  // Dec 2025

// Crosses the pipe from child to parent as raw bytes, so it must stay trivially copyable: a string
// member, for example, would arrive as a pointer into the child's memory.
struct Figure {
    double seconds = 0;
    double peakMiB = 0;
    long result = 0;
};

// Runs work in a child process; returns its time and peak memory.
Figure Measure(const std::function<long(std::function<void()>&)>& work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::chrono::steady_clock::time_point start;
        // Work may call this once its setup is done, which leaves the setup out of the time. The
        // peak still covers the setup, since it belongs to the whole process.
        std::function<void()> startClock = [&] { start = std::chrono::steady_clock::now(); };
        // Work that never calls startClock is timed from here, in full.
        start = std::chrono::steady_clock::now();
        const long result = work(startClock);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Figure f{seconds, 0, result};
        if (write(fds[1], &f, sizeof f) != sizeof f) _exit(1);
        // _exit skips the flush of stdio buffers copied by fork; a normal exit could print the
        // parent's pending table text a second time.
        _exit(0);
    }
    // With the parent's write end closed, a child that dies before writing gives end of file at
    // the read; otherwise the read would wait forever.
    close(fds[1]);
    Figure f;
    if (read(fds[0], &f, sizeof f) != sizeof f) std::fprintf(stderr, "measurement failed\n");
    close(fds[0]);
    int status = 0;
    rusage usage{};
    // wait4 reaps this one child and returns its own usage, where getrusage would give a maximum
    // over all children waited for. Linux counts ru_maxrss in KiB, hence the division by 1024.
    wait4(pid, &status, 0, &usage);
    f.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return f;
}

// Null removes TZ, which differs from setting it to an empty text. Children forked later inherit
// the environment, so the parent calls this before Measure.
void SetZone(const char* tz) {
    if (tz != nullptr)
        setenv("TZ", tz, 1);
    else
        unsetenv("TZ");
    tzset();
}

// The whole file in one read, as a plain loop would take it.
std::string ReadAll(const fs::path& path) {
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const std::size_t got = file ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
    if (file) std::fclose(file);
    // Cuts the text to what was really read: a short read loses the zero padding, and a file that
    // did not open gives an empty text.
    bytes.resize(got);
    return bytes;
}

// A load error is only printed; the caller goes on with whatever the table then holds. The
// returned reference is the table passed in, for chaining.
BanTable& Load(const fs::path& path, BanTable& table) {
    if (auto error = LoadBanFile(path, table)) std::fprintf(stderr, "%s\n", error->Message().c_str());
    return table;
}

// The pairwise purge the editor once had: each row compared with every row
// above it, markers written into superseded keys, then a pass from the end.
int PairwisePurge(BanTable& table, BanTime now) {
    const std::string marker = "deleted650";
    const bool list = table.ColumnsCount() == 2;
    // Two columns mean a ban list, keyed by its caption; otherwise the key is the first sub-item.
    auto key = [&](int i) { return list ? table.Item(i).Caption() : table.Item(i).SubItemsGet(0); };
    for (int i = table.ItemsCount() - 1; i >= 0; --i) {
        const std::string k(key(i));
        // The lowest row of each key survives: with keys A, B, A, row 2 marks row 0, and B and the
        // last A stay. A marked row met later matches only other marked rows, so it changes
        // nothing. For 20,000 rows this makes 199,990,000 comparisons.
        for (int j = i - 1; j >= 0; --j)
            if (key(j) == k) list ? table.SetCaption(j, marker) : table.SubItemsPut(j, 0, marker);
    }
    int removed = 0;
    // Going from the end, a deletion shifts only rows already visited, so the index k stays right.
    for (int k = table.ItemsCount() - 1; k >= 0; --k) {
        const BanRow& row = table.Item(k);
        bool drop = key(k) == marker;
        if (!drop) {
            // A list row holds its end directly. A log row holds a start and a length in minutes:
            // 1440 adds 86,400 seconds, one day. A ban ending exactly at now is kept.
            const BanTime end =
                list ? ParseBanTime(row.SubItemsGet(0))
                     : std::stoll(std::string(row.SubItemsGet(2))) * 60 + ParseBanTime(row.SubItemsGet(1));
            drop = end < now;
        }
        if (drop) table.Delete(k), ++removed;
    }
    return removed;
}

// The ratio is time over the baseline's time, so above 1 means slower. The row count affects only
// the speed: 1,000,000 rows in 0.5 s print as 2,000,000 rows/s.
void PrintRow(const char* what, const Figure& f, const Figure* baseline = nullptr, long rows = kRows) {
    std::printf("%-44s %9.3f s %11.0f rows/s %9.1f MiB", what, f.seconds, static_cast<double>(rows) / f.seconds,
                f.peakMiB);
    if (baseline) std::printf("   x%.2f of baseline", f.seconds / baseline->seconds);
    std::printf("\n");
}

}  // namespace

// With a folder argument the generated files are kept there.
int main(int argc, char** argv) {
    const bool keep = argc > 1;
    // The process id in the folder name keeps runs going on at the same time apart.
    const fs::path dir =
        keep ? fs::path(argv[1]) : fs::temp_directory_path() / ("qev-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path list = dir / "qev_ban.dat", log = dir / "qev_ban.log";
    bench::MakeBanList(list, kRows);
    bench::MakeBanLog(log, kRows, kNow);
    const double logMiB = static_cast<double>(fs::file_size(log)) / (1 << 20);
    std::printf("ban list: %d records, %.1f MiB; ban log: %d lines, %.1f MiB; TZ=%s\n\n", kRows,
                static_cast<double>(fs::file_size(list)) / (1 << 20), kRows, logMiB,
                std::getenv("TZ") ? std::getenv("TZ") : "(system)");

    // Ban list.
    const Figure listBaseLoad = Measure([&](auto&) {
        const std::string bytes = ReadAll(list);
        long n = 0;
        // Records are 8 bytes, with the minutes in the last four; an incomplete record at the end
        // is skipped.
        for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
            std::int32_t minutes;
            std::memcpy(&minutes, bytes.data() + at + 4, 4);
            const std::time_t t = static_cast<std::time_t>(minutes) * 60;
            std::tm tm{};
            localtime_r(&t, &tm);
            char text[32];
            // Adding up the text lengths gives the formatting a result that is used; each date
            // here takes 20 characters.
            n += static_cast<long>(std::strftime(text, sizeof text, "%d %b %Y %H:%M:00", &tm));
        }
        return n;
    });
    const Figure listLoad = Measure([&](auto&) {
        BanTable table;
        return static_cast<long>(Load(list, table).ItemsCount());
    });
    const Figure listBaseSave = Measure([&](auto& startClock) {
        BanTable table;
        Load(list, table);
        startClock();
        std::string out;
        for (const BanRow& row : table.Items()) {
            unsigned id = 0, day = 0, year = 0, hour = 0, minute = 0;
            char month[20] = {};
            // sscanf needs a terminated text, so each cell is first copied into a string.
            std::sscanf(std::string(row.Caption()).c_str(), "%u", &id);
            std::sscanf(std::string(row.SubItemsGet(0)).c_str(), "%u %19s %u %u:%u", &day, month, &year, &hour,
                        &minute);
            std::tm tm{};
            tm.tm_mday = static_cast<int>(day), tm.tm_year = static_cast<int>(year) - 1900;
            tm.tm_hour = static_cast<int>(hour), tm.tm_min = static_cast<int>(minute), tm.tm_isdst = -1;
            const auto minutes = static_cast<std::int32_t>(std::mktime(&tm) / 60);
            out += test::ListRecord(id, minutes);
        }
        // The temporary stream closes at the end of this statement, so its flush falls within the
        // measured time.
        std::ofstream(dir / "base.dat", std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
        return static_cast<long>(out.size());
    });
    const Figure listSave = Measure([&](auto& startClock) {
        BanTable table;
        Load(list, table);
        startClock();
        return SaveBanFile(table, dir / "saved.dat") ? -1L : 0L;
    });
    std::printf("%-44s %11s %17s %13s\n", "ban list (1,000,000 records)", "time", "speed", "peak");
    PrintRow("  baseline: read + localtime_r + strftime", listBaseLoad);
    PrintRow("  LoadBanList", listLoad, &listBaseLoad);
    PrintRow("  baseline: sscanf + mktime + write", listBaseSave);
    PrintRow("  SaveBanList (atomic file)", listSave, &listBaseSave);

    // A ban list whose ends span 25 years: load, Delete old and save, with TZ
    // unset (the system's zone) and set, beside a copy of the same file.
    const fs::path spread = dir / "spread.dat";
    bench::MakeSpreadBanList(spread, kRows);
    const char* const oldTz = std::getenv("TZ");
    // Changing TZ can invalidate the pointer from getenv, so the text is copied first. Later oldTz
    // is only tested for null, which tells an unset TZ from an empty one.
    const std::string savedTz = oldTz ? oldTz : "";
    const Figure copy = Measure([&](auto&) {
        const std::string bytes = ReadAll(spread);
        std::ofstream(dir / "copy.dat", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<long>(bytes.size());
    });
    std::printf("\n%-44s\n", "ban list, ends over 25 years: load + Delete old + save");
    PrintRow("  baseline: read + write the file (cp)", copy);
    // The cast gives both list elements the same type; a bare nullptr would stop the loop from
    // deducing one.
    for (const char* tz : {static_cast<const char*>(nullptr), "Europe/Berlin"}) {
        SetZone(tz);
        const Figure spreadPurge = Measure([&](auto&) {
            BanTable table;
            Load(spread, table);
            const int removed = PurgeOldEntries(table, kNow);
            return SaveBanFile(table, dir / "spread-saved.dat") ? -1L : static_cast<long>(removed);
        });
        const std::string label = std::string("  TZ ") + (tz ? tz : "unset");
        PrintRow(label.c_str(), spreadPurge, &copy);
    }
    SetZone(oldTz ? savedTz.c_str() : nullptr);

    // Ban log.
    const Figure logBaseLoad = Measure([&](auto&) {
        const std::string bytes = ReadAll(log);
        long fields = 0;
        std::string_view rest(bytes);
        while (!rest.empty()) {
            // Without a line feed find returns npos, and min turns that into the rest of the text,
            // so a last unterminated line still counts.
            const std::size_t lf = std::min(rest.find('\n'), rest.size());
            std::string_view line = rest.substr(0, lf);
            // Steps past the four-byte marker after each hit. Generated lines have seven fields,
            // so a million lines give 7,000,000.
            for (std::size_t p = line.find("_!za"); p != std::string_view::npos; p = line.find("_!za", p + 4)) ++fields;
            // The min keeps the cut within the text: for a final "cd" without a line feed, lf + 1
            // is 3 but only 2 bytes remain.
            rest.remove_prefix(std::min(lf + 1, rest.size()));
        }
        return fields;
    });
    const Figure logLoad = Measure([&](auto&) {
        BanTable table;
        return static_cast<long>(Load(log, table).ItemsCount());
    });
    const Figure logSave = Measure([&](auto& startClock) {
        BanTable table;
        Load(log, table);
        startClock();
        return SaveBanFile(table, dir / "saved.log") ? -1L : 0L;
    });
    std::printf("\n%-44s\n", "ban log (1,000,000 lines)");
    PrintRow("  baseline: read and split lines and fields", logBaseLoad);
    PrintRow("  LoadBanLog", logLoad, &logBaseLoad);
    PrintRow("  SaveBanLog (atomic file)", logSave);
    std::printf("  peak memory of LoadBanLog: %.2f x the file size\n", logLoad.peakMiB / logMiB);

    // Search: a full pass with no hit.
    const Figure searchBase = Measure([&](auto& startClock) {
        BanTable table;
        Load(log, table);
        startClock();
        long hits = 0;
        // Some generated reasons end in "QEV", so the folded search gets partial matches there,
        // but no cell holds the whole pattern.
        const std::string_view pattern = "QeVzZ";
        for (const BanRow& row : table.Items())
            for (int k = 0; k < row.CellCount(); ++k) hits += row.Cell(k).find(pattern) != std::string_view::npos;
        return hits;
    });
    const Figure search = Measure([&](auto& startClock) {
        BanTable table;
        Load(log, table);
        startClock();
        RowSearch rowSearch;
        return static_cast<long>(rowSearch.Find(table, "QeVzZ").outcome);
    });
    std::printf("\n%-44s\n", "search, full pass with no hit");
    PrintRow("  baseline: case-sensitive find per cell", searchBase);
    PrintRow("  Find (ASCII case folded)", search, &searchBase);

    // Purge.
    const Figure purge = Measure([&](auto& startClock) {
        BanTable table;
        Load(log, table);
        startClock();
        return static_cast<long>(PurgeOldEntries(table, kNow));
    });
    std::printf("\n%-44s\n", "purge of the ban log");
    PrintRow("  PurgeOldEntries", purge);
    std::printf("  removed %ld rows; purge takes %.2f x the load time\n", purge.result,
                purge.seconds / logLoad.seconds);

    constexpr int kPairRows = 20000;
    // Keeps the first 20,000 rows, since the pairwise cost grows with the square of the count.
    // Repeated ids in the generated log point to earlier rows, so this part still has duplicates
    // of its own.
    auto smallLog = [&](BanTable& table) {
        Load(log, table);
        std::vector<bool> drop(static_cast<std::size_t>(table.ItemsCount()), false);
        for (int i = kPairRows; i < table.ItemsCount(); ++i) drop[static_cast<std::size_t>(i)] = true;
        table.DeleteRows(drop);
    };
    const Figure pairwise = Measure([&](auto& startClock) {
        BanTable table;
        smallLog(table);
        startClock();
        return static_cast<long>(PairwisePurge(table, kNow));
    });
    const Figure hashed = Measure([&](auto& startClock) {
        BanTable table;
        smallLog(table);
        startClock();
        return static_cast<long>(PurgeOldEntries(table, kNow));
    });
    PrintRow("  pairwise purge, 20,000 rows", pairwise, nullptr, kPairRows);
    PrintRow("  PurgeOldEntries, 20,000 rows", hashed, nullptr, kPairRows);
    // The comparison is between the two counts of removed rows.
    std::printf("  same rows removed: %s; pairwise takes %.0f x as long\n",
                pairwise.result == hashed.result ? "yes" : "NO", pairwise.seconds / hashed.seconds);

    // Also removes the files that the child processes saved into the folder.
    if (!keep) fs::remove_all(dir);
    return 0;
}
