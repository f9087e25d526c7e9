// The text ban log file (qev_ban.log) and its seven-column table. The reader
// takes bytes exactly: a line ends at LF, a CR right before that LF is dropped,
// every other byte (a lone CR, 0x1A, NUL) is field data, and lines have no
// length limit. The writer stores every field whole and refuses fields that
// could not be read back (a LF or the field end marker in them).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "ban_file_error.h"
#include "ban_table.h"
#include "file_io.h"
#include "load_report.h"

namespace qev {

// Replaces the table's columns and rows with the file's lines; each column
// gets the width viewWidth / 7 - 3. On an error the table is unchanged.
// With report, says what was read (the hash of the bytes only when wantHash).
std::optional<BanFileError> LoadBanLog(const std::filesystem::path& path, int viewWidth, BanTable& table,
                                       LoadReport* report = nullptr, bool wantHash = false);

// The seven ban log columns.
std::vector<BanColumn> BanLogColumns(int viewWidth);

// Incremental parser: feed blocks of the file in order, then Finish.
class BanLogParser {
public:
    void Feed(std::string_view block);
    BanRows Finish();
    // Lines fed so far that held no complete first field.
    std::uint64_t LinesWithoutRow() const { return linesWithoutRow_; }

private:
    void AddLine(std::string_view line);
    std::string pending_;  // the start of a line cut by a block boundary
    std::vector<std::string_view> fields_;
    BanRows rows_;
    std::uint64_t linesWithoutRow_ = 0;
};

// The first cell the writer cannot store so that it reads back: one that
// holds a line feed or the field end marker.
std::optional<BanFileError> CheckBanLog(const BanTable& table);

// Checks every row, then writes one line per row: the caption and all of its
// sub-items, at least six (missing ones as empty fields). Writes nothing when
// a row is refused.
std::optional<BanFileError> SaveBanLog(const BanTable& table, ByteSink& out);

}  // namespace qev
