#include "ban_file.h"

#include "ban_list_file.h"
#include "ban_list_layout.h"
#include "ban_log_file.h"

namespace qev {

BanFileKind BanFileKindOfPath(const std::filesystem::path& path) {
    const auto text = path.native();
    if (!text.empty() && (text.back() == 't' || text.back() == 'T')) return BanFileKind::List;
    return BanFileKind::Log;
}

std::optional<BanFileError> LoadBanFile(const std::filesystem::path& path, int viewWidth, BanTable& table) {
    return BanFileKindOfPath(path) == BanFileKind::List ? LoadBanList(path, viewWidth, table)
                                                        : LoadBanLog(path, viewWidth, table);
}

std::optional<BanFileError> CheckBanTable(const BanTable& table) {
    switch (table.ColumnsCount()) {
        case layout::kBanListColumns: return CheckBanList(table);
        case layout::kBanLogColumns: return CheckBanLog(table);
        default: return std::nullopt;
    }
}

std::optional<BanFileError> SaveBanTable(const BanTable& table, ByteSink& out) {
    switch (table.ColumnsCount()) {
        case layout::kBanListColumns: return SaveBanList(table, out);
        case layout::kBanLogColumns: return SaveBanLog(table, out);
        default: return std::nullopt;
    }
}

std::optional<BanFileError> SaveBanFile(const BanTable& table, const std::filesystem::path& path) {
    if (auto refused = CheckBanTable(table)) {
        refused->path = PathText(path);
        return refused;
    }
    return ReplaceFileAtomically(path, [&](ByteSink& sink) { return SaveBanTable(table, sink); });
}

}  // namespace qev
