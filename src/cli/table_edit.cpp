#include "table_edit.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>

#include "archive.h"
#include "ban_file.h"
#include "ban_file_layout.h"
#include "ban_list_file.h"
#include "ban_log_file.h"
#include "file_io.h"
#include "locked_save.h"
#include "time_options.h"

namespace qev::cli {
namespace {

// Whether saving to target replaces the file that was read.
bool SameFile(const std::string& path, const std::string& target) {
    if (IsStandardStream(path)) return false;
    if (target == path) return true;
    const auto a = IdentifyFile(PathFromUtf8(path));
    const auto b = IdentifyFile(PathFromUtf8(target));
    return a && b && a->SameFile(*b);
}

// A server that appends while we edit: an edit that cannot run again over
// the appended rows alone is read and made again from the start this often.
constexpr int kEditsWhileGrowing = 5;
// Rounds of reading only the appended rows before giving up.
constexpr int kTailRounds = 50;
// Waits of 10 ms for the appended bytes to end with a whole line or record.
constexpr int kWaitsForAWholeLine = 200;

BanFileError CannotWrite(const std::string& path, ErrorReason reason) {
    return BanFileError::Failed(BanFileError::Kind::CannotWrite, path, std::move(reason));
}

// The bytes after the last whole line or record that the load read: a line
// or record a server is still writing.
std::optional<BanFileError> UnfinishedTail(const OpenedFile& file, BanFileKind kind, const LoadReport& report,
                                           std::string& tail) {
    tail.clear();
    if (kind == BanFileKind::List) {
        if (report.trailingBytes == 0) return std::nullopt;
        auto error = file.ReadTail(report.read.bytes - report.trailingBytes, tail);
        tail.resize(std::min<std::size_t>(tail.size(), report.trailingBytes));
        return error;
    }
    std::string block;
    for (std::uint64_t end = report.read.bytes; end > 0;) {
        const std::uint64_t start = end > (1 << 16) ? end - (1 << 16) : 0;
        if (auto error = file.ReadTail(start, block)) return error;
        block.resize(std::min<std::size_t>(block.size(), end - start));
        const std::size_t lf = block.rfind('\n');
        tail.insert(0, lf == std::string::npos ? block : block.substr(lf + 1));
        if (lf != std::string::npos) break;
        end = start;
    }
    return std::nullopt;
}

// Waits a while for the file to grow past size with a whole end; true
// when it did (the caller reads it again).
bool WaitForWholeEnd(const OpenedFile& file, BanFileKind kind, std::uint64_t size) {
    std::string grown;
    for (int wait = 0; wait < kWaitsForAWholeLine; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::uint64_t now = file.Size();
        if (now <= size) continue;
        if (kind == BanFileKind::List) {
            if (now % layout::kRecordSize == 0) return true;
        } else if (!file.ReadTail(size, grown) && grown.find('\n') != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Appends the table's rows from firstNew on to the file, as the writer
// writes them, after whatever it holds now. False (nothing written) when
// the file cannot simply grow: a ban list with a partial record at its end.
bool AppendRows(const OpenedFile& file, const std::string& pending, const BanTable& table, int firstNew,
                std::optional<BanFileError>& error) {
    const bool log = table.ColumnsCount() == layout::kBanLogColumns;
    if (!log && !pending.empty()) return false;
    BanTable added;
    added.Assign(table.Columns(), std::vector<BanRow>(table.Items().begin() + firstNew, table.Items().end()));
    StringSink bytes;
    if ((error = WriteCheckedBanTable(added, bytes))) return true;
    // After an unfinished line, the new line starts on a line of its own.
    error = file.Append(bytes.text, log ? layout::kLineBreak : "");
    return true;
}

// --archive: appends the removed rows (none: nothing) and syncs them, to be
// kept once the save they were made for succeeds.
std::optional<BanFileError> AppendToArchive(const TableEditRequest& request, const BanTable& table,
                                            const std::vector<BanRow>& rows, ArchiveAppend& archived) {
    if (!request.archive || rows.empty()) return std::nullopt;
    return archived.Append(*request.archive, table, request.kind, rows);
}

struct InPlaceSave {
    const TableEditRequest& request;
    const std::function<EditOutcome(BanTable&)>& edit;
    LockedSave& file;
    LoadReport& report;
    BanFileKind kind;
    std::string pending = {};                      // an unfinished last line or record, kept as it is
    std::vector<BanRows> appended = {};            // the rows read since the load live here
    int rows = 0;                                  // rows read in all
    bool growing = false;                          // the save stopped: the file only grew
    std::optional<int> editStatus = std::nullopt;  // an edit of appended rows failed (and said so)
};

// The appended rows, once whole (or after a bounded wait, with what is
// unfinished kept pending).
std::optional<BanFileError> ReadAppended(InPlaceSave& save, BanRows& rows) {
    std::optional<BanFileError> error;
    for (int wait = 0;
         !save.file.ReadAppended(save.kind, save.report.read, save.pending, rows, wait == kWaitsForAWholeLine, error);
         ++wait) {
        if (error) return error;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return error;
}

// Saves the edited table over the file; when a server appended rows
// meanwhile and the edit removes rows, runs it again over them and saves
// again. outcome.removed counts every round.
std::optional<BanFileError> SaveInPlace(InPlaceSave& save, BanTable& table, EditOutcome& outcome) {
    const std::string& path = save.request.path;
    for (int round = 0;; ++round) {
        ArchiveAppend archived;
        if (auto error = AppendToArchive(save.request, table, outcome.removedRows, archived)) return error;
        FileChange change = FileChange::None;
        auto error = save.file.SaveIfUnchanged(table, path, save.report.read, change, save.pending);
        save.growing = change == FileChange::Appended;
        if (change != FileChange::None)
            error = CannotWrite(path, save.growing
                                          ? Because(Reason::KeptAppending,
                                                    {std::string(save.request.doneWord), std::to_string(round + 1)})
                                          : Because(Reason::ChangedWhileWorking, {std::string(save.request.doneWord)}));
        if (!error) archived.Keep();
        if (!error || !save.growing || !outcome.removed || round == kTailRounds) return error;
        BanRows rows;
        if (auto readError = ReadAppended(save, rows)) return readError;
        for (const BanRow& row : rows.rows) table.ItemsAdd(BanRow(row));
        save.rows += static_cast<int>(rows.rows.size());
        save.appended.push_back(std::move(rows));
        const EditOutcome again = save.edit(table);
        if (again.error) {
            save.editStatus = again.error;
            return std::nullopt;
        }
        *outcome.removed += again.removed.value_or(0);
        outcome.removedRows.insert(outcome.removedRows.end(), again.removedRows.begin(), again.removedRows.end());
    }
}

// Before any work: the archive must be of FILE's kind by its name (unless
// --kind) and by what it already holds, read as the save would reach it.
std::optional<int> CheckArchive(const TableEditRequest& request, Console& console) {
    if (!request.archive) return std::nullopt;
    const std::string& archive = *request.archive;
    const BanFileKind kind = KindOfFile(request.path, request.kind);
    BanTable empty;
    empty.Assign(kind == BanFileKind::List ? BanListColumns() : BanLogColumns(), std::vector<BanRow>{});
    if (auto wrong = WrongKindToWrite(archive, empty, request.kind)) return ReportError(console, "--archive " + *wrong);
    if (auto held = HeldBanFileKind(archive); held && *held != kind)
        return ReportError(console, "--archive " + archive + " already holds " + KindWords(*held) + ", not " +
                                        KindWords(kind) + "; nothing was done");
    return std::nullopt;
}

// The unfinished last line or record the load found: waited for a while
// (true: it ended, read again), else left out of the table and kept.
bool WaitOrKeepUnfinished(const TableEditRequest& request, InPlaceSave& save, BanTable& table, Console& console,
                          int attempt, std::optional<BanFileError>& error) {
    const OpenedFile& file = *save.file.File();
    if ((error = UnfinishedTail(file, save.kind, save.report, save.pending)) || save.pending.empty()) return false;
    if (attempt < kEditsWhileGrowing && WaitForWholeEnd(file, save.kind, save.report.read.bytes)) return true;
    if (save.kind == BanFileKind::Log && LineGivesRow(save.pending) && table.ItemsCount() > 0)
        table.Delete(table.ItemsCount() - 1);
    ReportWarning(console, request.path + ": its last " + (save.kind == BanFileKind::Log ? "line" : "record") +
                               " is unfinished (" + std::to_string(save.pending.size()) +
                               " bytes, no end after 2 s); it is kept as it is at the end");
    return false;
}

}  // namespace

int EditTable(const TableEditRequest& request, const std::function<EditOutcome(BanTable&)>& edit, Console& console) {
    const std::string& path = request.path;
    if (auto status = CheckArchive(request, console)) return *status;
    // In place, the file must still be what was read when the edited table
    // replaces it; lines a server appended meanwhile are edited with the rest.
    const bool inPlace = !request.dryRun && SameFile(path, request.target);
    LoadOptions options{.kind = request.kind, .warn = true, .wantHash = inPlace};
    std::shared_ptr<OpenedFile> file;
    if (!IsStandardStream(path)) {
        const OpenOptions open{.regularOnly = true, .lock = inPlace, .waitSeconds = request.waitSeconds};
        if (auto error = OpenedFile::Open(PathFromUtf8(path), open, file)) return ReportError(console, *error);
        if (inPlace)
            if (auto error = RestoreInterruptedSave(file->Where(), path,
                                                    [&](const std::string& line) { ReportWarning(console, line); }))
                return ReportError(console, *error);
        options.file = file;
    }
    LockedSave locked(file);

    for (int attempt = 0;; ++attempt) {
        BanTable table;
        LoadReport report;
        options.warn = attempt == 0;
        if (!LoadTableOrReport(path, table, console, options, &report)) return kExitError;
        std::optional<InPlaceSave> inPlaceSave;
        if (inPlace) {
            inPlaceSave.emplace(InPlaceSave{request, edit, locked, report, KindOfFile(path, request.kind)});
            std::optional<BanFileError> error;
            if (WaitOrKeepUnfinished(request, *inPlaceSave, table, console, attempt, error)) continue;
            if (error) return ReportError(console, *error);
        }
        const int loaded = table.ItemsCount();
        EditOutcome outcome = edit(table);
        if (outcome.error) return *outcome.error;
        // A table for standard output goes there even unchanged: in a pipe
        // to the live file, nothing would empty the file.
        const bool save = !request.dryRun && (outcome.save || IsStandardStream(request.target));
        int rows = loaded;
        if (save && !inPlace) {
            // --archive: the removed rows are appended and synced before the
            // file loses them; taken back unless the save below succeeds.
            ArchiveAppend archived;
            if (auto error = AppendToArchive(request, table, outcome.removedRows, archived))
                return ReportError(console, *error);
            if (auto status = WriteTableOrReport(table, request.target, request.kind, console)) return *status;
            archived.Keep();
        } else if (save) {
            std::optional<BanFileError> error;
            const bool appends = request.appendsRows || outcome.onlyAppended;
            if (!appends || !AppendRows(*file, inPlaceSave->pending, table, loaded, error)) {
                inPlaceSave->rows = loaded;
                error = SaveInPlace(*inPlaceSave, table, outcome);
                rows = inPlaceSave->rows;
                if (inPlaceSave->editStatus) return *inPlaceSave->editStatus;
                if (error && inPlaceSave->growing && !outcome.removed && attempt < kEditsWhileGrowing) continue;
            }
            if (error) return ReportError(console, *error);
        }
        if (outcome.removed)
            outcome.summary = "removed " + std::to_string(*outcome.removed) + " of " + std::to_string(rows) + " rows" +
                              outcome.removedTail;
        // A table on standard output keeps that stream to itself, whatever
        // the outcome: in a pipe to the live file, any other line would
        // become the file.
        std::ostream& summary = IsStandardStream(request.target) ? console.err : console.out;
        if (!outcome.summary.empty()) summary << outcome.summary << '\n';
        return outcome.status;
    }
}

std::optional<int> ParseEditCommandLine(const Command& command, const CommandArguments& parsed,
                                        std::string_view doneWord, EditCommandLine& line, Console& console) {
    if (auto status = ParseKindOption(command, parsed, line.request.kind, console)) return status;
    if (auto status = ParseNowOption(command, parsed, line.now, console)) return status;
    line.request.path = parsed.operands[0];
    line.request.target = parsed.Value("--output").value_or(line.request.path);
    line.request.dryRun = parsed.Has("--dry-run");
    line.request.doneWord = doneWord;
    auto number = [&](const OptionSyntax& option, std::uint64_t low, std::uint64_t high,
                      std::uint64_t& value) -> std::optional<int> {
        const auto text = parsed.Value(option.name);
        if (!text) return std::nullopt;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (error != std::errc() || end != text->data() + text->size() || value < low || value > high)
            return UsageError(command,
                              std::string(option.name) + " takes a whole number from " + std::to_string(low) + " to " +
                                  std::to_string(high) + ", not '" + *text + "'",
                              console);
        return std::nullopt;
    };
    std::uint64_t wait = static_cast<std::uint64_t>(line.request.waitSeconds);
    if (auto status = number(kWaitOption, 0, 86400, wait)) return status;
    line.request.waitSeconds = static_cast<int>(wait);
    line.request.archive = parsed.Value("--archive");
    if (const auto& archive = line.request.archive) {
        if (IsStandardStream(*archive)) return UsageError(command, "--archive needs a file, not \"-\"", console);
        if (SameFile(line.request.path, *archive) || SameFile(line.request.target, *archive))
            return UsageError(command, "--archive must be another file than FILE and OUT", console);
    }
    return std::nullopt;
}

}  // namespace qev::cli
