// qevban purge: delete superseded and expired bans.
// Its options, operands and help are its entry in command_table.cpp.
#include "archive.h"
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
    return EditTable(
        line.request,
        [&](BanTable& table) {
            EditOutcome outcome;
            try {
                // As PurgeOldEntries, keeping the removed rows for --archive.
                const std::vector<bool> old = OldEntryFlags(table, now, UnreadableDates::Refuse);
                if (line.request.archive) outcome.removedRows = FlaggedRows(table, old);
                outcome.removed = table.DeleteRows(old);
            } catch (const RowError& e) {
                outcome.error = ReportError(console, path + ": " + Cp1251ToUtf8(e.what()));
            }
            return outcome;
        },
        console);
}

}  // namespace qev::cli
