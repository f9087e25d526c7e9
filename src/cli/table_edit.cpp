#include "table_edit.h"

#include "archive.h"
#include "ban_file.h"
#include "file_io.h"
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

// A server that appends while we edit: read and edit again, this often.
constexpr int kEditsWhileGrowing = 5;

}  // namespace

int EditTable(const TableEditRequest& request, const std::function<EditOutcome(BanTable&)>& edit, Console& console) {
    const std::string& path = request.path;
    // In place, the file must still be what was read when the edited table
    // replaces it; lines a server appended meanwhile are edited with the rest.
    const bool inPlace = !request.dryRun && SameFile(path, request.target);

    for (int attempt = 0;; ++attempt) {
        BanTable table;
        LoadReport report;
        const LoadOptions options{.kind = request.kind, .warn = attempt == 0, .wantHash = inPlace};
        if (!LoadTableOrReport(path, table, console, options, &report)) return kExitError;
        const EditOutcome outcome = edit(table);
        if (outcome.error) return *outcome.error;
        const bool save = !request.dryRun && outcome.save;
        if (save) {
            bool appended = false;
            SaveHooks hooks;
            if (inPlace && report.read.identity.regular) {
                hooks.beforeReplace = [&]() -> std::optional<BanFileError> {
                    const FileChange change = ChangeSinceRead(PathFromUtf8(path), report.read);
                    if (change == FileChange::None) return std::nullopt;
                    appended = change == FileChange::Appended;
                    BanFileError error;
                    error.kind = BanFileError::Kind::CannotWrite;
                    error.path = path;
                    error.reason = appended
                                       ? "another program kept appending to it; " + std::string(request.doneWord) +
                                             " " + std::to_string(kEditsWhileGrowing + 1) + " times, nothing written"
                                       : "another program changed it while it was " + std::string(request.doneWord) +
                                             "; nothing written";
                    return error;
                };
            }
            // --archive: the removed rows are appended and synced before the
            // file loses them; taken back unless the save below succeeds.
            ArchiveAppend archived;
            if (request.archive && !outcome.removed.empty())
                if (auto error = archived.Append(*request.archive, table, request.kind, outcome.removed))
                    return ReportError(console, *error);
            if (IsStandardStream(request.target)) {
                if (auto status = WriteTableOrReport(table, request.target, request.kind, console)) return *status;
            } else {
                if (auto wrong = WrongKindToWrite(request.target, table, request.kind))
                    return ReportError(console, *wrong);
                if (auto error = SaveBanFile(table, PathFromUtf8(request.target), hooks)) {
                    if (appended && attempt < kEditsWhileGrowing) continue;
                    return ReportError(console, *error);
                }
            }
            archived.Keep();
        }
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
    line.request.archive = parsed.Value("--archive");
    if (const auto& archive = line.request.archive) {
        if (IsStandardStream(*archive)) return UsageError(command, "--archive needs a file, not \"-\"", console);
        if (SameFile(line.request.path, *archive) || SameFile(line.request.target, *archive))
            return UsageError(command, "--archive must be another file than FILE and OUT", console);
    }
    return std::nullopt;
}

}  // namespace qev::cli
