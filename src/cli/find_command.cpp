// qevban find: every cell that contains a text.
// Its options, operands and help are its entry in command_table.cpp.
#include <algorithm>
#include <charconv>

#include "command_line.h"
#include "commands.h"
#include "cp1251.h"
#include "escape.h"
#include "row_search.h"
#include "table_loading.h"

namespace qev::cli {
namespace {

// Whether a cell matches: contains the pattern, or with exact is all of it,
// letters folded as Find folds them.
bool Matches(std::string_view cell, std::string_view pattern, bool exact) {
    if (exact && cell.size() != pattern.size()) return false;
    return ContainsText(cell, pattern);
}

// A column number from 1; nothing for any other text.
std::optional<int> ParseColumn(std::string_view text) {
    int column = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), column);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || column < 1) return std::nullopt;
    return column;
}

}  // namespace

int RunFind(const Command& command, const CommandArguments& parsed, Console& console) {
    std::optional<BanFileKind> kind;
    if (auto status = ParseKindOption(command, parsed, kind, console)) return *status;
    const std::string& path = parsed.operands[0];
    const std::string& text = parsed.operands[1];
    const bool exact = parsed.Has("--exact");
    const bool countOnly = parsed.Has("--count");
    std::optional<int> onlyColumn;
    if (const auto value = parsed.Value("--column")) {
        onlyColumn = ParseColumn(*value);
        if (!onlyColumn)
            return UsageError(command, "--column needs a column number from 1, not '" + *value + "'", console);
    }

    // The editor's Find does nothing for an empty box; for a script an empty
    // text is far more likely a mistake than a wish to list every cell.
    if (text.empty()) return ReportError(console, "find: the search text is empty");
    const Utf8DecodeResult pattern = Utf8ToCp1251(text);
    if (!pattern.bytes)
        return ReportError(console, "find: the search text has no Windows-1251 form (at byte " +
                                        std::to_string(pattern.errorOffset + 1) + ")");

    BanTable table;
    if (!LoadTableOrReport(path, table, console, {.kind = kind})) return kExitError;

    // Cells in the order of the editor's Find and Next: row by row, the
    // caption first, then every sub-item.
    OutputBuffer output(console.out);
    std::uint64_t hits = 0;
    for (int r = 0; r < table.ItemsCount(); ++r) {
        const BanRow& row = table.Item(r);
        const int first = onlyColumn ? *onlyColumn - 1 : 0;
        const int last = onlyColumn ? std::min(*onlyColumn, row.CellCount()) : row.CellCount();
        for (int k = first; k < last; ++k) {
            if (!Matches(row.Cell(k), *pattern.bytes, exact)) continue;
            ++hits;
            if (countOnly) continue;
            std::string& line = output.Text();
            line += std::to_string(r + 1);
            line += '\t';
            line += std::to_string(k + 1);
            line += '\t';
            AppendTsvCell(line, row.Cell(k));
            line += '\n';
            output.Written();
        }
    }
    if (countOnly) output.Text() += std::to_string(hits) + '\n';
    return hits > 0 ? kExitSuccess : kExitNotFound;
}

}  // namespace qev::cli
