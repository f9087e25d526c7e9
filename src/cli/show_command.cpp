// qevban show: the table of a ban file as TSV or JSON.
// Its options, operands and help are its entry in command_table.cpp.
#include <functional>

#include "ban_end.h"
#include "ban_file.h"
#include "ban_file_layout.h"
#include "ban_list_file.h"
#include "ban_log_file.h"
#include "command_line.h"
#include "commands.h"
#include "convert_error.h"
#include "cp1251.h"
#include "escape.h"
#include "iso_time.h"
#include "number_scan.h"
#include "str_to_int.h"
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

// What a streamed row brings: its cells, and for a ban list record the
// Minutes it keeps.
using OnStreamedRow = std::function<void(const std::vector<std::string_view>& cells, std::optional<std::int32_t>)>;

// The rows a loader would build, handed to onRow as the file streams by: a
// ban log line by line, a ban list record by record. onColumns gets the
// table's columns first. Returns false after an error; rows handed on
// before a read error stay handed on, and the output is cleared of the rest.
bool StreamRows(const std::string& path, std::optional<BanFileKind> kind, OutputBuffer& output, Console& console,
                const std::function<void(const std::vector<BanColumn>&)>& onColumns, const OnStreamedRow& onRow) {
    if (KindOfFile(path, kind) == BanFileKind::Log) {
        onColumns(BanLogColumns());
        LogStreamCounts counts;
        std::vector<std::string_view> fields;
        const bool read = StreamBanLogOrReport(
            path, kind, counts,
            [&](std::string_view run) {
                counts.linesWithoutRow += ForEachRowOfRun(run, fields, [&](const std::vector<std::string_view>& row) {
                    ++counts.rows;
                    onRow(row, std::nullopt);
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
    onColumns(BanListColumns());
    const LocalZoneScope zone;
    std::vector<std::string_view> cells(2);
    ForEachBanListRecord(bytes, [&](const BanListRecordTexts& texts) {
        cells[0] = texts.Id();
        cells[1] = texts.End();
        onRow(cells, texts.Minutes());
    });
    return true;
}

// The table as TSV, written as it streams by.
bool PrintTsv(const std::string& path, std::optional<BanFileKind> kind, OutputBuffer& output, Console& console) {
    return StreamRows(
        path, kind, output, console,
        [&](const std::vector<BanColumn>& columns) { AppendTsvHeader(output.Text(), columns); },
        [&](const std::vector<std::string_view>& cells, std::optional<std::int32_t>) {
            AppendTsvLine(output.Text(), cells);
            output.Written();
        });
}

// "id": 1001, "ends": 1828594800, "ends_utc": "2027-12-12T07:00:00Z", "active": true
// with null for what cannot be told.
void AppendBanFields(std::string& text, std::optional<std::uint32_t> id, std::optional<BanEnd> end, BanTime now) {
    text += "\"id\": ";
    text += id ? std::to_string(*id) : "null";
    if (end) {
        text += ", \"ends\": " + std::to_string(end->end) + ", \"ends_utc\": \"" + FormatIsoUtc(end->end) +
                "\", \"active\": " + (end->EndedBefore(now) ? "false" : "true");
    } else {
        text += R"(, "ends": null, "ends_utc": null, "active": null)";
    }
}

// {"id": 1001, "ends": 1828594800, "ends_utc": "2027-12-12T07:00:00Z", "active": true}
void AppendBan(std::string& text, const BanTable& table, int i, BanTime now) {
    text += '{';
    AppendBanFields(text, RowIdAsWritten(table, table.Item(i)), BanEndOfRow(table, i), now);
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
        CellRoom room;
        AppendJsonString(text, Cp1251ToUtf8(row.Cell(0, room)));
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

// The end of a streamed row by the rules of purge: a ban list record's
// Minutes, a ban log row's date plus its length; nothing when it cannot be
// judged. Needs a LocalZoneScope.
std::optional<BanEnd> StreamedRowEnd(const std::vector<std::string_view>& cells, std::optional<std::int32_t> minutes) {
    if (minutes) return BanEnd{BanTime{*minutes} * 60, false};
    if (cells.size() < 4) return std::nullopt;
    try {
        return LogBanEnd(cells[2], StrToInt(cells[3]));
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

// One JSON object per row, written as the file streams by:
// {"row": 1, "cells": [...], "id": ..., "ends": ..., "ends_utc": ..., "active": ...}
bool PrintJsonLines(const std::string& path, std::optional<BanFileKind> kind, BanTime now, OutputBuffer& output,
                    Console& console) {
    const LocalZoneScope zone;
    std::uint64_t row = 0;
    std::string utf8;
    return StreamRows(
        path, kind, output, console, [](const std::vector<BanColumn>&) {},
        [&](const std::vector<std::string_view>& cells, std::optional<std::int32_t> minutes) {
            std::string& text = output.Text();
            text += "{\"row\": " + std::to_string(++row) + ", \"cells\": [";
            for (std::size_t k = 0; k < cells.size(); ++k) {
                if (k > 0) text += ", ";
                utf8.clear();
                utf8 = Cp1251ToUtf8(cells[k]);
                AppendJsonString(text, utf8);
            }
            text += "], ";
            const auto idCell = static_cast<std::size_t>(IdCell(minutes ? BanFileKind::List : BanFileKind::Log));
            AppendBanFields(text, idCell < cells.size() ? IdAsWritten(cells[idCell]) : std::nullopt,
                            StreamedRowEnd(cells, minutes), now);
            text += "}\n";
            output.Written();
        });
}

}  // namespace

int RunShow(const Command& command, const CommandArguments& parsed, Console& console) {
    std::optional<BanFileKind> kind;
    if (auto status = ParseKindOption(command, parsed, kind, console)) return *status;
    BanTime now = 0;
    if (auto status = ParseNowOption(command, parsed, now, console)) return *status;
    const bool jsonLines = parsed.Has("--json-lines");
    if (jsonLines && parsed.Has("--json"))
        return UsageError(command, "--json and --json-lines exclude each other", console);
    if (!parsed.Has("--json") && !jsonLines && parsed.Value(kNowOption.name))
        return UsageError(command, "--now needs --json", console);  // or --json-lines
    const std::string& path = parsed.operands[0];

    OutputBuffer output(console.out);
    if (jsonLines) return PrintJsonLines(path, kind, now, output, console) ? kExitSuccess : kExitError;
    if (!parsed.Has("--json")) return PrintTsv(path, kind, output, console) ? kExitSuccess : kExitError;
    BanTable table;
    if (!LoadTableOrReport(path, table, console, {.kind = kind})) return kExitError;
    PrintJson(table, KindOfFile(path, kind), now, output);
    return kExitSuccess;
}

}  // namespace qev::cli
