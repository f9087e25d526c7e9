// qevban export FILE [--output OUT] [--kind list|log]
#include "ban_file.h"
#include "command_line.h"
#include "commands.h"
#include "cp1251.h"
#include "csv.h"
#include "file_save.h"
#include "table_loading.h"

namespace qev::cli {
namespace {

class StreamSink : public ByteSink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    bool Write(std::string_view bytes) override {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out_);
    }

private:
    std::ostream& out_;
};

BanFileError WriteFailed() {
    BanFileError error;
    error.kind = BanFileError::Kind::CannotWrite;
    error.reason = "write failed";
    return error;
}

// One cell as a CSV field: UTF-8, and shown as text where a spreadsheet
// would run it as a formula.
std::string CsvField(std::string_view cp1251) {
    std::string field = Cp1251ToUtf8(cp1251);
    EscapeFormulaStart(field);
    return field;
}

// The header record of the captions, then one record per row.
std::optional<BanFileError> WriteCsv(const BanTable& table, ByteSink& sink) {
    BufferedSink buffered(sink);
    std::string text;
    CsvRecord record;
    for (const BanColumn& column : table.Columns()) record.push_back(CsvField(column.Caption));
    AppendCsvRecord(text, record);
    for (const BanRow& row : table.Items()) {
        record.clear();
        record.push_back(CsvField(row.Caption()));
        for (const std::string& subItem : row.SubItems()) record.push_back(CsvField(subItem));
        AppendCsvRecord(text, record);
        if (!buffered.Write(text)) return WriteFailed();
        text.clear();
    }
    if (!buffered.Write(text) || !buffered.Flush()) return WriteFailed();
    return std::nullopt;
}

}  // namespace

int RunExport(std::span<const std::string> args, Console& console) {
    static const CommandSyntax kSyntax{"export", {{"--output", true}, kKindOption}, 1};
    CommandArguments parsed;
    if (auto status = ParseCommandArguments(kSyntax, args, parsed, console)) return *status;
    std::optional<BanFileKind> kind;
    if (auto status = ParseKindOption(kSyntax, parsed, kind, console)) return *status;

    BanTable table;
    if (!LoadTableOrReport(parsed.operands[0], table, console, {.kind = kind})) return kExitError;
    if (const auto target = parsed.Value("--output")) {
        auto error = SaveFile(*target, [&](ByteSink& sink) { return WriteCsv(table, sink); });
        if (error) return ReportError(console, *error);
        return kExitSuccess;
    }
    StreamSink out(console.out);
    if (auto error = WriteCsv(table, out)) {
        error->path = "standard output";
        return ReportError(console, *error);
    }
    return kExitSuccess;
}

}  // namespace qev::cli
