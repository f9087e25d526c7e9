// qevban unban: remove every row of an id.
// Its options, operands and help are its entry in command_table.cpp.
#include <charconv>
#include <cstdint>

#include "action_recorder.h"
#include "archive.h"
#include "ban_file.h"
#include "ban_file_layout.h"
#include "ban_time.h"
#include "command_line.h"
#include "commands.h"
#include "number_scan.h"
#include "plain_id.h"
#include "table_edit.h"
#include "time_options.h"

namespace qev::cli {
namespace {

bool FitsBanListId(const std::string& text) {
    std::uint64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    return error == std::errc() && end == text.data() + text.size() && id <= UINT32_MAX;
}

}  // namespace

int RunUnban(const Command& command, const CommandArguments& parsed, Console& console) {
    // Unbanning judges no ban; --now is taken for the same command lines as purge.
    EditCommandLine line;
    if (auto status = ParseEditCommandLine(command, parsed, "edited", line, console)) return *status;
    const std::string& idText = parsed.operands[1];
    if (!IsDecimalIdOperand(idText))
        return ReportError(console, "unban: the ID must be a decimal number, not '" + idText + "'");
    const std::uint32_t id = *IdAsWritten(idText);
    ActionRecorder recorder;
    if (auto status = recorder.Open(command, parsed, line.now, console)) return *status;

    const int status = EditTable(
        line.request,
        [&](BanTable& table) {
            EditOutcome refused;
            // A ban list holds ids up to 4294967295, as ban says; a longer
            // number would match the id it is modulo 2^32.
            if (table.ColumnsCount() == layout::kBanListColumns && !FitsBanListId(idText)) {
                refused.error = ReportError(console, "unban: a ban list holds ids up to 4294967295, not " + idText);
                return refused;
            }
            // The unban travels even when this file holds no row of the id.
            if (recorder.Active()) {
                store::Event unban = recorder.NewEvent(store::EventKind::Unban);
                unban.id = id;
                if ((refused.error = recorder.Record({&unban, 1}, console))) return refused;
            }
            std::vector<bool> remove(static_cast<std::size_t>(table.ItemsCount()), false);
            int matched = 0;
            for (int i = 0; i < table.ItemsCount(); ++i) {
                if (RowIdAsWritten(table, table.Item(i)) == id) {
                    remove[static_cast<std::size_t>(i)] = true;
                    ++matched;
                }
            }
            EditOutcome outcome;
            outcome.removed = matched;
            if (matched == 0) {
                outcome.save = false;
                // What was asked for is done: the fleet's servers lift the id.
                outcome.status = recorder.Active() ? kExitSuccess : kExitNotFound;
                if (recorder.Active())
                    outcome.removedTail = recorder.Reached() ? " here; the unban is recorded for the fleet"
                                                             : " here; the unban goes to the fleet with the next sync";
                return outcome;
            }
            if (line.request.archive) outcome.removedRows = FlaggedRows(table, remove);
            table.DeleteRows(remove);
            return outcome;
        },
        console);
    const bool keep = (status == kExitSuccess || status == kExitNotFound) && !line.request.dryRun;
    return recorder.Finish(status, keep, console);
}

}  // namespace qev::cli
