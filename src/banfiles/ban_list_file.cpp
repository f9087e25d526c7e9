/*
 * Turns the 8-byte records of a ban list into table rows and rows back into records. Loading feeds
 * file blocks to BanListParser, which carries a record split between blocks, and Finish learns the
 * zone offsets that the rows' texts will need. Saving takes a row's source record when it has one
 * and otherwise rebuilds it from the cells, which is why CheckBanList has to pass before
 * WriteCheckedBanList runs.
 */
#include "ban_list_file.h"

#include "opened_file.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "ban_file_layout.h"
#include "ban_time.h"
#include "cp1251.h"
#include "number_scan.h"
#include "string_list_error.h"
#include "zone_model.h"

namespace qev {
namespace {

std::uint32_t GetLittle32(const char* p) {
    // Read as unsigned, since a plain char of 0x80 or more may be negative. Bytes 10 27 00 00
    // (hex) give 0x2710, which is 10000.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

void PutLittle32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::size_t FormatBanListId(std::uint32_t id, char* out) {
    // Ten characters fit the largest id, 4294967295. No terminating zero is written, so callers
    // must use the returned length, which is 10 for every id.
    char* end = std::to_chars(out, out + 10, id).ptr;
    while (end < out + 10) *end++ = ' ';
    return static_cast<std::size_t>(end - out);
}

BanListRecordTexts::BanListRecordTexts(const char* record)
    : idSize_(FormatBanListId(GetLittle32(record + layout::kIdOffset), id_)),
      endSize_(0),
      minutes_(static_cast<std::int32_t>(GetLittle32(record + layout::kMinutesOffset))) {
    // Set in the body because minutes_ is declared, and so initialised, after endSize_. Widening
    // to 64 bits first keeps large minute counts from overflowing when multiplied by 60.
    endSize_ = FormatBanTime(std::int64_t{minutes_} * 60, end_);
}

BanTime BanListRowEnd(const BanRow& row) {
    // Tested before the kept minutes, so a row without the cell throws even if it has them.
    // CheckBanList refuses such rows earlier.
    if (row.SubItemsCount() < 1) throw EStringListError(0);
    const auto minutes = row.KeptValue();
    if (minutes && row.HoldsReaderTexts()) return BanTime{*minutes} * 60;
    CellRoom room;
    const std::string_view cell = row.Cell(1, room);
    if (minutes) {
        char text[32];
        const BanTime end = BanTime{*minutes} * 60;
        // The kept minutes win while they still format to the cell's text; parsing could not tell
        // apart two times that share one text.
        if (std::string_view(text, FormatBanTime(end, text)) == cell) return end;
    }
    return ParseBanTime(cell);
}

std::string FormatBanListId(std::uint32_t id) {
    char text[16];
    return std::string(text, FormatBanListId(id, text));
}

std::vector<BanColumn> BanListColumns() {
    return {BanColumn{"qev_id"}, BanColumn{Cp1251("Бан до / Ban for")}};
}

void BanListParser::ExpectBytes(std::uint64_t bytes) {
    rows_.rows.reserve(static_cast<std::size_t>(bytes / layout::kRecordSize));
}

void BanListParser::AddRecord(const char* record) {
    const auto minutes = static_cast<std::int32_t>(GetLittle32(record + layout::kMinutesOffset));
    rows_.rows.push_back(rows_.arena->Record(GetLittle32(record + layout::kIdOffset), minutes));
    // An end of 0 or less means no ban, so no zone stretch is marked for it.
    if (minutes <= 0) return;
    if (const auto stretch = ZoneModel::StretchOf(BanTime{minutes} * 60)) {
        if (stretches_.empty()) stretches_.resize(ZoneModel::StretchCount());
        // Marking a flag per stretch lets Finish learn each one once, however many rows fall in
        // it.
        stretches_[*stretch] = true;
    }
}

void BanListParser::Feed(std::string_view block) {
    // Completes the record left over from the last block. With blocks of 5 and 11 bytes, the
    // second gives 3 bytes to the first record and its other 8 form the next.
    if (pendingSize_ > 0) {
        const std::size_t take = std::min(block.size(), layout::kRecordSize - pendingSize_);
        std::memcpy(pending_ + pendingSize_, block.data(), take);
        pendingSize_ += take;
        block.remove_prefix(take);
        // The block was too short to finish the record, so the bytes wait for the next call.
        if (pendingSize_ < layout::kRecordSize) return;
        AddRecord(pending_);
        pendingSize_ = 0;
    }
    std::size_t at = 0;
    for (; at + layout::kRecordSize <= block.size(); at += layout::kRecordSize) AddRecord(block.data() + at);
    // Fewer than 8 bytes remain here, so they fit in pending_, which is free by now.
    pendingSize_ = block.size() - at;
    std::memcpy(pending_, block.data() + at, pendingSize_);
}

BanRows BanListParser::Finish() {
    // Learnt now, the texts made later are those of the zone as it is now.
    const ZoneModel& zone = rows_.arena->Zone();
    for (std::size_t stretch = 0; stretch < stretches_.size(); ++stretch)
        if (stretches_[stretch]) zone.LearnStretch(stretch);
    // Moves out the rows but leaves pendingSize_, which LoadBanList reads through TrailingBytes
    // afterwards.
    return std::move(rows_);
}

BanRows ParseBanList(std::string_view bytes) {
    BanListParser parser;
    parser.ExpectBytes(bytes.size());
    parser.Feed(bytes);
    return parser.Finish();
}

std::optional<BanFileError> LoadBanList(const std::filesystem::path& path, BanTable& table,
                                        LoadReport* report, bool wantHash, std::shared_ptr<const OpenedFile> file) {
    if (auto error = OpenForReading(path, file)) return error;
    BanListParser parser;
    parser.ExpectBytes(std::min<std::uint64_t>(file->Size(), MaxReadBytes()));
    ReadInfo read;
    if (auto error = ReadFileBlocks(
            file, path, [&](std::string_view block) { parser.Feed(block); }, &read, wantHash))
        return error;
    // Assigned only after the whole read succeeded, which keeps the table unchanged on an error.
    table.Assign(BanListColumns(), parser.Finish());
    if (report != nullptr) {
        report->read = read;
        report->trailingBytes = parser.TrailingBytes();
        report->linesWithoutRow = 0;
    }
    return std::nullopt;
}

std::optional<BanFileError> CheckBanList(const BanTable& table) {
    CellRoom room;
    for (int i = 0; i < table.ItemsCount(); ++i) {
        const BanRow& row = table.Item(i);
        if (row.HoldsReaderTexts()) continue;  // a record as read: an id and an end
        // Errors count rows and columns from 1, so cell 0 is reported as column 1.
        if (!IdAsWritten(row.Cell(0, room))) return BanFileError::RefusedRowError(i + 1, 1, Reason::IdHoldsNoNumber);
        if (row.SubItemsCount() < 1) return BanFileError::RefusedRowError(i + 1, 2, Reason::RowHasNoBanEnd);
    }
    return std::nullopt;
}

std::optional<BanFileError> SaveBanList(const BanTable& table, ByteSink& out) {
    if (auto refused = CheckBanList(table)) return refused;
    return WriteCheckedBanList(table, out);
}

void PutBanListRecord(const BanListRecord& record, char* out) {
    PutLittle32(out + layout::kIdOffset, record.id);
    // Negative minutes survive the cast: -1 is stored as FF FF FF FF and reads back as -1.
    PutLittle32(out + layout::kMinutesOffset, static_cast<std::uint32_t>(record.minutes));
}

BanListRecord BanListRecordOfRow(const BanRow& row, CellRoom& room) {
    if (const std::optional<BanListRecord> source = row.SourceRecord()) return *source;
    // A row that passed CheckBanList has an id, so the 0 is not used for it. The division turns
    // seconds into minutes.
    return {IdAsWritten(row.Cell(0, room)).value_or(0), static_cast<std::int32_t>(BanListRowEnd(row) / 60)};
}

std::optional<BanFileError> WriteCheckedBanList(const BanTable& table, ByteSink& out) {
    // Held across the loop because BanListRowEnd may format or parse local times for any row.
    const LocalZoneScope zone;
    BufferedSink buffered(out);
    CellRoom room;
    for (const BanRow& row : table.Items()) {
        char record[layout::kRecordSize];
        PutBanListRecord(BanListRecordOfRow(row, room), record);
        if (!buffered.Write(std::string_view(record, sizeof record))) break;
    }
    // Records may still sit in the buffer, so success is known only after the flush.
    if (!buffered.Flush()) {
        return BanFileError::WriteFailed();
    }
    return std::nullopt;
}

}  // namespace qev
