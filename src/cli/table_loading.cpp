#include "table_loading.h"

#include "ban_file.h"

namespace qev::cli {

bool LoadTableOrReport(const std::string& path, BanTable& table, Console& console) {
    if (auto error = LoadBanFile(path, kNoViewWidth, table)) {
        if (error->path.empty()) error->path = path;
        ReportError(console, *error);
        return false;
    }
    return true;
}

}  // namespace qev::cli
