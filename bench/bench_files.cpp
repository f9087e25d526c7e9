// The generated files and the bare core load for bench/compare:
//   bench_files make DIR ROWS   writes DIR/qev_ban.log, DIR/qev_ban.dat (ends
//                               near 2021) and DIR/spread_ban.dat (ends over
//                               25 years), ROWS rows each
//   bench_files load FILE       loads FILE into a table and exits
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "ban_file.h"
#include "bench_files.h"

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 4) {
        const std::filesystem::path dir = argv[2];
        const int rows = std::atoi(argv[3]);
        std::filesystem::create_directories(dir);
        bench::MakeBanLog(dir / "qev_ban.log", rows, 1765800000);  // Dec 2025
        bench::MakeBanList(dir / "qev_ban.dat", rows);
        bench::MakeSpreadBanList(dir / "spread_ban.dat", rows);
        return 0;
    }
    if (mode == "load" && argc == 3) {
        qev::BanTable table;
        if (auto error = qev::LoadBanFile(argv[2], 0, table)) {
            std::fprintf(stderr, "%s\n", error->Message().c_str());
            return 1;
        }
        std::printf("%d rows\n", table.ItemsCount());
        return 0;
    }
    std::fprintf(stderr, "usage: bench_files make DIR ROWS | bench_files load FILE\n");
    return 2;
}
