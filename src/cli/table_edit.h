// The commands that change a ban file (purge, ban, unban): read it, change
// the table, and save it back, or to --output, through the one save path.
// Changing the file in place, the file is opened once (a regular file only)
// and locked against other savers from the read to the replace, and the save
// checks just before the new file takes the old one's place that the file
// is still what was read. When another program (the game server) only
// appended to it, only the appended rows are read and the edit runs again
// over them; an edit that only appends rows (ban) appends their bytes to the
// file instead of rewriting it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ban_table.h"
#include "ban_time.h"
#include "command_line.h"
#include "console.h"
#include "table_loading.h"

namespace qev::cli {

// What one edit of a freshly read table gives.
struct EditOutcome {
    std::optional<int> error;  // the exit status of an error already reported
    bool save = true;          // false: the table stays as it is, nothing written
    int status = kExitSuccess;
    std::string summary;  // one line to print ("banned 1 until ..."), no line end
    // Set by an edit that removes rows (purge, unban): the summary is then
    // "removed R of N rows", and the edit may run again over the rows that
    // a server appended meanwhile.
    std::optional<int> removed;
    std::string removedTail;  // said after "removed R of N rows"
    // The edit only added rows after the table's own (as request.appendsRows
    // says before it): they are appended to the file, which is not rewritten.
    bool onlyAppended = false;
    std::vector<BanRow> removedRows;  // the rows taken out, for --archive (owning copies)
};

struct TableEditRequest {
    std::string path;    // the file read, "-" for standard input
    std::string target;  // where the table goes, "-" for standard output
    std::optional<BanFileKind> kind;
    bool dryRun = false;
    std::optional<std::string> archive;  // --archive: where the removed rows are appended
    // What the error of a file that kept growing or changed says was done:
    // "purged" in "another program kept appending to it; purged 6 times".
    std::string_view doneWord;
    int waitSeconds = 10;      // for another saver's lock (--wait)
    bool appendsRows = false;  // the edit only adds rows at the end (ban)
};

// What every editing command takes from its arguments: --kind, --now,
// --dry-run, --output, --wait, --max-bytes, and FILE as the first operand.
struct EditCommandLine {
    BanTime now = 0;
    TableEditRequest request;
};

// Fills line from the parsed arguments; returns the exit status of a usage
// error (a --kind or --now value it cannot take).
inline constexpr OptionSyntax kWaitOption{"--wait", OptionValue::Text};

std::optional<int> ParseEditCommandLine(const Command& command, const CommandArguments& parsed,
                                        std::string_view doneWord, EditCommandLine& line, Console& console);

// Reads, edits and saves; prints the summary on standard output (standard
// error whenever the table goes to standard output, written or not) and
// returns the edit's status, or the exit status of an error.
int EditTable(const TableEditRequest& request, const std::function<EditOutcome(BanTable&)>& edit, Console& console);

}  // namespace qev::cli
