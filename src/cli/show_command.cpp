// qevban show [--json] [--kind list|log] FILE
#include "ban_file.h"
#include "command_line.h"
#include "commands.h"
#include "cp1251.h"
#include "escape.h"
#include "table_loading.h"

namespace qev::cli {
namespace {

void PrintTsv(const BanTable& table, OutputBuffer& output) {
    std::string& text = output.Text();
    for (int i = 0; i < table.ColumnsCount(); ++i) {
        if (i > 0) text += '\t';
        AppendTsvCell(text, table.Column(i).Caption);
    }
    text += '\n';
    for (const BanRow& row : table.Items()) {
        AppendTsvCell(text, row.Caption());
        for (const std::string& subItem : row.SubItems()) {
            text += '\t';
            AppendTsvCell(text, subItem);
        }
        text += '\n';
        output.Written();
    }
}

void PrintJson(const BanTable& table, BanFileKind kind, OutputBuffer& output) {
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
    text += first ? "]}\n" : "\n]}\n";
}

}  // namespace

int RunShow(std::span<const std::string> args, Console& console) {
    static const CommandSyntax kSyntax{"show", {{"--json", false}, kKindOption}, 1};
    CommandArguments parsed;
    if (auto status = ParseCommandArguments(kSyntax, args, parsed, console)) return *status;
    std::optional<BanFileKind> kind;
    if (auto status = ParseKindOption(kSyntax, parsed, kind, console)) return *status;
    const std::string& path = parsed.operands[0];

    BanTable table;
    if (!LoadTableOrReport(path, table, console, {.kind = kind})) return kExitError;
    OutputBuffer output(console.out);
    if (parsed.Has("--json"))
        PrintJson(table, KindOfFile(path, kind), output);
    else
        PrintTsv(table, output);
    return kExitSuccess;
}

}  // namespace qev::cli
