// qevban ban: add a ban at the end of a ban file.
// Its options, operands and help are its entry in command_table.cpp.
#include <charconv>
#include <cstdint>

#include "action_recorder.h"
#include "ban_end.h"
#include "ban_file.h"
#include "ban_file_layout.h"
#include "ban_list_file.h"
#include "command_line.h"
#include "commands.h"
#include "cp1251.h"
#include "error_reason_text.h"
#include "iso_time.h"
#include "plain_id.h"
#include "sync_events.h"
#include "table_edit.h"
#include "time_options.h"

namespace qev::cli {
namespace {

constexpr BanTime kLastEditorBanEnd = 2147483647;  // 2038-01-19T03:14:07Z

// The ban log's text fields that options fill, by cell (0 is the name).
struct TextField {
    std::string_view option;
    int cell;
};
constexpr TextField kTextFields[] = {{"--name", 0}, {"--ip", 4}, {"--reason", 5}, {"--admin", 6}};

// The ban list row: the id as the reader shows it, and the end, kept in
// Minutes as a record holds it so that a repeated clock hour does not move it.
BanRow ListRow(std::uint32_t id, std::int32_t minutes) {
    const std::string caption = FormatBanListId(id);
    const std::string end = BanTimeToText(BanTime{minutes} * 60);
    const std::string_view cells[] = {caption, end};
    BanRowArena arena;
    return BanRow::Owning(arena.Add(cells, 2, minutes));
}

// The ban log's text fields the options give, as Windows-1251 bytes by
// cell; an option with no such form is reported and its status returned.
std::optional<int> TextFieldCells(const CommandArguments& parsed, std::vector<std::string>& texts, Console& console) {
    texts.assign(layout::kBanLogColumns, std::string());
    for (const TextField& field : kTextFields) {
        const auto value = parsed.Value(field.option);
        if (!value) continue;
        Utf8DecodeResult bytes = Utf8ToCp1251(*value);
        if (!bytes.bytes)
            return ReportError(console, "ban: " + std::string(field.option) + " has no Windows-1251 form (at byte " +
                                            std::to_string(bytes.errorOffset + 1) + ")");
        texts[static_cast<std::size_t>(field.cell)] = std::move(*bytes.bytes);
    }
    return std::nullopt;
}

// The ban's moment and end, checked before the file is touched; the status
// of a refusal.
std::optional<int> CheckBanTimes(BanTime now, std::int64_t minutes, Console& console) {
    // The ban log's date names a local minute of 1970 or later.
    if (now < 1 || now > kLastBanTime)
        return ReportError(console, "ban: --now must lie from 1 to " + std::to_string(kLastBanTime) + " seconds");
    // The editor shows a ban list end past this moment as unbaned, and reads
    // no later one from a ban log.
    if (now + BanTime{minutes} * 60 > kLastEditorBanEnd)
        return ReportError(console, "ban: the ban would end after " + FormatIsoUtc(kLastEditorBanEnd) +
                                        ", the last end the editor shows");
    return std::nullopt;
}

// The new row of a ban list; nothing after reporting why the list cannot
// hold it (outcome.error then holds the status).
std::optional<BanRow> NewBanListRow(const CommandArguments& parsed, const std::string& idText, BanTime now,
                                    std::int64_t minutes, bool recorded, EditOutcome& outcome, Console& console) {
    for (const TextField& field : kTextFields)
        // Recorded in the store, the admin and the reason go there.
        if (parsed.Value(field.option) && !(recorded && (field.option == "--admin" || field.option == "--reason"))) {
            outcome.error = ReportError(console, "ban: " + std::string(field.option) +
                                                     " is for a ban log; a ban list holds only the id and the end");
            return std::nullopt;
        }
    std::uint64_t id = 0;
    const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    if (error != std::errc() || id > UINT32_MAX) {
        outcome.error = ReportError(console, "ban: a ban list holds ids up to 4294967295, not " + idText);
        return std::nullopt;
    }
    const BanTime endMinutes = (now + minutes * 60) / 60;
    if (endMinutes * 60 > kLastBanTime) {
        outcome.error = ReportError(console, "ban: the ban would end after " + FormatIsoUtc(kLastBanTime) +
                                                 ", the last moment a ban list holds");
        return std::nullopt;
    }
    return ListRow(static_cast<std::uint32_t>(id), static_cast<std::int32_t>(endMinutes));
}

// The new row of a ban log: the text fields, the id, the date and the length.
BanRow NewBanLogRow(std::vector<std::string> cells, const std::string& idText, BanTime now, std::int64_t minutes) {
    cells[1] = idText;
    cells[2] = BanTimeToText(now);
    cells[3] = std::to_string(minutes);
    return BanRow(cells[0], std::vector<std::string>(cells.begin() + 1, cells.end()));
}

// Reports a row the writer refuses: in the new row (added, from 0) by the
// option that gave the text (a line feed, the field end marker), in an older
// row as the file's error.
int ReportRefusedRow(const BanFileError& refused, int added, const std::string& path, Console& console) {
    std::string what = "column " + std::to_string(refused.column);
    for (const TextField& field : kTextFields)
        if (field.cell + 1 == refused.column) what = std::string(field.option);
    return ReportError(console, refused.row == added + 1
                                    ? "ban: " + what + ": " + ReasonText(refused.reason, Language::English)
                                    : path + ": " + refused.Message());
}

// --store: the new row as a ban event of this server and admin.
std::optional<int> RecordBan(ActionRecorder& recorder, const BanTable& table, int added, Console& console) {
    store::Event event = recorder.NewEvent(store::EventKind::BanLine);
    std::string why;
    const BanFileKind kind = table.ColumnsCount() == layout::kBanListColumns ? BanFileKind::List : BanFileKind::Log;
    if (!FillBanEvent(kind, table.Item(added), event, why)) return ReportError(console, "ban: --store: " + why);
    return recorder.Record({&event, 1}, console);
}

}  // namespace

int RunBan(const Command& command, const CommandArguments& parsed, Console& console) {
    EditCommandLine line;
    if (auto status = ParseEditCommandLine(command, parsed, "edited", line, console)) return *status;
    const BanTime now = line.now;
    const std::string& path = line.request.path;
    const std::string& idText = parsed.operands[1];

    const auto duration = parsed.Value("--for");
    if (!duration) return UsageError(command, "--for DURATION is needed", console);
    const auto minutes = ParseDurationMinutes(*duration);
    if (!minutes)
        return ReportError(
            console, "ban: --for needs a duration above 0 such as 90, 90m, 12h, 7d, 2w or 1y, not '" + *duration + "'");
    if (!IsDecimalIdOperand(idText))
        return ReportError(console, "ban: the ID must be a decimal number, not '" + idText + "'");
    if (auto status = CheckBanTimes(now, *minutes, console)) return *status;
    line.request.appendsRows = true;
    std::vector<std::string> texts;
    if (auto status = TextFieldCells(parsed, texts, console)) return *status;
    ActionRecorder recorder;
    if (auto status = recorder.Open(command, parsed, now, console)) return *status;

    const int status = EditTable(
        line.request,
        [&](BanTable& table) {
            EditOutcome outcome;
            std::optional<BanRow> row =
                table.ColumnsCount() == layout::kBanListColumns
                    ? NewBanListRow(parsed, idText, now, *minutes, recorder.Active(), outcome, console)
                    : NewBanLogRow(texts, idText, now, *minutes);
            if (!row) return outcome;
            const int added = table.ItemsAdd(std::move(*row));
            if (auto refused = CheckBanTable(table)) {
                outcome.error = ReportRefusedRow(*refused, added, path, console);
                return outcome;
            }
            if (recorder.Active() && (outcome.error = RecordBan(recorder, table, added, console))) return outcome;
            const auto ban = BanEndOfRow(table, added);
            outcome.summary = "banned " + idText + " until " + (ban ? FormatIsoUtc(ban->end) : std::string("?"));
            return outcome;
        },
        console);
    return recorder.Finish(status, status == kExitSuccess && !line.request.dryRun, console);
}

}  // namespace qev::cli
