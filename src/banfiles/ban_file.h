// Choosing the reader and the writer: the path's last character picks the
// reader ("t" or "T": a ban list; anything else: a ban log), the table's
// column count picks the writer (2: ban list, 7: ban log, other: nothing).
#pragma once

#include <filesystem>
#include <optional>

#include "ban_file_error.h"
#include "ban_table.h"
#include "file_io.h"
#include "file_save.h"
#include "load_report.h"

namespace qev {

enum class BanFileKind { List, Log };

BanFileKind BanFileKindOfPath(const std::filesystem::path& path);

// The kind of file the table's layout is written as; nothing for a table with
// neither layout.
std::optional<BanFileKind> BanFileKindOfTable(const BanTable& table);

// Loads with the reader the path chooses. On an error the table is unchanged.
std::optional<BanFileError> LoadBanFile(const std::filesystem::path& path, BanTable& table);
// Loads with the reader of kind; report, when given, says what was read (the
// hash of the bytes only when wantHash).
std::optional<BanFileError> LoadBanFile(const std::filesystem::path& path, BanFileKind kind,
                                        BanTable& table, LoadReport* report, bool wantHash = false,
                                        std::shared_ptr<const OpenedFile> file = nullptr);

// The cell that holds a row's id: the caption of a ban list row, the qev_id
// (sub-item 0) of a ban log row.
int IdCell(BanFileKind kind);
// The id of a row as the writer reads it (IdAsWritten of its id cell; the
// table is a ban log when it has the ban log's columns, else a ban list);
// nothing when the row lacks that cell or it holds no number.
std::optional<std::uint32_t> RowIdAsWritten(const BanTable& table, const BanRow& row);

// The first row the chosen writer refuses, if any.
std::optional<BanFileError> CheckBanTable(const BanTable& table);

// Writes with the writer the column count chooses (nothing for other counts).
std::optional<BanFileError> SaveBanTable(const BanTable& table, ByteSink& out);
// The same without the check, for a table that has just passed CheckBanTable.
std::optional<BanFileError> WriteCheckedBanTable(const BanTable& table, ByteSink& out);

// Saves the table to path through SaveFile (file_save.h). On any failure the
// old file keeps its bytes; refused rows are found before anything is
// created. Errors carry the path.
std::optional<BanFileError> SaveBanFile(const BanTable& table, const std::filesystem::path& path,
                                        const SaveHooks& hooks = {});
// The same over a name in a folder already walked to; shown names it.
std::optional<BanFileError> SaveBanFile(const BanTable& table, const FileInFolder& where, const std::string& shown,
                                        const SaveHooks& hooks = {});

}  // namespace qev
