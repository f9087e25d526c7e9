/*
 * Routes ban file work to the list code or the log code. Loading goes by the path's last character
 * unless the caller names a kind, while checking and writing go by the table's column count, so
 * the name given to a save has no say in the format written. Both SaveBanFile overloads check the
 * whole table first and then pass SaveFile a callback that writes without checking again.
 */
#include "ban_file.h"

#include "ban_file_layout.h"
#include "ban_list_file.h"
#include "ban_log_file.h"
#include "number_scan.h"

namespace qev {

BanFileKind BanFileKindOfPath(const std::filesystem::path& path) {
    const auto text = path.native();
    // Just one character is compared: "qev_ban.dat" gives List, "qev_ban.log" gives Log, and so
    // does an empty path. The emptiness test has to come first, because back() on an empty string
    // is undefined.
    if (!text.empty() && (text.back() == 't' || text.back() == 'T')) return BanFileKind::List;
    return BanFileKind::Log;
}

std::optional<BanFileKind> BanFileKindOfTable(const BanTable& table) {
    switch (table.ColumnsCount()) {
        case layout::kBanListColumns: return BanFileKind::List;
        case layout::kBanLogColumns: return BanFileKind::Log;
        default: return std::nullopt;
    }
}

int IdCell(BanFileKind kind) {
    return kind == BanFileKind::Log ? 1 : 0;
}

std::optional<std::uint32_t> RowIdAsWritten(const BanTable& table, const BanRow& row) {
    const int idCell = IdCell(table.ColumnsCount() == layout::kBanLogColumns ? BanFileKind::Log : BanFileKind::List);
    // A row can hold fewer cells than the table has columns, so the index is tested before the
    // cell is read.
    if (idCell >= row.CellCount()) return std::nullopt;
    CellRoom room;
    return IdAsWritten(row.Cell(idCell, room));
}

std::optional<BanFileError> LoadBanFile(const std::filesystem::path& path, BanTable& table) {
    return LoadBanFile(path, BanFileKindOfPath(path), table, nullptr);
}

std::optional<BanFileError> LoadBanFile(const std::filesystem::path& path, BanFileKind kind,
                                        BanTable& table, LoadReport* report, bool wantHash,
                                        std::shared_ptr<const OpenedFile> file) {
    // Exactly one branch runs, so file is moved from once at most.
    return kind == BanFileKind::List ? LoadBanList(path, table, report, wantHash, std::move(file))
                                     : LoadBanLog(path, table, report, wantHash, std::move(file));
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

std::optional<BanFileError> WriteCheckedBanTable(const BanTable& table, ByteSink& out) {
    switch (table.ColumnsCount()) {
        case layout::kBanListColumns: return WriteCheckedBanList(table, out);
        case layout::kBanLogColumns: return WriteCheckedBanLog(table, out);
        default: return std::nullopt;
    }
}

std::optional<BanFileError> SaveBanFile(const BanTable& table, const std::filesystem::path& path,
                                        const SaveHooks& hooks) {
    // The check knows rows and columns but no path, so the path is filled in here for the message.
    if (auto refused = CheckBanTable(table)) {
        refused->path = PathText(path);
        return refused;
    }
    return SaveFile(
        path, [&](ByteSink& sink) { return WriteCheckedBanTable(table, sink); }, hooks);
}

}  // namespace qev

namespace qev {

std::optional<BanFileError> SaveBanFile(const BanTable& table, const FileInFolder& where, const std::string& shown,
                                        const SaveHooks& hooks) {
    // As above, except that the caller's shown text stands in for a path.
    if (auto refused = CheckBanTable(table)) {
        refused->path = shown;
        return refused;
    }
    return SaveFile(
        where, shown, [&](ByteSink& sink) { return WriteCheckedBanTable(table, sink); }, hooks);
}

}  // namespace qev
