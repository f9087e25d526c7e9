// qevban show: the table of a ban file as TSV or JSON.
// Its options, operands and help are its entry in command_table.cpp.
#include "ban_end.h"
#include "ban_file.h"
#include "ban_file_layout.h"
#include "ban_list_file.h"
#include "ban_log_file.h"
#include "command_line.h"
#include "commands.h"
#include "cp1251.h"
#include "escape.h"
#include "iso_time.h"
#include "number_scan.h"
#include "table_loading.h"
#include "time_options.h"

namespace qev::cli {
namespace {

// One TSV line of cells.
template <typename Cells>
void AppendTsvLine(std::string& text, const Cells& cells) {
    bool first = true;
    for (const auto& cell : cells) {
        if (!first) text += '\t';
        first = false;
        AppendTsvCell(text, cell);
    }
    text += '\n';
}

void AppendTsvHeader(std::string& text, const std::vector<BanColumn>& columns) {
    std::vector<std::string_view> captions;
    for (const BanColumn& column : columns) captions.push_back(column.Caption);
    AppendTsvLine(text, captions);
}

// The table a loader would build, written as it streams by: a ban log line
// by line, a ban list record by record. Returns false after an error; rows
// written before a read error stay written, nothing else is.
bool PrintTsv(const std::string& path, std::optional<BanFileKind> kind, OutputBuffer& output, Console& console) {
    if (KindOfFile(path, kind) == BanFileKind::Log) {
        AppendTsvHeader(output.Text(), BanLogColumns(kNoViewWidth));
        LogStreamCounts counts;
        std::vector<std::string_view> fields;
        const bool read = StreamBanLogOrReport(
            path, kind, counts,
            [&](std::string_view run) {
                counts.linesWithoutRow += ForEachRowOfRun(run, fields, [&](const std::vector<std::string_view>& row) {
                    ++counts.rows;
                    AppendTsvLine(output.Text(), row);
                    output.Written();
                });
            },
            console);
        // Only the header can be waiting when the file gave no row.
        if (!read) output.Text().clear();
        return read;
    }
    std::string bytes;
    if (!ReadBytesOrReport(
            path, kind, [&](std::string_view block) { bytes.append(block); }, console))
        return false;
    LoadReport seen;
    seen.read.bytes = bytes.size();
    seen.trailingBytes = bytes.size() % layout::kRecordSize;
    if (!CheckReadOrReport(ReadName(path), BanFileKind::List, bytes.size() / layout::kRecordSize, seen, true, console))
        return false;
    AppendTsvHeader(output.Text(), BanListColumns(kNoViewWidth));
    const LocalZoneScope zone;
    for (std::size_t at = 0; at + layout::kRecordSize <= bytes.size(); at += layout::kRecordSize) {
        BanListRecordTexts texts(bytes.data() + at);
        const std::string_view cells[] = {texts.Id(), texts.End()};
        AppendTsvLine(output.Text(), cells);
        output.Written();
    }
    return true;
}

// The id of a row as the writer reads it ("%u" of the caption in a ban list,
// of the qev_id in a ban log); nothing when the cell holds no number.
std::optional<std::uint32_t> RowId(const BanTable& table, const BanRow& row) {
    const int idCell = table.ColumnsCount() == layout::kBanLogColumns ? 1 : 0;
    if (idCell >= row.CellCount()) return std::nullopt;
    std::size_t pos = 0;
    std::uint32_t id = 0;
    if (!ScanUnsigned(row.Cell(idCell), pos, id)) return std::nullopt;
    return id;
}

// {"id": 1001, "ends": 1828594800, "ends_utc": "2027-12-12T07:00:00Z", "active": true},
// null for what cannot be told.
void AppendBan(std::string& text, const BanTable& table, int i, BanTime now) {
    text += "{\"id\": ";
    const auto id = RowId(table, table.Item(i));
    text += id ? std::to_string(*id) : "null";
    const auto end = BanEndOfRow(table, i);
    if (end) {
        text += ", \"ends\": " + std::to_string(end->end) + ", \"ends_utc\": \"" + FormatIsoUtc(end->end) +
                "\", \"active\": " + (end->EndedBefore(now) ? "false" : "true");
    } else {
        text += R"(, "ends": null, "ends_utc": null, "active": null)";
    }
    text += '}';
}

void PrintBans(const BanTable& table, BanTime now, OutputBuffer& output) {
    const LocalZoneScope zone;
    std::string& text = output.Text();
    text += ", \"bans\": [";
    for (int i = 0; i < table.ItemsCount(); ++i) {
        text += i == 0 ? "\n" : ",\n";
        AppendBan(text, table, i, now);
        output.Written();
    }
    text += table.ItemsCount() == 0 ? "]" : "\n]";
}

void PrintJson(const BanTable& table, BanFileKind kind, std::optional<BanTime> bansAt, OutputBuffer& output) {
    std::string& text = output.Text();
    text += kind == BanFileKind::List ? R"({"kind": "list", "columns": [)" : R"({"kind": "log", "columns": [)";
    for (int i = 0; i < table.ColumnsCount(); ++i) {
        if (i > 0) text += ", ";
        AppendJsonString(text, Cp1251ToUtf8(table.Column(i).Caption));
    }
    text += "], \"rows\": [";
    bool first = true;
    for (const BanRow& row : table.Items()) {
        text += first ? "\n[" : ",\n[";
        first = false;
        AppendJsonString(text, Cp1251ToUtf8(row.Caption()));
        for (const std::string& subItem : row.SubItems()) {
            text += ", ";
            AppendJsonString(text, Cp1251ToUtf8(subItem));
        }
        text += ']';
        output.Written();
    }
    text += first ? "]" : "\n]";
    if (bansAt) PrintBans(table, *bansAt, output);
    output.Text() += "}\n";
}

}  // namespace

int RunShow(const Command& command, const CommandArguments& parsed, Console& console) {
    std::optional<BanFileKind> kind;
    if (auto status = ParseKindOption(command, parsed, kind, console)) return *status;
    BanTime now = 0;
    if (auto status = ParseNowOption(command, parsed, now, console)) return *status;
    if (!parsed.Has("--json") && parsed.Value(kNowOption.name))
        return UsageError(command, "--now needs --json", console);
    const std::string& path = parsed.operands[0];

    OutputBuffer output(console.out);
    if (!parsed.Has("--json")) return PrintTsv(path, kind, output, console) ? kExitSuccess : kExitError;
    BanTable table;
    if (!LoadTableOrReport(path, table, console, {.kind = kind})) return kExitError;
    PrintJson(table, KindOfFile(path, kind), now, output);
    return kExitSuccess;
}

}  // namespace qev::cli
