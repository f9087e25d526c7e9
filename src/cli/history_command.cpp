// qevban history: every event of an id in the shared store.
// Its options, operands and help are its entry in command_table.cpp.
#include <optional>

#include "ban_end.h"
#include "ban_file_layout.h"
#include "ban_log_file.h"
#include "commands.h"
#include "convert_error.h"
#include "cp1251.h"
#include "escape.h"
#include "iso_time.h"
#include "number_scan.h"
#include "plain_id.h"
#include "store_options.h"
#include "str_to_int.h"
#include "sync_events.h"
#include "table_loading.h"

namespace qev::cli {
namespace {

// What one event says, ready to print.
struct HistoryEntry {
    // The word is printed as it stands in both output forms, without escaping.
    std::string what;  // ban, unban, purge, or invalid
    // Seconds since 1970 UTC. Stays empty for an unban, a purge or an invalid event, and for a ban
    // line whose length is no number.
    std::optional<BanTime> ends;
    std::string admin;   // UTF-8
    std::string reason;  // UTF-8
    // Why RefusalOfEvent refused the event; empty for one it accepted.
    std::string problem;
};

// A ban line tells its own admin, reason and end (date + length).
void ReadLine(const store::Event& event, HistoryEntry& entry) {
    std::vector<std::string_view> fields;
    // The line must end with the line break, which is cut off first so that it does not end up in
    // the last field. The fields are then read by index up to 6 with no size check, so EntryOf
    // calls this only for events that passed RefusalOfEvent.
    SplitBanLogFields(std::string_view(event.line).substr(0, event.line.size() - layout::kLineBreak.size()), fields);
    entry.admin = Cp1251ToUtf8(fields[6]);
    entry.reason = Cp1251ToUtf8(fields[5]);
    try {
        // A length that does not convert throws before the assignment, so ends stays empty and the
        // row shows a plain "ban" with no "until".
        entry.ends = LogBanEnd(fields[2], StrToInt(fields[3])).end;
    } catch (const EConvertError&) {
    }
}

HistoryEntry EntryOf(const store::Event& event) {
    HistoryEntry entry;
    entry.what = "ban";
    // These two are the event's own; for a ban line that is accepted, ReadLine replaces them with
    // the fields of the line.
    entry.admin = event.admin;
    entry.reason = event.reason;
    const bool line = event.kind == static_cast<int>(store::EventKind::BanLine);
    // Only a ban line is checked by the rules of a log; the other kinds go by those of a list. A
    // refused event is still shown, as "invalid" with the reason, and is not read any further.
    if (auto why = RefusalOfEvent(line ? BanFileKind::Log : BanFileKind::List, event)) {
        entry.what = "invalid";
        entry.problem = *why;
        return entry;
    }
    switch (static_cast<store::EventKind>(event.kind)) {
        case store::EventKind::BanLine: ReadLine(event, entry); break;
        // A record counts minutes and the entry seconds: 27000000 becomes 1620000000, printed as
        // 2021-05-03T00:00:00Z.
        case store::EventKind::BanRecord: entry.ends = BanTime{*event.ends} * 60; break;
        case store::EventKind::Unban: entry.what = "unban"; break;
        case store::EventKind::Purge: entry.what = "purge"; break;
    }
    return entry;
}

// An end of 0 or less is no ban in force.
std::string EndText(BanTime end) {
    return end <= 0 ? std::string(kUnbanedText) : FormatIsoUtc(end);
}

// When it happened, and when the store got it where that differs.
void AppendTableRow(std::string& out, const store::Event& event, const HistoryEntry& entry) {
    out += FormatIsoUtc(event.Moment());
    if (event.Moment() != event.at) out += " (stored " + FormatIsoUtc(event.at) + ")";
    out += '\t';
    AppendTsvEscaped(out, event.server);
    out += '\t';
    AppendTsvEscaped(out, entry.admin);
    out += '\t' + entry.what;
    if (entry.ends) out += " until " + EndText(*entry.ends);
    if (!entry.problem.empty()) AppendTsvEscaped(out += ": ", entry.problem);
    out += '\t';
    AppendTsvEscaped(out, entry.reason);
    out += '\n';
}

void AppendJsonLine(std::string& out, const store::Event& event, const HistoryEntry& entry) {
    out += "{\"seq\": " + std::to_string(event.seq) + ", \"at\": " + std::to_string(event.at) + ", \"at_utc\": \"" +
           FormatIsoUtc(event.at) + "\", \"happened\": " + std::to_string(event.Moment()) + ", \"happened_utc\": \"" +
           FormatIsoUtc(event.Moment()) + "\", \"server\": ";
    AppendJsonString(out, event.server);
    out += ", \"admin\": ";
    AppendJsonString(out, entry.admin);
    out += ", \"what\": \"" + entry.what + "\", \"ends\": ";
    out += !entry.ends        ? std::string("null, \"ends_utc\": null")
           : *entry.ends <= 0 ? std::to_string(*entry.ends) + ", \"ends_utc\": null"
                              : std::to_string(*entry.ends) + ", \"ends_utc\": \"" + FormatIsoUtc(*entry.ends) + "\"";
    out += ", \"reason\": ";
    AppendJsonString(out, entry.reason);
    if (!entry.problem.empty()) AppendJsonString(out += ", \"problem\": ", entry.problem);
    out += "}\n";
}

}  // namespace

int RunHistory(const Command& command, const CommandArguments& parsed, Console& console) {
    // As ban and unban take it: a longer number (a Steam id) is its account id.
    const std::string& idText = parsed.operands[0];
    if (!IsDecimalIdOperand(idText)) return UsageError(command, "ID must be a decimal number", console);
    const auto id = IdAsWritten(idText);
    const auto address = parsed.Value(kStoreOption.name);
    if (!address) return UsageError(command, "--store STORE is needed", console);
    const bool json = parsed.Has("--json-lines");
    std::optional<BanFileKind> kind;
    if (auto status = ParseKindOption(command, parsed, kind, console)) return *status;
    // The ban events of the other kind of file, when --kind names one.
    const int otherBans = !kind                        ? 0
                          : *kind == BanFileKind::List ? static_cast<int>(store::EventKind::BanLine)
                                                       : static_cast<int>(store::EventKind::BanRecord);
    const auto store = OpenStoreOrReport(*address, parsed, console, store::Access::ReadOnly);
    if (!store) return kExitError;
    OutputBuffer output(console.out);
    if (!json) output.Text() += "when\tserver\twho\twhat\treason\n";
    std::uint64_t events = 0;
    try {
        const LocalZoneScope zone;
        store->History(*id, [&](const store::Event& event) {
            if (event.kind == otherBans) return;
            ++events;
            (json ? AppendJsonLine : AppendTableRow)(output.Text(), event, EntryOf(event));
            output.Written();
        });
    } catch (const store::StoreError& error) {
        return ReportStoreError(error, console);
    }
    return events == 0 ? kExitNotFound : kExitSuccess;
}

}  // namespace qev::cli
