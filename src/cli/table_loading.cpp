/*
 * Reads ban files or standard input into tables or as raw blocks, writes tables out, and reports
 * to the console what goes wrong on the way. An explicit --kind decides whether bytes are a list
 * or a log; without it a path's name does, and standard input is refused. Loading goes through the
 * reader for the source and then through a check that the bytes gave rows at all. Before writing,
 * the table's kind is compared with --kind or the target's name. ApplyFileOptions sets limits and
 * an account for the whole process, so it has to run before the reads it should govern.
 */
#include "table_loading.h"

#include "ban_file_layout.h"
#include "ban_list_file.h"
#include "ban_log_file.h"
#include "error_reason_text.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <functional>
#include <vector>

namespace qev::cli {
namespace {

// These words are pasted after "--kind" in messages, so they must stay the values ParseKindOption
// accepts.
std::string_view KindName(BanFileKind kind) {
    return kind == BanFileKind::List ? "list" : "log";
}


BanFileKind OtherKind(BanFileKind kind) {
    return kind == BanFileKind::List ? BanFileKind::Log : BanFileKind::List;
}

constexpr std::string_view kStandardInputName = "standard input";

// Standard input read to its end, block by block.
std::optional<BanFileError> ReadStandardInput(std::istream* in, const std::function<void(std::string_view)>& onBlock,
                                              LoadReport& report) {
    // Kind and path are filled in once, so each failing exit below adds just its reason.
    BanFileError error;
    error.kind = BanFileError::Kind::CannotRead;
    error.path = kStandardInputName;
    if (in == nullptr) {
        error.reason = Because(Reason::NoStandardInput);
        return error;
    }
    std::vector<char> block(1 << 16);
    // A short last read sets the stream's fail state but still counts its bytes, so they are
    // passed on before the loop ends: 70000 bytes come as 65536 and 4464. Input that ends exactly
    // on a block gives one more, empty block.
    while (*in) {
        in->read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::string_view read(block.data(), static_cast<std::size_t>(in->gcount()));
        report.read.bytes += read.size();
        // Tested before the block is handed on, so the block that crosses the limit never reaches
        // onBlock, though earlier ones already have.
        if (report.read.bytes > MaxReadBytes()) {
            error.reason = Because(Reason::LargerThanReadLimit, {std::to_string(MaxReadBytes())});
            return error;
        }
        onBlock(read);
    }
    // The fail state is how the loop normally ends; bad() alone tells a real read error from the
    // end of input.
    if (in->bad()) {
        error.reason = Because(Reason::ReadFailed);
        return error;
    }
    report.read.identity.regular = false;
    return std::nullopt;
}

// Standard input read to its end with the reader of kind, as LoadBanFile
// reads a file.
std::optional<BanFileError> LoadStandardInput(std::istream* in, BanFileKind kind, BanTable& table, LoadReport& report) {
    // A list is parsed from all its bytes at once and is gathered here; a log is parsed block by
    // block, so its text is not held twice.
    std::string bytes;
    BanLogParser logParser;
    auto error = ReadStandardInput(
        in,
        [&](std::string_view block) {
            if (kind == BanFileKind::List)
                bytes.append(block);
            else
                logParser.Feed(block);
        },
        report);
    // The table is assigned after this test, so a failed read leaves it as it was.
    if (error) return error;
    if (kind == BanFileKind::List) {
        // 20 bytes are two whole records and 4 trailing bytes, which CheckReadOrReport later warns
        // about.
        report.trailingBytes = bytes.size() % layout::kRecordSize;
        table.Assign(BanListColumns(), ParseBanList(bytes));
    } else {
        BanRows rows = logParser.Finish();
        report.linesWithoutRow = logParser.LinesWithoutRow();
        table.Assign(BanLogColumns(), std::move(rows));
    }
    return std::nullopt;
}

// True means the error is already printed and the caller just has to stop.
bool NeedsKindForStandardInput(const std::string& path, std::optional<BanFileKind> kind, Console& console) {
    // Standard input has no name to tell its kind by.
    if (IsStandardStream(path) && !kind) {
        ReportError(console, "-: reading standard input needs --kind list or --kind log");
        return true;
    }
    return false;
}

}  // namespace

std::string KindWords(BanFileKind kind) {
    return kind == BanFileKind::List ? "a ban list" : "a ban log";
}

// The log test comes first because a log's size may happen to be a multiple of 8 too. Without a
// field start in the first 65536 bytes, 24 bytes count as a list and 25 as neither. An empty file
// fits both kinds and gives nothing.
std::optional<BanFileKind> KindOfContent(const OpenedFile& file) {
    const std::uint64_t size = file.Size();
    if (size == 0) return std::nullopt;
    const std::string head = file.Head(1 << 16);
    if (head.find(layout::kFieldStart) != std::string::npos) return BanFileKind::Log;
    if (size % layout::kRecordSize == 0) return BanFileKind::List;
    return std::nullopt;
}

// Open returns an error when it fails, so a file that cannot be opened gives nothing, just as an
// empty one does; callers such as CheckArchive then see no conflict.
std::optional<BanFileKind> HeldBanFileKind(const std::string& path) {
    std::shared_ptr<OpenedFile> file;
    if (OpenedFile::Open(PathFromUtf8(path), {}, file)) return std::nullopt;
    return KindOfContent(*file);
}

std::string ReadName(const std::string& path) {
    return IsStandardStream(path) ? std::string(kStandardInputName) : path;
}

// After a read: a file that gave no row although it is not empty is an
// error; passed-over bytes and lines give a warning.
bool CheckReadOrReport(const std::string& name, BanFileKind kind, std::uint64_t rows, const LoadReport& seen, bool warn,
                       Console& console) {
    // Read as the wrong kind, a file gives nothing a writer should store.
    if (rows == 0 && seen.read.bytes > 0) {
        const BanFileKind other = OtherKind(kind);
        ReportError(console, name + ": no ban rows in " + std::to_string(seen.read.bytes) + " bytes; is it " +
                                 KindWords(other) + "? pass --kind " + std::string(KindName(other)));
        return false;
    }
    // The error above ignores warn, the warnings heed it: EditTable turns it off after its first
    // attempt, so reading a file again does not repeat them.
    if (warn && seen.trailingBytes > 0)
        ReportWarning(console, name + ": " + std::to_string(seen.trailingBytes) +
                                   " bytes after the last whole 8-byte record were ignored");
    if (warn && seen.linesWithoutRow > 0)
        ReportWarning(console, name + ": " + std::to_string(seen.linesWithoutRow) +
                                   (seen.linesWithoutRow == 1 ? " line holds" : " lines hold") +
                                   " no complete field and gave no row");
    return true;
}

std::optional<int> ParseKindOption(const Command& command, const CommandArguments& parsed,
                                   std::optional<BanFileKind>& kind, Console& console) {
    // Without the option, or with a bad value, the caller is left with no kind rather than with
    // one from before.
    kind.reset();
    const auto value = parsed.Value(kKindOption.name);
    if (!value) return std::nullopt;
    if (*value == "list") {
        kind = BanFileKind::List;
    } else if (*value == "log") {
        kind = BanFileKind::Log;
    } else {
        return UsageError(command, "--kind takes list or log, not '" + *value + "'", console);
    }
    return std::nullopt;
}

std::optional<int> ApplyFileOptions(const Command& command, const CommandArguments& parsed, Console& console) {
    // A process that runs several commands starts each from the defaults.
    SetMaxReadBytes(kDefaultMaxReadBytes);
    (void)ChooseAccount("");
    if (const auto text = parsed.Value(kMaxBytesOption.name)) {
        std::uint64_t bytes = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), bytes);
        // The whole text must be used up, so "10k" is refused, as are "-1", a number past 64 bits
        // and 0. The limit set above stays in place then.
        if (error != std::errc() || end != text->data() + text->size() || bytes == 0)
            return UsageError(command, "--max-bytes takes a whole number from 1 to " + std::to_string(UINT64_MAX) +
                                           ", not '" + *text + "'",
                              console);
        SetMaxReadBytes(bytes);
    }
    if (const auto account = parsed.Value(kAsOption.name))
        if (auto why = ChooseAccount(*account)) return ReportError(console, ReasonText(*why, Language::English));
    return std::nullopt;
}

BanFileKind KindOfFile(const std::string& path, std::optional<BanFileKind> kind) {
    return kind ? *kind : BanFileKindOfPath(PathFromUtf8(path));
}

// The read fills a report of its own, since the check needs its counts even when the caller wants
// none. The caller's report is written on success alone, so after false it still holds what it
// held before.
bool LoadTableOrReport(const std::string& path, BanTable& table, Console& console, const LoadOptions& options,
                       LoadReport* report) {
    if (NeedsKindForStandardInput(path, options.kind, console)) return false;
    const BanFileKind kind = KindOfFile(path, options.kind);
    LoadReport seen;
    auto error = IsStandardStream(path) ? LoadStandardInput(console.in, kind, table, seen)
                                        : LoadBanFile(PathFromUtf8(path), kind, table, &seen,
                                                      options.wantHash, options.file);
    if (error) {
        // An error that names no file gets the path as the user gave it, so the message says which
        // input failed.
        if (error->path.empty()) error->path = path;
        ReportError(console, *error);
        return false;
    }
    if (!CheckReadOrReport(ReadName(path), kind, static_cast<std::uint64_t>(table.ItemsCount()), seen, options.warn,
                           console))
        return false;
    if (report != nullptr) *report = seen;
    return true;
}

// Returns the error without printing it, and fills report even when the read failed. onBlock may
// have seen part of the input by then, so a caller must not take its results as whole until no
// error comes back.
std::optional<BanFileError> ReadInput(const std::string& path, std::istream* in,
                                      const std::function<void(std::string_view)>& onBlock, LoadReport* report) {
    LoadReport seen;
    auto error = IsStandardStream(path) ? ReadStandardInput(in, onBlock, seen)
                                        : ReadFileBlocks(PathFromUtf8(path), onBlock, &seen.read);
    if (report != nullptr) *report = seen;
    return error;
}

// The kind is needed here just to let standard input through; the blocks are handed on raw, and
// whether they hold rows is for the caller to check.
bool ReadBytesOrReport(const std::string& path, std::optional<BanFileKind> kind,
                       const std::function<void(std::string_view)>& onBlock, Console& console, LoadReport* report) {
    if (NeedsKindForStandardInput(path, kind, console)) return false;
    auto error = ReadInput(path, console.in, onBlock, report);
    if (error) {
        if (error->path.empty()) error->path = path;
        ReportError(console, *error);
        return false;
    }
    return true;
}

// Both Feed and Finish hand runs to onRun, which has to keep counts up to date as it goes. The
// counts are read after Finish, when the last run has been through; if onRun counted no rows in
// input that was not empty, the result is the error for a wrong kind.
bool StreamBanLogOrReport(const std::string& path, std::optional<BanFileKind> kind, LogStreamCounts& counts,
                          const std::function<void(std::string_view)>& onRun, Console& console) {
    BanLogLineRuns lines;
    LoadReport seen;
    if (!ReadBytesOrReport(
            path, kind, [&](std::string_view block) { lines.Feed(block, onRun); }, console, &seen))
        return false;
    // Left out after a failed read, so an input that broke off gives no last run made from its
    // remainder.
    lines.Finish(onRun);
    seen.linesWithoutRow = counts.linesWithoutRow;
    return CheckReadOrReport(ReadName(path), BanFileKind::Log, counts.rows, seen, true, console);
}

std::optional<std::string> WrongKindToWrite(const std::string& target, const BanTable& table,
                                            std::optional<BanFileKind> kind) {
    // A table that is of neither kind has nothing to compare and is let through.
    const auto tableKind = BanFileKindOfTable(table);
    if (!tableKind) return std::nullopt;
    // --kind outranks the name: a log table may go to a path named as a list with --kind log, but
    // not without it, and --kind list is refused whatever the path.
    if (kind) {
        if (*kind == *tableKind) return std::nullopt;
        return target + ": --kind " + std::string(KindName(*kind)) + " was given but the table is " +
               KindWords(*tableKind);
    }
    if (IsStandardStream(target)) return std::nullopt;
    const BanFileKind named = BanFileKindOfPath(PathFromUtf8(target));
    if (named == *tableKind) return std::nullopt;
    return target + " is named as " + KindWords(named) + " but the table is " + KindWords(*tableKind) +
           "; pass --kind " + std::string(KindName(*tableKind)) + " to write it anyway";
}

std::optional<std::string> OverwritesBanFile(const std::string& target, const std::string& input, bool banFilesToo,
                                             std::optional<BanFileKind> kind) {
    if (kind || IsStandardStream(target)) return std::nullopt;
    // Looked at as the save will reach it: a name the account planted shows
    // nothing it could not see itself. One that cannot be opened is left to
    // the save to report.
    std::shared_ptr<OpenedFile> out;
    if (OpenedFile::Open(PathFromUtf8(target), {}, out)) return std::nullopt;
    const auto held = out->Identity();
    if (!held) return std::nullopt;
    const FileIdentity& identity = *held;
    const std::string advice = "; pass --kind to write it anyway";
    // Compared by file identity and not by text, so another spelling of the input's path is found
    // as well. This holds even when banFilesToo is false.
    if (!IsStandardStream(input))
        if (const auto in = IdentifyFile(PathFromUtf8(input)); in && in->SameFile(identity))
            return target + " already holds a ban file: it is the input" + advice;
    // An empty file has no bans to lose, so it may be overwritten.
    if (!banFilesToo || identity.size == 0) return std::nullopt;
    // A list is told by its name alone: by content, an unrelated file of 16 bytes without a field
    // start would count as one. That is why a List answer from KindOfContent is passed over below.
    if (BanFileKindOfPath(PathFromUtf8(target)) == BanFileKind::List)
        return target + " already holds a ban file (a ban list by its name)" + advice;
    if (KindOfContent(*out) == BanFileKind::Log) return target + " already holds a ban file (a ban log)" + advice;
    return std::nullopt;
}

// The kind is checked before the target is touched. The hooks go to SaveBanFile and have no part
// in writing to standard output.
std::optional<int> WriteTableOrReport(const BanTable& table, const std::string& target, std::optional<BanFileKind> kind,
                                      Console& console, const SaveHooks& hooks) {
    if (auto wrong = WrongKindToWrite(target, table, kind)) return ReportError(console, *wrong);
    if (!IsStandardStream(target)) {
        if (auto error = SaveBanFile(table, PathFromUtf8(target), hooks)) return ReportError(console, *error);
        return std::nullopt;
    }
    // Nothing reaches standard output before every row has passed.
    if (auto refused = CheckBanTable(table)) {
        refused->path = "-";
        return ReportError(console, *refused);
    }
    StreamSink out(console.out);
    // Rows may already have gone out when this fails, and unlike a file they cannot be taken back;
    // checking the whole table first leaves few errors to come up here.
    if (auto error = WriteCheckedBanTable(table, out)) {
        error->path = "standard output";
        return ReportError(console, *error);
    }
    return std::nullopt;
}

}  // namespace qev::cli
