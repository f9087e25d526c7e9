#include "ban_log_file.h"

#include "opened_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

#include "ban_file_layout.h"
#include "cp1251.h"

namespace qev {
std::vector<BanColumn> BanLogColumns() {
    std::vector<BanColumn> columns;
    for (const char* caption :
         {"Имя/Name", "qev_id", "Дата/Date", "Срок бана/Ban for", "IP", "ПричинаReason", "Админ/Admin"})
        columns.push_back(BanColumn{Cp1251(caption)});
    return columns;
}

namespace {

// The next marker (4 bytes, "_" first) at or after p. Eight bytes are looked
// at a time for an "_", and only those are compared with the marker.
std::size_t FindMarker(std::string_view line, std::size_t p, std::string_view marker) {
    const char* text = line.data();
    const std::size_t size = line.size();
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
        for (; p + 8 <= size; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, text + p, sizeof word);
            const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(marker[0]));
            // A high bit for each zero byte of x (and maybe a byte above one).
            for (std::uint64_t hits = (x - kOnes) & ~x & kHighs; hits != 0; hits &= hits - 1) {
                const std::size_t at = p + static_cast<std::size_t>(std::countr_zero(hits) / 8);
                if (at + marker.size() <= size && std::memcmp(text + at, marker.data(), marker.size()) == 0) return at;
            }
        }
    }
    for (; p + marker.size() <= size; ++p)
        if (text[p] == marker[0] && std::memcmp(text + p, marker.data(), marker.size()) == 0) return p;
    return std::string_view::npos;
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
        // The writer puts the next field right after: no search for its start.
        while (line.substr(p, layout::kFieldStart.size()) == layout::kFieldStart) {
            const std::size_t next = FindMarker(line, p + layout::kFieldStart.size(), layout::kFieldEnd);
            if (next == std::string_view::npos) return;
            fields.push_back(line.substr(p + layout::kFieldStart.size(), next - p - layout::kFieldStart.size()));
            p = next + layout::kFieldEnd.size();
        }
    }
}

bool LineGivesRow(std::string_view line) {
    const std::size_t start = FindMarker(line, 0, layout::kFieldStart);
    return start != std::string_view::npos &&
           FindMarker(line, start + layout::kFieldStart.size(), layout::kFieldEnd) != std::string_view::npos;
}

namespace {

// The rows of the lines in [begin, end) of an image that rows' arena keeps;
// returns how many lines gave none. A line ends at LF; a CR right before it
// (or before the end of the image) is no part of the line.
std::uint64_t ParseLines(const char* begin, const char* end, BanRows& rows) {
    std::vector<std::string_view> fields;
    std::uint64_t linesWithoutRow = 0;
    for (const char* at = begin; at < end;) {
        const auto* lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        const char* lineEnd = lf != nullptr ? lf : end;
        const bool cr = lineEnd > at && lineEnd[-1] == '\r';
        const std::string_view line(at, static_cast<std::size_t>(lineEnd - at) - (cr ? 1 : 0));
        SplitBanLogFields(line, fields);
        if (fields.empty())
            ++linesWithoutRow;
        else
            rows.rows.push_back(rows.arena->AddLine(line, fields, cr && lf != nullptr));
        at = lineEnd + 1;
    }
    return linesWithoutRow;
}

// About how many rows [begin, end) holds, from the lines of its first 64 KiB.
std::size_t ExpectedRows(const char* begin, const char* end) {
    const auto bytes = static_cast<std::size_t>(end - begin);
    const std::size_t sample = std::min<std::size_t>(bytes, 64 << 10);
    const auto lines = static_cast<std::size_t>(std::count(begin, begin + sample, '\n'));
    if (sample == 0 || lines == 0) return 1;
    return static_cast<std::size_t>(static_cast<double>(lines) / static_cast<double>(sample) *
                                    static_cast<double>(bytes) * 1.05) +
           16;
}

}  // namespace

void BanLogParser::Reserve(std::size_t bytes) {
    if (bytes <= capacity_) return;
    LargeBlock grown = NewLargeBlock(bytes, false, true);
    if (size_ > 0) std::memcpy(grown.get(), image_.get(), size_);
    image_ = std::move(grown);
    capacity_ = bytes;
}

// What Room() gives at least; also what the image has beyond a known size,
// so that the read that finds the end needs no larger image.
constexpr std::size_t kLeastRoom = 1 << 16;

void BanLogParser::ExpectBytes(std::uint64_t bytes) {
    Reserve(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, MaxReadBytes())) + kLeastRoom);
}

std::pair<char*, std::size_t> BanLogParser::Room() {
    if (capacity_ - size_ < kLeastRoom) Reserve(std::max(size_ + (std::size_t{1} << 20), capacity_ * 2));
    return {image_.get() + size_, capacity_ - size_};
}

void BanLogParser::Feed(std::string_view block) {
    if (image_ && block.data() == image_.get() + size_) {  // read into Room()
        size_ += block.size();
        return;
    }
    if (size_ + block.size() > capacity_) Reserve(std::max(size_ + block.size(), capacity_ * 2));
    if (!block.empty()) std::memcpy(image_.get() + size_, block.data(), block.size());
    size_ += block.size();
}

BanRows BanLogParser::Finish() {
    BanRows rows;
    const char* begin = image_.get();
    const char* end = begin + size_;
    const char* cut = end;
    if (size_ >= twoThreadsFrom_ && size_ > 0) {
        const char* from = begin + (cutAt_ > 0 ? std::min(cutAt_, size_) : size_ / 2);
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
        if (lf != nullptr) cut = lf + 1;
    }
    BanRows tail;
    std::uint64_t tailWithoutRow = 0;
    std::thread second;
    if (cut < end) {
        tail.rows.reserve(ExpectedRows(cut, end));
        second = std::thread([&] { tailWithoutRow = ParseLines(cut, end, tail); });
    }
    // Room for the tail's rows too, which come after these: the rows are
    // not moved into a third, fresh vector (fresh memory is slow to touch).
    rows.rows.reserve(ExpectedRows(begin, end));
    linesWithoutRow_ += ParseLines(begin, cut, rows);
    if (second.joinable()) {
        second.join();
        linesWithoutRow_ += tailWithoutRow;
        rows.Append(std::move(tail));
    }
    rows.arena->KeepImage(std::move(image_));
    size_ = capacity_ = 0;
    return rows;
}

std::optional<BanFileError> LoadBanLog(const std::filesystem::path& path, BanTable& table,
                                       LoadReport* report, bool wantHash, std::shared_ptr<const OpenedFile> file) {
    if (auto error = OpenForReading(path, file)) return error;
    BanLogParser parser;
    parser.ExpectBytes(file->Size());
    ReadInfo read;
    const BlockRoom room = [&] { return parser.Room(); };
    if (auto error = ReadFileBlocks(
            file, path, [&](std::string_view block) { parser.Feed(block); }, &read, wantHash, &room))
        return error;
    BanRows rows = parser.Finish();
    if (report != nullptr) {
        report->read = read;
        report->trailingBytes = 0;
        report->linesWithoutRow = parser.LinesWithoutRow();
    }
    table.Assign(BanLogColumns(), std::move(rows));
    return std::nullopt;
}

std::optional<BanFileError> CheckBanLog(const BanTable& table) {
    CellRoom room;
    for (int i = 0; i < table.ItemsCount(); ++i) {
        const BanRow& row = table.Item(i);
        // A line as the reader split it holds neither: it ended at the first
        // LF and each field at its first end marker.
        if (row.IsReaderLine()) continue;
        for (int k = 0; k < row.CellCount(); ++k) {
            const std::string_view cell = row.Cell(k, room);
            if (cell.find('\n') != std::string_view::npos)
                return BanFileError::RefusedRowError(i + 1, k + 1, Reason::FieldHoldsLineFeed);
            if (cell.find(layout::kFieldEnd) != std::string_view::npos)
                return BanFileError::RefusedRowError(i + 1, k + 1, Reason::FieldHoldsEndMarker);
        }
    }
    return std::nullopt;
}

std::optional<BanFileError> SaveBanLog(const BanTable& table, ByteSink& out) {
    if (auto refused = CheckBanLog(table)) return refused;
    return WriteCheckedBanLog(table, out);
}

std::string_view BanLogLineBytes(const BanRow& row, std::string& room) {
    const std::string_view line = row.SourceLine();
    if (!line.empty()) return line;
    const int fields = 1 + std::max(row.SubItemsCount(), layout::kLogSubItems);
    room.assign(layout::kLineStart);
    CellRoom cell;
    for (int k = 0; k < fields; ++k) {
        room += layout::kFieldStart;
        if (k < row.CellCount()) room += row.Cell(k, cell);
        room += layout::kFieldEnd;
    }
    (room += layout::kLineEnd) += layout::kLineBreak;
    return room;
}

std::optional<BanFileError> WriteCheckedBanLog(const BanTable& table, ByteSink& out) {
    BufferedSink buffered(out);
    bool ok = true;
    // Untouched lines that the writer would write as they are go out as they
    // are, neighbours in the file in one piece.
    std::string_view run;
    std::string room;
    for (const BanRow& row : table.Items()) {
        const std::string_view line = row.SourceLine();
        if (!line.empty() && run.data() + run.size() == line.data()) {
            run = std::string_view(run.data(), run.size() + line.size());
            continue;
        }
        ok = buffered.Write(run);
        run = line;
        if (line.empty()) ok = ok && buffered.Write(BanLogLineBytes(row, room));
        if (!ok) break;
    }
    ok = ok && buffered.Write(run);
    if (!buffered.Flush() || !ok) {
        return BanFileError::WriteFailed();
    }
    return std::nullopt;
}

}  // namespace qev
