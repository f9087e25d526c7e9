#include "ban_list_file.h"

#include "opened_file.h"

#include <charconv>
#include <cstdint>

#include "ban_file_layout.h"
#include "ban_time.h"
#include "cp1251.h"
#include "number_scan.h"

namespace qev {
namespace {

std::uint32_t GetLittle32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

void PutLittle32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// "%-10u" into out (room for 10 bytes at least); returns the length.
std::size_t FormatBanListIdTo(std::uint32_t id, char* out) {
    char* end = std::to_chars(out, out + 10, id).ptr;
    while (end < out + 10) *end++ = ' ';
    return static_cast<std::size_t>(end - out);
}

}  // namespace

BanListRecordTexts::BanListRecordTexts(const char* record)
    : idSize_(FormatBanListIdTo(GetLittle32(record + layout::kIdOffset), id_)),
      endSize_(0),
      minutes_(static_cast<std::int32_t>(GetLittle32(record + layout::kMinutesOffset))) {
    endSize_ = FormatBanTime(std::int64_t{minutes_} * 60, end_);
}

BanTime BanListRowEnd(const BanRow& row) {
    const std::string_view cell = row.SubItemsGet(0);
    if (const auto minutes = row.KeptValue()) {
        char text[32];
        const BanTime end = BanTime{*minutes} * 60;
        if (std::string_view(text, FormatBanTime(end, text)) == cell) return end;
    }
    return ParseBanTime(cell);
}

std::string FormatBanListId(std::uint32_t id) {
    char text[16];
    return std::string(text, FormatBanListIdTo(id, text));
}

std::vector<BanColumn> BanListColumns(int viewWidth) {
    const int width = viewWidth / 2 - 10;
    return {BanColumn{"qev_id", width}, BanColumn{Cp1251("Бан до / Ban for"), width}};
}

BanRows ParseBanList(std::string_view bytes) {
    const LocalZoneScope zone;
    BanRows rows;
    rows.rows.reserve(bytes.size() / layout::kRecordSize);
    ForEachBanListRecord(bytes, [&](const BanListRecordTexts& texts) {
        const std::string_view cells[] = {texts.Id(), texts.End()};
        rows.Add(cells, 2, texts.Minutes());
    });
    return rows;
}

std::optional<BanFileError> LoadBanList(const std::filesystem::path& path, int viewWidth, BanTable& table,
                                        LoadReport* report, bool wantHash, std::shared_ptr<const OpenedFile> file) {
    // A ban list is small next to its table (8 bytes a row): read it whole.
    if (auto error = OpenForReading(path, file)) return error;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), MaxReadBytes())));
    ReadInfo read;
    if (auto error = ReadFileBlocks(
            file, path, [&](std::string_view block) { bytes.append(block); }, &read, wantHash))
        return error;
    table.Assign(BanListColumns(viewWidth), ParseBanList(bytes));
    if (report != nullptr) {
        report->read = read;
        report->trailingBytes = bytes.size() % layout::kRecordSize;
        report->linesWithoutRow = 0;
    }
    return std::nullopt;
}

std::optional<BanFileError> CheckBanList(const BanTable& table) {
    for (int i = 0; i < table.ItemsCount(); ++i) {
        const BanRow& row = table.Item(i);
        if (!IdAsWritten(row.Caption())) return BanFileError::RefusedRowError(i + 1, 1, "the qev_id holds no number");
        if (row.SubItemsCount() < 1) return BanFileError::RefusedRowError(i + 1, 2, "the row has no ban end");
    }
    return std::nullopt;
}

std::optional<BanFileError> SaveBanList(const BanTable& table, ByteSink& out) {
    if (auto refused = CheckBanList(table)) return refused;
    return WriteCheckedBanList(table, out);
}

std::optional<BanFileError> WriteCheckedBanList(const BanTable& table, ByteSink& out) {
    const LocalZoneScope zone;
    BufferedSink buffered(out);
    for (const BanRow& row : table.Items()) {
        const std::uint32_t id = IdAsWritten(row.Caption()).value_or(0);
        const auto minutes = static_cast<std::int32_t>(BanListRowEnd(row) / 60);
        char record[layout::kRecordSize];
        PutLittle32(record + layout::kIdOffset, id);
        PutLittle32(record + layout::kMinutesOffset, static_cast<std::uint32_t>(minutes));
        if (!buffered.Write(std::string_view(record, sizeof record))) break;
    }
    if (!buffered.Flush()) {
        return BanFileError::WriteFailed();
    }
    return std::nullopt;
}

}  // namespace qev
