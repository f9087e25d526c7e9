// qevban purge FILE [--now SECONDS] [--dry-run] [--output OUT] [--kind list|log]
#include <charconv>
#include <ctime>

#include "ban_file.h"
#include "command_line.h"
#include "commands.h"
#include "cp1251.h"
#include "purge_old_entries.h"
#include "string_list_error.h"
#include "table_loading.h"
#include "unreadable_date_error.h"

namespace qev::cli {
namespace {

std::optional<BanTime> ParseSeconds(std::string_view text) {
    BanTime seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return seconds;
}

// What the purge of one read of the file gives: the table to save, or the
// exit status of an error already reported.
struct PurgedTable {
    int removed = 0;
    int total = 0;
    std::optional<int> status;
};

PurgedTable LoadAndPurge(const std::string& path, BanTable& table, BanTime now, const LoadOptions& options,
                         LoadReport& report, Console& console) {
    PurgedTable result;
    if (!LoadTableOrReport(path, table, console, options, &report)) {
        result.status = kExitError;
        return result;
    }
    result.total = table.ItemsCount();
    try {
        result.removed = PurgeOldEntries(table, now, UnreadableDates::Refuse);
    } catch (const EStringListError& e) {
        result.status = ReportError(console, path + ": " + Cp1251ToUtf8(e.what()));
    } catch (const EConvertError& e) {
        result.status = ReportError(console, path + ": " + Cp1251ToUtf8(e.what()));
    } catch (const UnreadableDateError& e) {
        result.status = ReportError(console, path + ": " + Cp1251ToUtf8(e.what()));
    }
    return result;
}

// Whether saving to target replaces the file that was read.
bool SameFile(const std::string& path, const std::string& target) {
    if (target == path) return true;
    const auto a = IdentifyFile(path);
    const auto b = IdentifyFile(target);
    return a && b && a->SameFile(*b);
}

// A server that appends while we purge: read and purge again, this often.
constexpr int kPurgesWhileGrowing = 5;

}  // namespace

int RunPurge(std::span<const std::string> args, Console& console) {
    static const CommandSyntax kSyntax{
        "purge", {{"--now", true}, {"--dry-run", false}, {"--output", true}, kKindOption}, 1};
    CommandArguments parsed;
    if (auto status = ParseCommandArguments(kSyntax, args, parsed, console)) return *status;
    std::optional<BanFileKind> kind;
    if (auto status = ParseKindOption(kSyntax, parsed, kind, console)) return *status;
    const std::string& path = parsed.operands[0];
    const std::string target = parsed.Value("--output").value_or(path);

    BanTime now = static_cast<BanTime>(std::time(nullptr));
    if (const auto text = parsed.Value("--now")) {
        const auto seconds = ParseSeconds(*text);
        if (!seconds) return ReportError(console, "purge: --now needs whole seconds since 1970, not '" + *text + "'");
        now = *seconds;
    }
    const bool dryRun = parsed.Has("--dry-run");
    // In place, the file must still be what was read when the purged table
    // replaces it; lines a server appended meanwhile are purged with the rest.
    const bool inPlace = !dryRun && SameFile(path, target);

    for (int purge = 0;; ++purge) {
        BanTable table;
        LoadReport report;
        const LoadOptions options{.kind = kind, .warn = purge == 0, .wantHash = inPlace};
        const PurgedTable purged = LoadAndPurge(path, table, now, options, report, console);
        if (purged.status) return *purged.status;
        if (!dryRun) {
            if (auto wrong = WrongKindToWrite(target, table, kind)) return ReportError(console, *wrong);
            bool appended = false;
            SaveHooks hooks;
            if (inPlace && report.read.identity.regular) {
                hooks.beforeReplace = [&]() -> std::optional<BanFileError> {
                    const FileChange change = ChangeSinceRead(path, report.read);
                    if (change == FileChange::None) return std::nullopt;
                    appended = change == FileChange::Appended;
                    BanFileError error;
                    error.kind = BanFileError::Kind::CannotWrite;
                    error.path = path;
                    error.reason = appended ? "another program kept appending to it; purged " +
                                                  std::to_string(kPurgesWhileGrowing + 1) + " times, nothing written"
                                            : "another program changed it while it was purged; nothing written";
                    return error;
                };
            }
            if (auto error = SaveBanFile(table, target, hooks)) {
                if (appended && purge < kPurgesWhileGrowing) continue;
                return ReportError(console, *error);
            }
        }
        console.out << "removed " << purged.removed << " of " << purged.total << " rows\n";
        return kExitSuccess;
    }
}

}  // namespace qev::cli
