// Figures for the window on generated ban logs (1,000,000 lines, or each of
// ROWS...: bench_gui [ROWS...], e.g. bench_gui 1000000 10000000), on Qt's
// offscreen platform: the time from Open to the first painted rows beside the
// core's own load of the same file, the time of Delete on row 0, of Find
// reaching the last row, of Delete old and of its undo, and the peak memory of
// the window beside the core's; Delete old again on the realistic log of the
// other benchmarks (bench_files.h), beside the core's purge of it. Each side
// runs in a child process of its own so that its peak resident size is its
// own. With Hide expired: the time to turn it on beside the core's load, an
// idle timer tick, and a tick at which a thousand bans end, each beside its
// goal. Save: the time from the Save button
// (after a Delete on row 0) to the file written and synced, beside cp of the
// file and sync of the copy and its folder (wall times). Ends with a table of
// open, Delete old and Save at each size beside their goals, and the
// repaint of a row whose field holds 10 MB.
// Prints figures; sets no limits.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <algorithm>

#include "Unit1.h"
#include "ban_file.h"
#include "ban_table.h"
#include "ban_time.h"
#include "bench_files.h"
#include "editor_document.h"
#include "platform/platform.h"
#include "process_figures.h"
#include "purge_old_entries.h"
#include "report_list_view.h"

namespace fs = std::filesystem;

namespace {

// Where the child processes leave the figures of the closing table, one
// "name seconds" line each.
fs::path figuresPath;

void Record(const char* name, double seconds) {
    std::ofstream(figuresPath, std::ios::app) << name << ' ' << seconds << '\n';
}

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double PeakMiB() {
    return static_cast<double>(bench::StatusKib("VmHWM")) / 1024.0;
}

// Distinct ids; every fourth ban has ended, so that Delete old removes a
// quarter of the rows (and its undo puts 250,000 back).
void WriteLog(const fs::path& path, int rows) {
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (int i = 0; i < rows; ++i) {
        line = "_!ya_!zaplayer" + std::to_string(i) + "_!zb_!za" + std::to_string(100000 + i) + "_!zb_!za05 Mar " +
               (i % 4 == 0 ? "2020" : "2035") + " 14:30:00_!zb_!za525600_!zb_!za10.0.0." + std::to_string(i % 250) +
               "_!zb_!zawallhack_!zb_!zaadmin_!zb_!yb\r\n";
        out << line;
    }
    out.close();
    // Written back and read once, so that the first side to load it finds it
    // as the later ones do: in the page cache, no writeback under way.
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::fsync(fd);
    std::vector<char> block(1 << 20);
    while (::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

// Answers every question with OK/Yes and keeps quiet otherwise.
class QuietPlatform : public qev::Platform {
public:
    qev::Answer MessageBox(QWidget*, const QString&, const QString&, qev::QuestionButtons buttons) override {
        return buttons == qev::QuestionButtons::OkCancel ? qev::Answer::Ok : qev::Answer::Yes;
    }
    void ShowMessage(QWidget*, const QString& text) override { messages += text + "\n"; }
    void ShowException(QWidget*, const QString& text) override { messages += text + "\n"; }
    std::optional<QString> OpenFileName(QWidget*, const QString&) override { return std::nullopt; }
    QPoint CursorPos() override { return {}; }
    QString messages;
};

// Writes texts into cells of table row `row` (0 the caption, k sub-item k - 1)
// as the editor's OK does, the other cells as they are; false, said on
// stderr, when OK would not write them.
bool EditCells(qev::EditorDocument& document, int row, const std::vector<std::pair<int, std::string>>& cells) {
    const qev::BanRow& item = document.Table().Item(row);
    qev::EditBoxes boxes;
    boxes[0] = std::string(item.Caption());
    for (int j = 0; j < item.SubItemsCount() && j + 1 < qev::kEditBoxes; ++j)
        boxes[static_cast<std::size_t>(j + 1)] = std::string(item.SubItemsGet(j));
    for (const auto& [cell, text] : cells) boxes[static_cast<std::size_t>(cell)] = text;
    document.EditorOpened(row);
    if (document.EditOk(boxes) == qev::EditorDocument::EditResult::Written) return true;
    std::fprintf(stderr, "the edit of row %d was not written\n", row);
    return false;
}

int CoreSide(const fs::path& path) {
    qev::BanTable table;
    const auto start = Clock::now();
    const auto error = qev::LoadBanFile(path, table);
    const double load = Since(start);
    if (error) {
        std::fprintf(stderr, "core load failed: %s\n", error->Message().c_str());
        return 1;
    }
    std::printf("core   load                      %8.3f s   rows %d\n", load, table.ItemsCount());
    std::printf("core   peak memory               %8.1f MiB\n", PeakMiB());
    return 0;
}

// The main window shown on Qt's offscreen platform, handed to side.
int InWindow(int argc, char** argv, const std::function<int(qev::TForm1&, QuietPlatform&)>& side) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietPlatform platform;
    qev::TForm1 form(platform);
    form.show();
    QApplication::processEvents();
    return side(form, platform);
}

int WindowSide(qev::TForm1& form, QuietPlatform& platform, const fs::path& path) {
    auto start = Clock::now();
    if (!form.OpenFile(QString::fromStdString(path.string()))) return 1;
    // Paint the window once, rows included, as the screen would show it.
    const QPixmap first = form.grab();
    const double open = Since(start);
    Record("open", open);
    std::printf("window open to first paint       %8.3f s   rows %d, painted %dx%d\n", open, form.Table().ItemsCount(),
                first.width(), first.height());

    form.Document().Select(0);
    start = Clock::now();
    form.N2Click();
    form.grab();
    std::printf("window Delete on row 0           %8.3f s\n", Since(start));

    const int last = form.Table().ItemsCount() - 1;
    if (!EditCells(form.Document(), last, {{0, "needle at the end"}})) return 1;
    form.Edit2->setText(QStringLiteral("needle at"));
    start = Clock::now();
    form.BitBtn3Click();
    form.grab();
    std::printf("window Find reaching the last row %7.3f s   selected %d of %d, scrolled to %d\n", Since(start),
                form.Document().Selected(), last, form.ListView1->ScrollPosition());

    start = Clock::now();
    form.Deleteold1Click();
    form.grab();
    const double deleteOld = Since(start);
    Record("deleteOld", deleteOld);
    std::printf("window Delete old                %8.3f s   rows left %d\n", deleteOld, form.Table().ItemsCount());
    start = Clock::now();
    form.Undo1Click();
    form.grab();
    const double undo = Since(start);
    std::printf("window undo of Delete old        %8.3f s   rows %d (x%.2f of Delete old)\n", undo,
                form.Table().ItemsCount(), undo / deleteOld);
    if (!platform.messages.isEmpty()) std::printf("messages: %s", platform.messages.toUtf8().constData());

    std::printf("window peak memory               %8.1f MiB\n", PeakMiB());
    return 0;
}

// Delete old on the realistic log (bench_files.h: 30% of the ids repeat an
// earlier one, 30% of the bans have ended), beside the core's own purge of
// the same file's table, then its undo.
int RealisticDeleteOldSide(qev::TForm1& form, const fs::path& path) {
    double corePurge = 0;
    {
        qev::BanTable table;
        if (qev::LoadBanFile(path, table)) return 1;
        const auto start = Clock::now();
        qev::PurgeOldEntries(table, static_cast<qev::BanTime>(std::time(nullptr)));
        corePurge = Since(start);
    }
    if (!form.OpenFile(QString::fromStdString(path.string()))) return 1;
    form.grab();
    const int before = form.Table().ItemsCount();
    auto start = Clock::now();
    form.Deleteold1Click();
    form.grab();
    const double deleteOld = Since(start);
    Record("realDeleteOld", deleteOld);
    Record("realCorePurge", corePurge);
    std::printf(
        "window Delete old, realistic log %8.3f s   goal <= 1 s at 1M rows; core purge %.3f s (x%.2f); %d -> %d rows\n",
        deleteOld, corePurge, deleteOld / corePurge, before, form.Table().ItemsCount());
    start = Clock::now();
    form.Undo1Click();
    form.grab();
    std::printf("window its undo                  %8.3f s   rows %d\n", Since(start), form.Table().ItemsCount());
    return 0;
}

// Open, then Open of the same file again: the peak against the file's size
// after each, in a process of its own.
int ReopenSide(qev::TForm1& form, const fs::path& path) {
    const double fileMiB = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
    if (!form.OpenFile(QString::fromStdString(path.string()))) return 1;
    form.grab();
    std::printf("window peak after open           %8.2f x the file\n", PeakMiB() / fileMiB);
    const auto start = Clock::now();
    if (!form.OpenFile(QString::fromStdString(path.string()))) return 1;
    form.grab();
    std::printf("window reopen                    %8.3f s   peak %.2f x the file\n", Since(start), PeakMiB() / fileMiB);
    return 0;
}

// One judging tick of the window's timer at `now`, in milliseconds.
double TickMs(qev::TForm1& form, qev::BanTime now) {
    form.Now = [now] { return now; };
    const auto start = Clock::now();
    form.JudgingTimerTimer();
    return Since(start) * 1000.0;
}

// Hide expired on a freshly opened file, then the timer's ticks.
int HideExpiredSide(qev::TForm1& form, const fs::path& path) {
    double coreLoad = 0;
    {
        qev::BanTable table;
        const auto start = Clock::now();
        if (qev::LoadBanFile(path, table)) return 1;
        coreLoad = Since(start);
    }
    if (!form.OpenFile(QString::fromStdString(path.string()))) return 1;
    form.grab();
    auto start = Clock::now();
    form.Hideexpired1->trigger();
    form.grab();
    const double on = Since(start);
    std::printf("window Hide expired on           %8.3f s   goal: at most the core load, %.3f s; shown %d of %d\n", on,
                coreLoad, form.ListView1->model()->rowCount(), form.Table().ItemsCount());

    // No ban of the file ends in 2030: every tick there is idle.
    const qev::BanTime idle = qev::ParseBanTime("01 Jan 2030 00:00");
    TickMs(form, idle);
    double worst = 0, sum = 0;
    constexpr int kTicks = 20;
    for (int i = 1; i <= kTicks; ++i) {
        const double ms = TickMs(form, idle + 30 * i);
        worst = std::max(worst, ms);
        sum += ms;
    }
    std::printf("window idle tick                 %8.3f ms  goal: under 10 ms; worst of %d %.3f ms\n", sum / kTicks,
                kTicks, worst);

    // 1, 10, then 1,000 bans, spread over the table, end within one tick.
    qev::BanTime day = idle;
    for (const int bans : {1, 10, 1000}) {
        day += 24 * 3600;
        const int step = std::max(1, form.Table().ItemsCount() / bans);
        for (int row = step / 2; row < form.Table().ItemsCount(); row += step)
            if (!EditCells(form.Document(), row, {{2, qev::BanTimeToText(day)}, {3, "60"}})) return 1;
        TickMs(form, day + 600);
        const int shown = form.ListView1->model()->rowCount();
        const double ending = TickMs(form, day + 3600 + 60);
        const int left = form.ListView1->model()->rowCount();
        std::printf("window tick ending %5d bans     %8.3f ms  shown %d -> %d\n", shown - left, ending, shown, left);
    }

    start = Clock::now();
    if (!form.OpenFile(QString::fromStdString(path.string()))) return 1;
    form.grab();
    std::printf("window reopen with Hide expired  %8.3f s   shown %d\n", Since(start),
                form.ListView1->model()->rowCount());
    return 0;
}

// The wall seconds of cp of from to to and sync of the copy and its folder,
// as two processes.
double CopyAndSyncSeconds(const fs::path& from, const fs::path& to) {
    const std::string command = "cp '" + from.string() + "' '" + to.string() + "' && sync '" + to.string() + "' '" +
                                to.parent_path().string() + "'";
    const auto start = Clock::now();
    const int code = std::system(command.c_str());
    const double seconds = Since(start);
    fs::remove(to);
    return code == 0 ? seconds : -1;
}

// Open, Delete on row 0, then Save over the file: from the button to the file
// written and synced, beside cp and sync of the same file.
int SaveSide(qev::TForm1& form, QuietPlatform& platform, const fs::path& path) {
    if (!form.OpenFile(QString::fromStdString(path.string()))) return 1;
    form.Document().Select(0);
    form.N2Click();
    form.grab();
    const auto start = Clock::now();
    form.BitBtn2Click();
    const double save = Since(start);
    if (!platform.messages.isEmpty() || form.Document().Modified()) {
        std::fprintf(stderr, "window Save failed: %s\n", platform.messages.toUtf8().constData());
        return 1;
    }
    const double copy = CopyAndSyncSeconds(path, path.parent_path() / "copy.log");
    Record("save", save);
    Record("copy", copy);
    std::printf("window Save (after a Delete)     %8.3f s   cp + sync of the file %.3f s (x%.2f)\n", save, copy,
                save / copy);
    return 0;
}

// A log whose one field holds 10 MB: open to the first paint, then the
// slowest of a few repaints with that row in view, beside the goal.
int HugeCellSide(qev::TForm1& form, const fs::path& dir) {
    const fs::path path = dir / "huge.log";
    {
        std::ofstream out(path, std::ios::binary);
        const std::string field(10 * 1000 * 1000, 'x');
        for (int i = 0; i < 50; ++i)
            out << "_!ya_!za" << (i == 10 ? field : "Player" + std::to_string(i))
                << "_!zb_!za1_!zb_!za05 Mar 2030 14:30:00_!zb_!za60_!zb_!za10.0.0.1_!zb_!zar_!zb_!zaa_!zb_!yb\r\n";
    }
    auto start = Clock::now();
    if (!form.OpenFile(QString::fromStdString(path.string()))) return 1;
    form.grab();
    std::printf("huge cell: open to first paint   %8.3f s   (a 10 MB field)\n", Since(start));
    double slowest = 0;
    for (int round = 0; round < 5; ++round) {
        form.Document().Select(10);
        start = Clock::now();
        form.ListView1->viewport()->repaint();
        form.grab();
        slowest = std::max(slowest, Since(start));
    }
    std::printf("huge cell: slowest repaint       %8.3f s   goal <= 0.2 s\n", slowest);
    std::printf("huge cell: peak memory           %8.1f MiB\n", PeakMiB());
    fs::remove(path);
    return 0;
}

int RunChild(const std::function<int()>& side) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const int code = side();
        std::fflush(stdout);
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

using Figures = std::map<std::string, double>;

// All sides on a generated log of rows lines; their figures for the table.
int RunSize(int argc, char** argv, const fs::path& dir, int rows, Figures& figures) {
    const fs::path log = dir / "qev_ban.log";
    WriteLog(log, rows);
    std::printf("== ban log: %d lines, %.1f MiB\n", rows, static_cast<double>(fs::file_size(log)) / (1024.0 * 1024.0));
    using Side = std::function<int(qev::TForm1&, QuietPlatform&, const fs::path&)>;
    const Side sides[] = {
        [](qev::TForm1& form, QuietPlatform& platform, const fs::path& p) { return WindowSide(form, platform, p); },
        [](qev::TForm1& form, QuietPlatform&, const fs::path& p) { return ReopenSide(form, p); },
        [](qev::TForm1& form, QuietPlatform&, const fs::path& p) { return HideExpiredSide(form, p); },
        // Last: it replaces the file.
        [](qev::TForm1& form, QuietPlatform& platform, const fs::path& p) { return SaveSide(form, platform, p); }};
    int failed = RunChild([&] { return CoreSide(log); });
    for (const Side& side : sides)
        failed |= RunChild([&] {
            return InWindow(argc, argv,
                            [&](qev::TForm1& form, QuietPlatform& platform) { return side(form, platform, log); });
        });
    const fs::path realistic = dir / "realistic.log";
    bench::MakeBanLog(realistic, rows, static_cast<qev::BanTime>(std::time(nullptr)));
    std::printf("== realistic ban log: %d lines, %.1f MiB\n", rows,
                static_cast<double>(fs::file_size(realistic)) / (1024.0 * 1024.0));
    failed |= RunChild([&] {
        return InWindow(argc, argv,
                        [&](qev::TForm1& form, QuietPlatform&) { return RealisticDeleteOldSide(form, realistic); });
    });
    fs::remove(realistic);
    std::ifstream in(figuresPath);
    std::string name;
    double seconds = 0;
    while (in >> name >> seconds) figures[name] = seconds;
    fs::remove(figuresPath);
    fs::remove(log);
    return failed;
}

// The closing table: open, Delete old and Save at each size beside the goals.
void PrintTable(const std::vector<int>& sizes, const std::vector<Figures>& figures) {
    std::printf("\n%-30s", "== wall seconds");
    for (const int rows : sizes) std::printf("  %10d rows", rows);
    std::printf("  goal\n");
    const auto line = [&](const char* what, const char* goal, const std::function<double(const Figures&)>& value,
                          const char* unit) {
        std::printf("%-30s", what);
        for (const Figures& f : figures) std::printf("  %14.3f%s", value(f), unit);
        std::printf("  %s\n", goal);
    };
    const auto at = [](const char* name) {
        return [name](const Figures& f) { return f.count(name) ? f.at(name) : -1; };
    };
    line("open to first paint", "<= 1.5 s wall at 10M rows", at("open"), " ");
    line("Delete old", "<= 1.5 s at 10M rows", at("deleteOld"), " ");
    line("Delete old, realistic log", "<= 1 s at 1M rows", at("realDeleteOld"), " ");
    line("core purge of it", "", at("realCorePurge"), " ");
    line("Save (after a Delete)", "", at("save"), " ");
    line("cp + sync of the file", "", at("copy"), " ");
    const auto ratio = [&](const Figures& f) { return at("save")(f) / at("copy")(f); };
    line("Save / (cp + sync)", "<= 3x at 1M rows", ratio, "x");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    while (argc > 1 && std::atoi(argv[1]) > 0) {
        sizes.push_back(std::atoi(argv[1]));
        --argc, ++argv;  // the rest is Qt's
    }
    if (sizes.empty()) sizes.push_back(1000000);
    const fs::path dir = fs::temp_directory_path() / ("qev-gui-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    figuresPath = dir / "figures";
    int failed = 0;
    std::vector<Figures> figures(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) failed |= RunSize(argc, argv, dir, sizes[i], figures[i]);
    PrintTable(sizes, figures);
    std::printf("\n");
    failed |= RunChild(
        [&] { return InWindow(argc, argv, [&](qev::TForm1& form, QuietPlatform&) { return HugeCellSide(form, dir); }); });
    fs::remove_all(dir);
    return failed;
}
