#include "ban_log_file.h"

#include "opened_file.h"

#include <algorithm>

#include "ban_file_layout.h"
#include "cp1251.h"

namespace qev {
std::vector<BanColumn> BanLogColumns(int viewWidth) {
    const int width = viewWidth / 7 - 3;
    std::vector<BanColumn> columns;
    for (const char* caption :
         {"Имя/Name", "qev_id", "Дата/Date", "Срок бана/Ban for", "IP", "ПричинаReason", "Админ/Admin"})
        columns.push_back(BanColumn{Cp1251(caption), width});
    return columns;
}

namespace {

// The next marker at or after p. Fields are mostly a few bytes long, where a
// plain loop beats memchr's start-up; past that the library search takes over.
std::size_t FindMarker(std::string_view line, std::size_t p, std::string_view marker) {
    const std::size_t nearEnd = std::min(line.size(), p + 32);
    for (; p + marker.size() <= nearEnd; ++p)
        if (line[p] == marker[0] && line.substr(p, marker.size()) == marker) return p;
    return line.find(marker, p);
}

}  // namespace

void SplitBanLogFields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t p = 0;
    for (;;) {
        const std::size_t start = FindMarker(line, p, layout::kFieldStart);
        if (start == std::string_view::npos) break;
        const std::size_t begin = start + layout::kFieldStart.size();
        const std::size_t end = FindMarker(line, begin, layout::kFieldEnd);
        if (end == std::string_view::npos) break;  // an unfinished field is dropped
        fields.push_back(line.substr(begin, end - begin));
        p = end + layout::kFieldEnd.size();
    }
}

bool LineGivesRow(std::string_view line) {
    const std::size_t start = FindMarker(line, 0, layout::kFieldStart);
    return start != std::string_view::npos &&
           FindMarker(line, start + layout::kFieldStart.size(), layout::kFieldEnd) != std::string_view::npos;
}

void BanLogParser::AddLines(std::string_view run) {
    linesWithoutRow_ += ForEachRowOfRun(
        run, fields_, [this](const std::vector<std::string_view>& fields) { rows_.Add(fields.data(), fields.size()); });
}

void BanLogParser::Feed(std::string_view block) {
    lines_.Feed(block, [this](std::string_view run) { AddLines(run); });
    const bool first = fedBytes_ == 0;
    fedBytes_ += block.size();
    if (first && expectedBytes_ > fedBytes_ && !rows_.rows.empty()) {
        // Rows as dense as in the first block, and a little room.
        const double rowsPerByte = static_cast<double>(rows_.rows.size()) / static_cast<double>(fedBytes_);
        rows_.rows.reserve(static_cast<std::size_t>(rowsPerByte * static_cast<double>(expectedBytes_) * 1.05) + 16);
    }
}

BanRows BanLogParser::Finish() {
    lines_.Finish([this](std::string_view run) { AddLines(run); });
    return std::move(rows_);
}

std::optional<BanFileError> LoadBanLog(const std::filesystem::path& path, int viewWidth, BanTable& table,
                                       LoadReport* report, bool wantHash, std::shared_ptr<const OpenedFile> file) {
    if (auto error = OpenForReading(path, file)) return error;
    BanLogParser parser;
    parser.ExpectBytes(file->Size());
    ReadInfo read;
    if (auto error = ReadFileBlocks(
            file, path, [&](std::string_view block) { parser.Feed(block); }, &read, wantHash))
        return error;
    BanRows rows = parser.Finish();
    if (report != nullptr) {
        report->read = read;
        report->trailingBytes = 0;
        report->linesWithoutRow = parser.LinesWithoutRow();
    }
    table.Assign(BanLogColumns(viewWidth), std::move(rows));
    return std::nullopt;
}

std::optional<BanFileError> CheckBanLog(const BanTable& table) {
    for (int i = 0; i < table.ItemsCount(); ++i) {
        const BanRow& row = table.Item(i);
        // All cells at once first; a marker made of the end of one cell and
        // the start of the next is sorted out cell by cell.
        const std::string_view bytes = row.CellBytes();
        if (bytes.find('\n') == std::string_view::npos && bytes.find(layout::kFieldEnd) == std::string_view::npos)
            continue;
        for (int k = 0; k < row.CellCount(); ++k) {
            const std::string_view cell = row.Cell(k);
            if (cell.find('\n') != std::string_view::npos)
                return BanFileError::RefusedRowError(i + 1, k + 1, "the field holds a line feed");
            if (cell.find(layout::kFieldEnd) != std::string_view::npos)
                return BanFileError::RefusedRowError(i + 1, k + 1, "the field holds the field end marker \"_!zb\"");
        }
    }
    return std::nullopt;
}

std::optional<BanFileError> SaveBanLog(const BanTable& table, ByteSink& out) {
    if (auto refused = CheckBanLog(table)) return refused;
    return WriteCheckedBanLog(table, out);
}

std::optional<BanFileError> WriteCheckedBanLog(const BanTable& table, ByteSink& out) {
    BufferedSink buffered(out);
    bool ok = true;
    for (const BanRow& row : table.Items()) {
        const int fields = 1 + std::max(row.SubItemsCount(), layout::kLogSubItems);
        ok = ok && buffered.Write(layout::kLineStart);
        for (int k = 0; k < fields && ok; ++k) {
            ok = buffered.Write(layout::kFieldStart);
            if (k < row.CellCount()) ok = ok && buffered.Write(row.Cell(k));
            ok = ok && buffered.Write(layout::kFieldEnd);
        }
        ok = ok && buffered.Write(layout::kLineEnd) && buffered.Write(layout::kLineBreak);
        if (!ok) break;
    }
    if (!buffered.Flush() || !ok) {
        return BanFileError::WriteFailed();
    }
    return std::nullopt;
}

}  // namespace qev
