// qevban import: a ban file from a CSV table.
// Its options, operands and help are its entry in command_table.cpp.
#include <cstdint>
#include <cstdio>
#include <limits>

#include "ban_file.h"
#include "ban_file_layout.h"
#include "ban_time.h"
#include "command_line.h"
#include "commands.h"
#include "cp1251.h"
#include "csv.h"
#include "csv_options.h"
#include "error_reason_text.h"
#include "file_io.h"
#include "iso_time.h"
#include "plain_id.h"
#include "table_loading.h"

namespace qev::cli {
namespace {

std::string Where(const std::string& path, std::size_t record, std::size_t field) {
    return path + ": record " + std::to_string(record) + ", field " + std::to_string(field) + ": ";
}

// Why a field has no Windows-1251 form: a character the code page lacks
// (named by its code point) or bytes that are not UTF-8.
std::string WhyNoCp1251(const Utf8DecodeResult& decoded) {
    if (decoded.unmapped != 0) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(decoded.unmapped));
        return std::string("the character ") + code + " has no Windows-1251 byte";
    }
    return "the text is not UTF-8 (at byte " + std::to_string(decoded.errorOffset + 1) + " of the field)";
}

// The Minutes a ban list record keeps for an ISO 8601 ban end (seconds
// dropped as the writer drops them); nothing for text that is no such time or
// a moment no record holds.
std::optional<std::int32_t> IsoBanEndMinutes(std::string_view cell) {
    const auto moment = ParseIsoTime(cell);
    if (!moment) return std::nullopt;
    const BanTime minutes = *moment / 60;
    if (minutes < std::numeric_limits<std::int32_t>::min() || minutes > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(minutes);
}

// The first ban log qev_id that is no plain number, and how many more there
// are: free text to the anti-cheat, but worth one warning.
struct LogIdNotes {
    std::size_t firstRecord = 0;
    std::string firstId;
    std::size_t more = 0;

    void Note(std::size_t record, const std::string& id) {
        if (id.empty() || PlainDecimalId(id)) return;
        if (firstRecord == 0) {
            firstRecord = record;
            firstId = id;
        } else {
            ++more;
        }
    }
    void Report(const std::string& path, Console& console) const {
        if (firstRecord == 0) return;
        ReportWarning(console, Where(path, firstRecord, 2) + "the qev_id '" + firstId + "' is not a plain number" +
                                   (more > 0 ? " (nor is " + std::to_string(more) + " more)" : "") +
                                   "; imported as it stands");
    }
};

// The CSV being read: its path and the encoding of its text.
struct CsvSource {
    const std::string& path;
    CsvEncoding encoding;

    // A field as it stands in the CSV, as UTF-8 for a message.
    std::string Shown(const std::string& field) const {
        return encoding == CsvEncoding::Utf8 ? field : Cp1251ToUtf8(field);
    }
};

// One CSV record (r from 0) as a row of the table; returns the exit status
// of an error it reported.
std::optional<int> AddRecord(const CsvSource& csv, std::size_t r, const CsvRecord& record, bool isList, BanRows& rows,
                             LogIdNotes& logIds, Console& console) {
    const std::string& csvPath = csv.path;
    std::vector<std::string> cells;
    for (std::size_t f = 0; f < record.size(); ++f) {
        Utf8DecodeResult bytes;
        if (csv.encoding == CsvEncoding::Utf8)
            bytes = Utf8ToCp1251(record[f]);
        else
            bytes.bytes = record[f];
        if (!bytes.bytes) return ReportError(console, Where(csvPath, r + 1, f + 1) + WhyNoCp1251(bytes));
        UnescapeFormulaStart(*bytes.bytes);  // the apostrophe is the same byte in both encodings
        cells.push_back(std::move(*bytes.bytes));
    }
    // A ban list's id is what the anti-cheat matches players by: one that a
    // spreadsheet reformatted would name another player.
    if (isList && !PlainDecimalId(cells[0]))
        return ReportError(console, Where(csvPath, r + 1, 1) + "the id '" + csv.Shown(record[0]) + "' is not " +
                                        std::string(kPlainIdRange));
    if (!isList && cells.size() > 1) logIds.Note(r + 1, csv.Shown(record[1]));
    // An ISO 8601 ban end names one moment in every zone: the row keeps
    // its Minutes, as a row read from a ban list does, and the cell shows
    // them as ban time text.
    std::optional<std::int32_t> keptMinutes;
    if (isList && cells.size() > 1 && LooksLikeIsoDate(cells[1])) {
        keptMinutes = IsoBanEndMinutes(cells[1]);
        if (keptMinutes) cells[1] = BanTimeToText(BanTime{*keptMinutes} * 60);
    }
    // The writer stores a ban end that names no time as "unbaned": a
    // spreadsheet that rewrote the dates in its own form would lift bans.
    if (isList && cells.size() > 1 && !keptMinutes && (LooksLikeIsoDate(cells[1]) || ParseBanTime(cells[1]) == -1))
        return ReportError(console, Where(csvPath, r + 1, 2) + "the ban end '" + csv.Shown(record[1]) +
                                        "' names no time (write it as 05 Mar 2021 14:30, or unbaned)");
    std::vector<std::string_view> views(cells.begin(), cells.end());
    if (views.empty()) views.emplace_back();
    rows.Add(views.data(), views.size(), keptMinutes);
    return std::nullopt;
}

}  // namespace

int RunImport(const Command& command, const CommandArguments& parsed, Console& console) {
    std::optional<BanFileKind> kind;
    if (auto status = ParseKindOption(command, parsed, kind, console)) return *status;
    CsvEncoding encoding = CsvEncoding::Utf8;
    if (auto status = ParseEncodingOption(command, parsed, encoding, console)) return *status;
    const std::string& csvPath = parsed.operands[0];
    const std::string& target = parsed.operands[1];

    std::string text;
    if (auto error = ReadInput(csvPath, console.in, [&](std::string_view block) { text.append(block); }))
        return ReportError(console, *error);
    // A spreadsheet in a Russian locale separates by ";"; the header tells.
    const char delimiter = DetectCsvDelimiter(
        text, {static_cast<std::size_t>(layout::kBanListColumns), static_cast<std::size_t>(layout::kBanLogColumns)});
    CsvTable csv = ParseCsv(text, delimiter);
    text = std::string();
    if (csv.error) return ReportError(console, Where(csvPath, csv.error->record, csv.error->field) + csv.error->reason);
    if (csv.records.empty()) return ReportError(console, csvPath + ": no header record");

    const CsvRecord& header = csv.records.front();
    if (header.size() != layout::kBanListColumns && header.size() != layout::kBanLogColumns)
        return ReportError(console, csvPath + ": record 1: the header has " + std::to_string(header.size()) +
                                        " fields; 2 (a ban list) or 7 (a ban log) are expected");
    const bool isList = header.size() == layout::kBanListColumns;
    std::vector<BanColumn> columns;
    for (std::string caption : header) {
        UnescapeFormulaStart(caption);
        columns.push_back(BanColumn{caption});
    }

    const LocalZoneScope zone;
    BanRows rows;
    rows.rows.reserve(csv.records.size() - 1);
    LogIdNotes logIds;
    for (std::size_t r = 1; r < csv.records.size(); ++r) {
        if (auto status = AddRecord({csvPath, encoding}, r, csv.records[r], isList, rows, logIds, console))
            return *status;
        csv.records[r] = CsvRecord();
    }
    BanTable table;
    table.Assign(std::move(columns), std::move(rows));

    // Refused rows are named as records of the CSV, where the user fixes them.
    if (auto refused = CheckBanTable(table))
        return ReportError(console, Where(csvPath, static_cast<std::size_t>(refused->row) + 1,
                                          static_cast<std::size_t>(refused->column)) +
                                        ReasonText(refused->reason, Language::English));
    logIds.Report(csvPath, console);
    if (auto refused = OverwritesBanFile(target, parsed.operands[0], false, kind))
        return ReportError(console, *refused);
    if (auto status = WriteTableOrReport(table, target, kind, console)) return *status;
    return kExitSuccess;
}

}  // namespace qev::cli
