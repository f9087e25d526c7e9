// qevban sync: each ban file with the shared store, one transaction each.
// Its options, operands and help are its entry in command_table.cpp.
#include <filesystem>
#include <sstream>

#include "commands.h"
#include "escape.h"
#include "file_sync.h"
#include "outbox.h"
#include "store_options.h"
#include "table_edit.h"
#include "table_loading.h"

namespace qev::cli {
namespace {

std::string CountsText(const SyncCounts& counts, bool dryRun) {
    if (counts.pushed == 0 && counts.pulled == 0 && counts.unbanned == 0 && counts.merged == 0 && counts.leftOut == 0)
        return "nothing to do";
    const std::string text = (dryRun ? "would push " : "pushed ") + std::to_string(counts.pushed) +
                             (dryRun ? ", pull " : ", pulled ") + std::to_string(counts.pulled) +
                             (dryRun ? ", unban " : ", unbanned ") + std::to_string(counts.unbanned);
    const std::string folded =
        counts.merged ? text + " (" + std::to_string(counts.merged) + " records of repeated ids folded)" : text;
    return counts.leftOut ? folded + "; left out " + std::to_string(counts.leftOut) : folded;
}

// "PATH: COUNTS" on standard error, the path escaped as in an error message.
void ReportCounts(Console& console, const std::string& path, const SyncCounts& counts, bool dryRun) {
    std::string line;
    AppendControlEscaped(line, path);
    console.err << line << ": " << CountsText(counts, dryRun) << '\n';
}

// The sync of a log the store has nothing to pull for: only the lines after
// the mark are read, under the file's lock (which is let go before the edit
// loop takes over, when it must).
std::optional<int> PushAppendedOnly(FileSync& sync, const TableEditRequest& request, Console& console) {
    if (KindOfFile(request.path, request.kind) != BanFileKind::Log) return std::nullopt;
    std::shared_ptr<OpenedFile> file;
    const OpenOptions open{.regularOnly = true, .lock = true, .waitSeconds = request.waitSeconds};
    if (OpenedFile::Open(PathFromUtf8(request.path), open, file)) return std::nullopt;
    // A save cut short is settled first, as the edit loop settles it.
    if (RestoreInterruptedSave(file->Where(), request.path,
                               [&](const std::string& line) { ReportWarning(console, line); }))
        return std::nullopt;
    return sync.PushAppendedOnly(*file, console);
}

// A file with many rows the store lacks (a first sync) pushes them first,
// in transactions of their own, so that no sync holds the store for long.
std::optional<int> PushAhead(FileSync& sync, const TableEditRequest& request, BanFileKind kind, Console& console) {
    if (request.dryRun) return std::nullopt;
    std::error_code error;
    const auto bytes = std::filesystem::file_size(PathFromUtf8(request.path), error);
    try {
        if (error || !sync.MayPushAhead(bytes)) return std::nullopt;
    } catch (const store::StoreError& storeError) {
        return ReportStoreError(storeError, console);
    }
    BanTable table;
    LoadOptions options;
    options.kind = kind;
    options.warn = false;  // the sync's own read warns
    // A file that cannot be read is the edit's to report.
    std::ostringstream unsaid;
    Console quiet{unsaid, unsaid};
    if (!LoadTableOrReport(request.path, table, quiet, options)) return std::nullopt;
    return sync.PushAhead(table, console);
}

// Syncs one file: the edit loop saves it, then the store's transaction is
// committed; a failure before the commit takes the whole push back. A
// commit that fails after the save leaves in the file only what the store
// already held, which the next sync finds there.
int SyncFile(store::Store& store, const TableEditRequest& base, const std::string& path, StoreActor actor,
             SyncMode mode, Console& console) {
    TableEditRequest request = base;
    request.path = request.target = path;
    const BanFileKind kind = KindOfFile(path, request.kind);
    if (!actor.serverGiven) actor.server = DefaultServerName(path);
    FileSync sync(store, kind, actor, path, CursorFileName(path), mode);
    if (auto status = PushAhead(sync, request, kind, console)) return *status;
    std::optional<int> fast = PushAppendedOnly(sync, request, console);
    const int status = fast ? *fast
                            : EditTable(
                                  request, [&](BanTable& table) { return sync.Edit(table, console); }, console);
    if (!sync.Begun()) return status;
    // Rows left out of the push were named; the rest of the sync holds.
    const int leftOut = sync.Counts().leftOut > 0 ? kExitNotFound : kExitSuccess;
    if (status != kExitSuccess || request.dryRun) {
        store.Rollback();
        if (status == kExitSuccess) ReportCounts(console, path, sync.Counts(), true);
        return status == kExitSuccess ? leftOut : status;
    }
    try {
        if (const auto cursor = sync.NewCursor()) store.WriteCursor(actor.server, StoreFileKind(kind), *cursor);
        store.Commit();
    } catch (const store::StoreError& error) {
        store.Rollback();
        return ReportStoreError(error, console);
    }
    ReportCounts(console, path, sync.Counts(), false);
    return leftOut;
}

}  // namespace

int RunSync(const Command& command, const CommandArguments& parsed, Console& console) {
    EditCommandLine line;
    if (auto status = ParseEditCommandLine(command, parsed, "synced", line, console)) return *status;
    const auto address = parsed.Value(kStoreOption.name);
    if (!address) return UsageError(command, "--store STORE is needed", console);
    for (const std::string& path : parsed.operands)
        if (IsStandardStream(path)) return UsageError(command, "sync works on files, not on \"-\"", console);
    StoreActor actor;
    if (auto status = ParseStoreActor(command, parsed, line.now, actor, console)) return *status;
    const SyncMode mode{.reseed = parsed.Has("--reseed"), .pullOnly = parsed.Has("--pull-only")};
    if (mode.reseed && mode.pullOnly) return UsageError(command, "--reseed and --pull-only go alone", console);
    const bool readOnly = line.request.dryRun || mode.pullOnly;
    const auto store =
        OpenStoreOrReport(*address, parsed, console, readOnly ? store::Access::ReadOnly : store::Access::ReadWrite);
    if (!store) return kExitError;
    // What ban, unban and purge kept while the store was out of reach goes first.
    if (!readOnly)
        if (auto status = SendOutbox(*store, *address, console)) return *status;
    int status = kExitSuccess;
    for (const std::string& path : parsed.operands)
        status = std::max(status, SyncFile(*store, line.request, path, actor, mode, console));
    return status;
}

}  // namespace qev::cli
