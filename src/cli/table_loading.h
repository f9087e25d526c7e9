// Loading the ban file a command names, as the editor's Open loads it, and
// the guards that keep a command from reading or writing the wrong kind of
// ban file: --kind, a read that finds no row, a write whose name implies the
// other kind.
#pragma once

#include <optional>
#include <string>

#include "ban_file.h"
#include "ban_table.h"
#include "command_line.h"
#include "console.h"

namespace qev::cli {

// Column widths only matter to the editor's view; qevban has none.
inline constexpr int kNoViewWidth = 0;

// "--kind list|log": overrides the last-character rule for every ban file of
// the command, read or written.
inline constexpr OptionSyntax kKindOption{"--kind", OptionValue::Kind};

// The kind --kind gives (nothing when it is not given) in kind. Returns the
// exit status of a usage error for any other value.
std::optional<int> ParseKindOption(const Command& command, const CommandArguments& parsed,
                                   std::optional<BanFileKind>& kind, Console& console);

// The kind a ban file of this path is read or written as.
BanFileKind KindOfFile(const std::string& path, std::optional<BanFileKind> kind);

struct LoadOptions {
    std::optional<BanFileKind> kind;  // --kind, if given
    bool warn = true;                 // report passed-over bytes and lines
    bool wantHash = false;            // hash the bytes read (report->read.hash)
};

// Loads path with the reader of its kind. A non-empty file that gives no row
// is an error; a ban list with a partial last record or a ban log with lines
// that give no row gives one warning line. "-" reads standard input to its
// end, which needs options.kind. On failure reports the error and returns
// false.
bool LoadTableOrReport(const std::string& path, BanTable& table, Console& console, const LoadOptions& options = {},
                       LoadReport* report = nullptr);

// Why the table must not be written to target: the name implies the other
// kind (without --kind), or --kind names another kind than the table's.
// "-" implies no kind.
std::optional<std::string> WrongKindToWrite(const std::string& target, const BanTable& table,
                                            std::optional<BanFileKind> kind);

// Writes the table to target, "-" being standard output, after the kind
// guard above: a file through SaveBanFile (with hooks), standard output with
// the writer the column count chooses once every row has passed its check.
// Returns the exit status of an error it reported; nothing on success.
std::optional<int> WriteTableOrReport(const BanTable& table, const std::string& target, std::optional<BanFileKind> kind,
                                      Console& console, const SaveHooks& hooks = {});

}  // namespace qev::cli
