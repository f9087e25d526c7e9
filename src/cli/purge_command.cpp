// qevban purge: delete superseded and expired bans.
// Its options, operands and help are its entry in command_table.cpp.
#include <set>

#include "action_recorder.h"
#include "archive.h"
#include "ban_file.h"
#include "command_line.h"
#include "commands.h"
#include "cp1251.h"
#include "purge_old_entries.h"
#include "row_error.h"
#include "table_edit.h"
#include "time_options.h"

namespace qev::cli {

int RunPurge(const Command& command, const CommandArguments& parsed, Console& console) {
    EditCommandLine line;
    if (auto status = ParseEditCommandLine(command, parsed, "purged", line, console)) return *status;
    const std::string& path = line.request.path;
    const BanTime now = line.now;
    ActionRecorder recorder;
    // A recorder that cannot open ends the command here, before EditTable runs.
    if (auto status = recorder.Open(command, parsed, now, console)) return *status;
    // --store: one purge event per id whose rows went.
    auto recordPurge = [&](const BanTable& table, const std::vector<bool>& old) -> std::optional<int> {
        // The set folds repeated ids: flagged rows with ids 9, 7 and 7 give two events, 7 then 9.
        std::set<std::uint32_t> ids;
        for (std::size_t i = 0; i < old.size(); ++i)
            if (old[i])
                if (auto id = RowIdAsWritten(table, table.Item(static_cast<int>(i)))) ids.insert(*id);
        std::vector<store::Event> events;
        for (std::uint32_t id : ids) (events.emplace_back(recorder.NewEvent(store::EventKind::Purge))).id = id;
        return recorder.Record(events, console);
    };
    const int status = EditTable(
        line.request,
        [&](BanTable& table) {
            EditOutcome outcome;
            try {
                // As PurgeOldEntries, keeping the removed rows for --archive.
                const std::vector<bool> old = OldEntryFlags(table, now, UnreadableDates::Refuse);
                // The flags go by row position, so the removed rows and the events must be taken
                // before DeleteRows changes the table.
                if (line.request.archive) outcome.removedRows = FlaggedRows(table, old);
                // Assigns and tests at once: a status from recordPurge becomes the outcome's error
                // and returns before DeleteRows, so the table keeps its rows.
                if (recorder.Active() && (outcome.error = recordPurge(table, old))) return outcome;
                outcome.removed = table.DeleteRows(old);
            } catch (const RowError& e) {
                // The message is turned from CP1251 into UTF-8 to match the path it is joined to.
                outcome.error = ReportError(console, path + ": " + Cp1251ToUtf8(e.what()));
            }
            return outcome;
        },
        console);
    // A dry run can end in success too, so Finish gets true only when the edit succeeded and was
    // no dry run.
    return recorder.Finish(status, status == kExitSuccess && !line.request.dryRun, console);
}

}  // namespace qev::cli
