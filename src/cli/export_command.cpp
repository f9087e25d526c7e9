// qevban export: the table of a ban file as CSV.
// Its options, operands and help are its entry in command_table.cpp.
#include "ban_file.h"
#include "ban_file_layout.h"
#include "ban_list_file.h"
#include "command_line.h"
#include "commands.h"
#include "cp1251.h"
#include "csv.h"
#include "csv_options.h"
#include "file_save.h"
#include "iso_time.h"
#include "table_loading.h"

namespace qev::cli {
namespace {

// How the CSV is written: by default RFC 4180 in UTF-8; for a spreadsheet
// another delimiter, a byte order mark, or the Windows code page.
struct CsvFormat {
    char delimiter = ',';
    CsvEncoding encoding = CsvEncoding::Utf8;
    bool byteOrderMark = false;
};

// One cell as a CSV field: UTF-8 (or the file's own bytes), and shown as
// text where a spreadsheet would run it as a formula.
std::string CsvField(std::string_view cp1251, CsvEncoding encoding) {
    std::string field = encoding == CsvEncoding::Utf8 ? Cp1251ToUtf8(cp1251) : std::string(cp1251);
    EscapeFormulaStart(field);
    return field;
}

// A ban list row's ban end as ISO 8601 UTC: the moment it stands for, in no
// zone. 0 stays "unbaned"; a negative end is written as its moment, so that
// import gives back the same Minutes.
std::string IsoBanEnd(const BanRow& row) {
    const BanTime end = BanListRowEnd(row);
    return end == 0 ? std::string(kUnbanedText) : FormatIsoUtc(end);
}

// The header record of the captions, then one record per row; with utc a ban
// list's ban ends as ISO 8601 UTC.
std::optional<BanFileError> WriteCsv(const BanTable& table, bool utc, const CsvFormat& format, ByteSink& sink) {
    const bool isoBanEnds = utc && table.ColumnsCount() == layout::kBanListColumns;
    const LocalZoneScope zone;
    BufferedSink buffered(sink);
    std::string text = format.byteOrderMark ? std::string(kUtf8ByteOrderMark) : std::string();
    CsvRecord record;
    for (const BanColumn& column : table.Columns()) record.push_back(CsvField(column.Caption, format.encoding));
    AppendCsvRecord(text, record, format.delimiter);
    for (const BanRow& row : table.Items()) {
        record.clear();
        CellRoom room;
        record.push_back(CsvField(row.Cell(0, room), format.encoding));
        for (const std::string& subItem : row.SubItems()) record.push_back(CsvField(subItem, format.encoding));
        if (isoBanEnds && record.size() > 1) {
            record[1] = IsoBanEnd(row);
            EscapeFormulaStart(record[1]);
        }
        AppendCsvRecord(text, record, format.delimiter);
        if (!buffered.Write(text)) return BanFileError::WriteFailed();
        text.clear();
    }
    if (!buffered.Write(text) || !buffered.Flush()) return BanFileError::WriteFailed();
    return std::nullopt;
}

}  // namespace

int RunExport(const Command& command, const CommandArguments& parsed, Console& console) {
    std::optional<BanFileKind> kind;
    if (auto status = ParseKindOption(command, parsed, kind, console)) return *status;
    CsvFormat format;
    std::optional<char> delimiter;
    if (auto status = ParseDelimiterOption(command, parsed, delimiter, console)) return *status;
    format.delimiter = delimiter.value_or(',');
    if (auto status = ParseEncodingOption(command, parsed, format.encoding, console)) return *status;
    format.byteOrderMark = parsed.Has("--bom");
    if (format.byteOrderMark && format.encoding != CsvEncoding::Utf8)
        return UsageError(command, "--bom is for UTF-8, not for --encoding cp1251", console);

    BanTable table;
    if (!LoadTableOrReport(parsed.operands[0], table, console, {.kind = kind})) return kExitError;
    const bool utc = parsed.Has("--utc");
    const auto target = parsed.Value("--output");
    if (target && !IsStandardStream(*target)) {
        if (auto refused = OverwritesBanFile(*target, parsed.operands[0], true, kind))
            return ReportError(console, *refused);
        auto error =
            SaveFile(PathFromUtf8(*target), [&](ByteSink& sink) { return WriteCsv(table, utc, format, sink); });
        if (error) return ReportError(console, *error);
        return kExitSuccess;
    }
    StreamSink out(console.out);
    if (auto error = WriteCsv(table, utc, format, out)) {
        error->path = "standard output";
        return ReportError(console, *error);
    }
    return kExitSuccess;
}

}  // namespace qev::cli
