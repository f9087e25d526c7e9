// qevban merge: ban files of one kind into one, for servers that share bans.
// Its options, operands and help are its entry in command_table.cpp.
#include <algorithm>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "ban_file.h"
#include "ban_file_layout.h"
#include "ban_list_file.h"
#include "ban_log_file.h"
#include "command_line.h"
#include "commands.h"
#include "number_scan.h"
#include "file_io.h"
#include "table_edit.h"
#include "table_loading.h"

namespace qev::cli {
namespace {

// The merged table as it grows, input by input.
class Merger {
public:
    explicit Merger(BanFileKind kind) : kind_(kind) {}

    // A ban list row: one per id, at the place its id was first seen, with
    // the latest end of them all. A ban log row: kept unless an earlier row
    // is the same, cell for cell (the same line, byte for byte).
    void Add(const BanRow& row) {
        ++read_;
        if (kind_ == BanFileKind::List)
            AddListRow(row);
        else if (seenLines_.insert(LineKey(row)).second)
            rows_.push_back(BanRow::Owning(row));
    }

    std::uint64_t Read() const { return read_; }
    std::vector<BanRow> TakeRows() { return std::move(rows_); }

private:
    void AddListRow(const BanRow& row) {
        // A ban list's caption always holds its id.
        CellRoom room;
        const std::uint32_t id = IdAsWritten(row.Cell(0, room)).value_or(0);
        const auto [seen, isNew] = placeOfId_.try_emplace(id, rows_.size());
        if (isNew) {
            rows_.push_back(BanRow::Owning(row));
        } else if (BanListRowEnd(row) > BanListRowEnd(rows_[seen->second])) {
            rows_[seen->second] = BanRow::Owning(row);
        }
    }

    // The cells with their lengths, so that no two rows share a key.
    static std::string LineKey(const BanRow& row) {
        std::string key;
        CellRoom room;
        for (int k = 0; k < row.CellCount(); ++k) {
            const std::string_view cell = row.Cell(k, room);
            key += std::to_string(cell.size());
            key += ':';
            key += cell;
        }
        return key;
    }

    BanFileKind kind_;
    std::vector<BanRow> rows_;
    std::unordered_map<std::uint32_t, std::size_t> placeOfId_;
    std::unordered_set<std::string> seenLines_;
    std::uint64_t read_ = 0;
};

// The one kind of every input: --kind, or else each name's own, which must
// agree. Nothing after a reported error.
std::optional<BanFileKind> KindOfInputs(std::span<const std::string> inputs, std::optional<BanFileKind> kind,
                                        Console& console) {
    if (kind) return kind;
    const BanFileKind first = KindOfFile(inputs[0], std::nullopt);
    for (const std::string& input : inputs)
        if (KindOfFile(input, std::nullopt) != first) {
            ReportError(console, "merge: " + input + " is named as another kind of ban file than " + inputs[0] +
                                     "; every file of a merge is of one kind (pass --kind list or --kind log)");
            return std::nullopt;
        }
    return first;
}

// Whether input names the file OUT names (an existing one).
bool IsTarget(const std::string& input, const std::string& target) {
    if (IsStandardStream(input) || IsStandardStream(target)) return false;
    const auto a = IdentifyFile(PathFromUtf8(input));
    const auto b = IdentifyFile(PathFromUtf8(target));
    return a && b && a->SameFile(*b);
}

// The inputs merged in order into table; table's own rows (OUT's) stand
// where OUT is an input (null). Returns the summary line.
std::string MergeInto(BanTable& table, BanFileKind kind, const std::vector<std::unique_ptr<BanTable>>& inputs) {
    Merger merger(kind);
    for (const auto& input : inputs)
        for (const BanRow& row : (input ? *input : table).Items()) merger.Add(row);
    BanRows rows;
    rows.rows = merger.TakeRows();
    const std::size_t merged = rows.rows.size();
    table.Assign(kind == BanFileKind::List ? BanListColumns() : BanLogColumns(),
                 std::move(rows));
    return "merged " + std::to_string(merged) + " rows from " + std::to_string(inputs.size()) + " files (" +
           std::to_string(merger.Read() - merged) + " duplicates)";
}

}  // namespace

int RunMerge(const Command& command, const CommandArguments& parsed, Console& console) {
    std::optional<BanFileKind> kindOption;
    if (auto status = ParseKindOption(command, parsed, kindOption, console)) return *status;
    const std::string& target = parsed.operands[0];
    const std::span<const std::string> inputs = std::span<const std::string>(parsed.operands).subspan(1);
    if (std::count_if(inputs.begin(), inputs.end(), [](const std::string& in) { return IsStandardStream(in); }) > 1)
        return UsageError(command, "standard input (\"-\") can be read only once", console);
    const auto kind = KindOfInputs(inputs, kindOption, console);
    if (!kind) return kExitError;

    // OUT's own rows are read under its lock below, with whatever a server
    // appends meanwhile; every other input is read once, here.
    std::vector<std::unique_ptr<BanTable>> tables;
    for (const std::string& input : inputs) {
        tables.emplace_back();
        if (IsTarget(input, target)) continue;
        tables.back() = std::make_unique<BanTable>();
        if (!LoadTableOrReport(input, *tables.back(), console, {.kind = *kind})) return kExitError;
    }
    BanTable table;
    const bool live = !IsStandardStream(target) && IdentifyFile(PathFromUtf8(target)).has_value();
    if (!live) {
        const std::string summary = MergeInto(table, *kind, tables);
        if (auto status = WriteTableOrReport(table, target, kindOption, console)) return *status;
        // A table on standard output keeps that stream to itself.
        (IsStandardStream(target) ? console.err : console.out) << summary << '\n';
        return kExitSuccess;
    }
    MergeInto(table, *kind, {});
    if (auto wrong = WrongKindToWrite(target, table, kindOption)) return ReportError(console, *wrong);
    TableEditRequest request;
    request.path = request.target = target;
    request.kind = *kind;
    request.doneWord = "merged";
    return EditTable(
        request,
        [&](BanTable& out) {
            EditOutcome outcome;
            outcome.summary = MergeInto(out, *kind, tables);
            return outcome;
        },
        console);
}

}  // namespace qev::cli
