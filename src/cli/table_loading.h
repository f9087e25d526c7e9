// Loading the ban file a command names, as the editor's Open loads it, and
// the guards that keep a command from reading or writing the wrong kind of
// ban file: --kind, a read that finds no row, a write whose name implies the
// other kind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ban_file.h"
#include "ban_table.h"
#include "command_line.h"
#include "console.h"
#include "opened_file.h"

namespace qev::cli {

// "--kind list|log": overrides the last-character rule for every ban file of
// the command, read or written.
inline constexpr OptionSyntax kKindOption{"--kind", OptionValue::Kind};

// "--as ACCOUNT": run as root, every file is reached as ACCOUNT.
inline constexpr OptionSyntax kAsOption{"--as", OptionValue::Text};
// "--max-bytes N": an input larger than N bytes is refused before it is read.
inline constexpr OptionSyntax kMaxBytesOption{"--max-bytes", OptionValue::Text};

// Takes --as and --max-bytes, for the whole command, from the parsed
// arguments; returns the exit status of an error it reported.
std::optional<int> ApplyFileOptions(const Command& command, const CommandArguments& parsed, Console& console);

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
    // The file already opened (and locked) for the load, if any.
    std::shared_ptr<const OpenedFile> file = nullptr;
};

// Loads path with the reader of its kind. A non-empty file that gives no row
// is an error; a ban list with a partial last record or a ban log with lines
// that give no row gives one warning line. "-" reads standard input to its
// end, which needs options.kind. On failure reports the error and returns
// false.
bool LoadTableOrReport(const std::string& path, BanTable& table, Console& console, const LoadOptions& options = {},
                       LoadReport* report = nullptr);

// What a command that streams a ban log counts as it walks the lines.
struct LogStreamCounts {
    std::uint64_t rows = 0;             // lines that gave a row
    std::uint64_t linesWithoutRow = 0;  // lines that held no complete field
};

// Reads the ban log at path ("-": standard input, which needs kind) without
// building a table, for a command that visits rows in file order: onRun gets
// runs of whole lines (as BanLogLineRuns cuts them) and must count into
// counts every line it passes. Then reports what LoadTableOrReport reports
// (a file that gave no row, lines without a row); returns false after an
// error, and output made so far is the caller's to drop.
bool StreamBanLogOrReport(const std::string& path, std::optional<BanFileKind> kind, LogStreamCounts& counts,
                          const std::function<void(std::string_view)>& onRun, Console& console);

// Reads path, or standard input for "-", block by block; with report, says
// what was read.
std::optional<BanFileError> ReadInput(const std::string& path, std::istream* in,
                                      const std::function<void(std::string_view)>& onBlock,
                                      LoadReport* report = nullptr);

// Reads path ("-": standard input, which needs kind) block by block, with no
// reader's checks; reports a failure and returns false. With report, says
// what was read.
bool ReadBytesOrReport(const std::string& path, std::optional<BanFileKind> kind,
                       const std::function<void(std::string_view)>& onBlock, Console& console,
                       LoadReport* report = nullptr);

// After a read that gave rows (a count) and seen: reports a file that gave no
// row as an error (returns false) and, with warn, passed-over bytes and
// lines as warnings. name is the path, or "standard input".
bool CheckReadOrReport(const std::string& name, BanFileKind kind, std::uint64_t rows, const LoadReport& seen, bool warn,
                       Console& console);
std::string ReadName(const std::string& path);
// "a ban list" or "a ban log".
std::string KindWords(BanFileKind kind);

// The kind of ban file the file holds by its first bytes: a ban log's field
// markers, else a ban list's whole records; nothing for an empty file or
// one that is neither.
std::optional<BanFileKind> KindOfContent(const OpenedFile& file);
// The same for the file at path, opened as every ban file is (through the
// walk, as the acting identity); nothing when it cannot be opened.
std::optional<BanFileKind> HeldBanFileKind(const std::string& path);

// Why the table must not be written to target: the name implies the other
// kind (without --kind), or --kind names another kind than the table's.
// "-" implies no kind.
std::optional<std::string> WrongKindToWrite(const std::string& target, const BanTable& table,
                                            std::optional<BanFileKind> kind);

// Why a command that writes target (export, import, rewrite) must not,
// unless --kind was given: target is the input, or (with banFilesToo) it
// already holds a ban file that the write would replace with other bytes.
std::optional<std::string> OverwritesBanFile(const std::string& target, const std::string& input, bool banFilesToo,
                                             std::optional<BanFileKind> kind);

// Writes the table to target, "-" being standard output, after the kind
// guard above: a file through SaveBanFile (with hooks), standard output with
// the writer the column count chooses once every row has passed its check.
// Returns the exit status of an error it reported; nothing on success.
std::optional<int> WriteTableOrReport(const BanTable& table, const std::string& target, std::optional<BanFileKind> kind,
                                      Console& console, const SaveHooks& hooks = {});

}  // namespace qev::cli
