// qevban find: every cell that contains a text.
// Its options, operands and help are its entry in command_table.cpp.
#include <algorithm>
#include <charconv>
#include <vector>

#include "ban_file_layout.h"
#include "ban_log_file.h"
#include "command_line.h"
#include "commands.h"
#include "cp1251.h"
#include "escape.h"
#include "table_loading.h"
#include "text_pattern.h"

namespace qev::cli {
namespace {

// What to look for and where the hits go.
struct CellFinder {
    const TextPattern& pattern;
    bool exact = false;
    bool countOnly = false;
    std::optional<int> onlyColumn;
    OutputBuffer& output;
    std::uint64_t hits = 0;

    // Whether a cell matches: contains the pattern, or with exact is all of
    // it, letters folded as Find folds them.
    bool Matches(std::string_view cell) const {
        if (exact && cell.size() != pattern.Size()) return false;
        return pattern.FoundIn(cell);
    }

    // Every matching cell of row r (from 0) in the order of the editor's Find
    // and Next: the caption first, then every sub-item.
    template <typename CellOf>
    void VisitRow(std::uint64_t r, int cellCount, CellOf&& cellOf) {
        const int first = onlyColumn ? *onlyColumn - 1 : 0;
        const int last = onlyColumn ? std::min(*onlyColumn, cellCount) : cellCount;
        for (int k = first; k < last; ++k) {
            const std::string_view cell = cellOf(k);
            if (!Matches(cell)) continue;
            ++hits;
            if (countOnly) continue;
            std::string& line = output.Text();
            line += std::to_string(r + 1);
            line += '\t';
            line += std::to_string(k + 1);
            line += '\t';
            AppendTsvCell(line, cell);
            line += '\n';
            output.Written();
        }
    }

    // A run of ban log lines, searched as raw bytes first: only a line that
    // holds the text somewhere is cut into fields. Lines are counted on the
    // way, for the row numbers.
    void VisitRun(std::string_view run, LogStreamCounts& counts, std::vector<std::string_view>& fields) {
        std::size_t nextHit = pattern.FindIn(run);
        while (!run.empty()) {
            if (nextHit == TextPattern::npos) {
                CountLines(run, counts);
                return;
            }
            const std::size_t lineSize = run.find('\n') + 1;  // every line of a run ends with LF
            std::string_view rest = run;
            const std::string_view line = TakeLine(rest);
            if (nextHit >= lineSize) {
                CountLine(line, counts);
                nextHit -= lineSize;
            } else {
                SplitBanLogFields(line, fields);
                if (fields.empty()) {
                    ++counts.linesWithoutRow;
                } else {
                    VisitRow(counts.rows, static_cast<int>(fields.size()),
                             [&](int k) { return fields[static_cast<std::size_t>(k)]; });
                    ++counts.rows;
                }
                nextHit = pattern.FindIn(rest);
            }
            run = rest;
        }
    }

    static void CountLine(std::string_view line, LogStreamCounts& counts) {
        if (LineGivesRow(line))
            ++counts.rows;
        else
            ++counts.linesWithoutRow;
    }
    static void CountLines(std::string_view run, LogStreamCounts& counts) {
        while (!run.empty()) CountLine(TakeLine(run), counts);
    }
};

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
        // Past the table's columns no search can hit what was meant: a typo,
        // not "not banned".
        const bool isLog = KindOfFile(path, kind) == BanFileKind::Log;
        const int columns = isLog ? layout::kBanLogColumns : layout::kBanListColumns;
        if (*onlyColumn > columns)
            return UsageError(command,
                              "--column " + *value + " is past the last column (" +
                                  (isLog ? "a ban log has " : "a ban list has ") + std::to_string(columns) + ")",
                              console);
    }

    // The editor's Find does nothing for an empty box; for a script an empty
    // text is far more likely a mistake than a wish to list every cell.
    if (text.empty()) return ReportError(console, "find: the search text is empty");
    const Utf8DecodeResult pattern = Utf8ToCp1251(text);
    if (!pattern.bytes)
        return ReportError(console, "find: the search text has no Windows-1251 form (at byte " +
                                        std::to_string(pattern.errorOffset + 1) + ")");

    const TextPattern prepared(*pattern.bytes);
    OutputBuffer output(console.out);
    CellFinder finder{prepared, exact, countOnly, onlyColumn, output};
    if (KindOfFile(path, kind) == BanFileKind::Log) {
        // A ban log is searched as it streams by, with no table: memory
        // stays flat however long the log.
        LogStreamCounts counts;
        std::vector<std::string_view> fields;
        if (!StreamBanLogOrReport(
                path, kind, counts, [&](std::string_view run) { finder.VisitRun(run, counts, fields); }, console))
            return kExitError;
    } else {
        BanTable table;
        if (!LoadTableOrReport(path, table, console, {.kind = kind})) return kExitError;
        for (int r = 0; r < table.ItemsCount(); ++r) {
            const BanRow& row = table.Item(r);
            // Texts made on demand (a ban list's two cells) each get their own room.
            CellRoom rooms[2], more;
            finder.VisitRow(static_cast<std::uint64_t>(r), row.CellCount(),
                            [&](int k) { return row.Cell(k, k < 2 ? rooms[k] : more); });
        }
    }
    if (countOnly) output.Text() += std::to_string(finder.hits) + '\n';
    return finder.hits > 0 ? kExitSuccess : kExitNotFound;
}

}  // namespace qev::cli
