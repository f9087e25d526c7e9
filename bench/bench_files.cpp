// The generated files and the core's own steps for bench/compare:
//   bench_files make DIR ROWS   writes DIR/qev_ban.log, DIR/qev_ban.dat (ends
//                               near 2021) and DIR/spread_ban.dat (ends over
//                               25 years), ROWS rows each
//   bench_files load FILE       loads FILE into a table; prints the rows and
//                               the memory the load added: "rows N table_kib
//                               T peak_kib P" (T: resident after the load, P:
//                               the peak during it, both less the resident
//                               size before)
//   bench_files save FILE OUT   loads FILE, then saves the table to OUT (a new
//                               file: OUT is removed first) through the one
//                               save path, which syncs the file and its
//                               folder; prints the save alone: "save_wall W
//                               save_cpu C" in seconds
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "ban_file.h"
#include "bench_files.h"
#include "process_figures.h"

namespace {

int Make(const std::filesystem::path& dir, int rows) {
    std::filesystem::create_directories(dir);
    bench::MakeBanLog(dir / "qev_ban.log", rows, 1765800000);  // Dec 2025
    bench::MakeBanList(dir / "qev_ban.dat", rows);
    bench::MakeSpreadBanList(dir / "spread_ban.dat", rows);
    return 0;
}

bool Loaded(const char* path, qev::BanTable& table) {
    if (auto error = qev::LoadBanFile(path, table)) {
        std::fprintf(stderr, "bench_files: %s\n", error->Message().c_str());
        return false;
    }
    return true;
}

int Load(const char* path) {
    const long before = bench::StatusKib("VmRSS");
    qev::BanTable table;
    if (!Loaded(path, table)) return 1;
    std::printf("rows %d table_kib %ld peak_kib %ld\n", table.ItemsCount(), bench::StatusKib("VmRSS") - before,
                bench::StatusKib("VmHWM") - before);
    return 0;
}

int Save(const char* path, const std::filesystem::path& out) {
    qev::BanTable table;
    if (!Loaded(path, table)) return 1;
    std::filesystem::remove(out);
    const bench::Stopwatch watch;
    if (auto error = qev::SaveBanFile(table, out)) {
        std::fprintf(stderr, "bench_files: %s\n", error->Message().c_str());
        return 1;
    }
    std::printf("save_wall %.4f save_cpu %.4f\n", watch.Wall(), watch.Cpu());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 4) return Make(argv[2], std::atoi(argv[3]));
    if (mode == "load" && argc == 3) return Load(argv[2]);
    if (mode == "save" && argc == 4) return Save(argv[2], argv[3]);
    std::fprintf(stderr, "usage: bench_files make DIR ROWS | load FILE | save FILE OUT\n");
    return 2;
}
