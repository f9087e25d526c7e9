// qevban find [--kind list|log] FILE TEXT
#include "command_line.h"
#include "commands.h"
#include "cp1251.h"
#include "escape.h"
#include "row_search.h"
#include "table_loading.h"

namespace qev::cli {

int RunFind(std::span<const std::string> args, Console& console) {
    static const CommandSyntax kSyntax{"find", {kKindOption}, 2};
    CommandArguments parsed;
    if (auto status = ParseCommandArguments(kSyntax, args, parsed, console)) return *status;
    std::optional<BanFileKind> kind;
    if (auto status = ParseKindOption(kSyntax, parsed, kind, console)) return *status;
    const std::string& path = parsed.operands[0];
    const std::string& text = parsed.operands[1];

    // The editor's Find does nothing for an empty box; for a script an empty
    // text is far more likely a mistake than a wish to list every cell.
    if (text.empty()) return ReportError(console, "find: the search text is empty");
    const Utf8DecodeResult pattern = Utf8ToCp1251(text);
    if (!pattern.bytes)
        return ReportError(console, "find: the search text has no Windows-1251 form (at byte " +
                                        std::to_string(pattern.errorOffset + 1) + ")");

    BanTable table;
    if (!LoadTableOrReport(path, table, console, {.kind = kind})) return kExitError;

    OutputBuffer output(console.out);
    RowSearch search;
    int hits = 0;
    for (RowSearch::Result result = search.Find(table, *pattern.bytes); result.outcome == RowSearch::Outcome::Hit;
         result = search.Next(table, path)) {
        const SearchHit& hit = result.hit;
        std::string& line = output.Text();
        line += std::to_string(hit.row + 1);
        line += '\t';
        line += std::to_string(hit.column + 1);
        line += '\t';
        AppendTsvCell(line, table.Item(hit.row).Cell(hit.column));
        line += '\n';
        output.Written();
        ++hits;
    }
    return hits > 0 ? kExitSuccess : kExitNotFound;
}

}  // namespace qev::cli
