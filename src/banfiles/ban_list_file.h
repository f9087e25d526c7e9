// The binary ban list file (qev_ban.dat) and its two-column table: column 0
// "qev_id" holds the id formatted "%-10u", column 1 "Бан до / Ban for" the
// ban end as ban time text. See ban_file_layout.h for the bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ban_file_error.h"
#include "ban_file_layout.h"
#include "ban_table.h"
#include "ban_time.h"
#include "file_io.h"
#include "load_report.h"

namespace qev {

// Replaces the table's columns and rows with the file's records. On an error the table is unchanged.
// With report, says what was read (the hash of the bytes only when wantHash).
// Reads file when it is already open, else opens path.
std::optional<BanFileError> LoadBanList(const std::filesystem::path& path, BanTable& table,
                                        LoadReport* report = nullptr, bool wantHash = false,
                                        std::shared_ptr<const OpenedFile> file = nullptr);

// The rows of a ban list held in memory (for tests and fuzzing).
BanRows ParseBanList(std::string_view bytes);

// The two ban list columns.
std::vector<BanColumn> BanListColumns();

// The first row the writer cannot store: a caption with no number (after
// optional white space and one sign no digit follows), or no sub-item 0.
std::optional<BanFileError> CheckBanList(const BanTable& table);

// Checks every row, then writes one record per row (Id from the caption read
// as "%u", Minutes = BanListRowEnd / 60). Writes nothing when a row is
// refused.
std::optional<BanFileError> SaveBanList(const BanTable& table, ByteSink& out);
// The same for a table that has passed CheckBanList since its last change.
std::optional<BanFileError> WriteCheckedBanList(const BanTable& table, ByteSink& out);

// The record the writer writes for a row that passed CheckBanList: the one
// it was read from, else its id and BanListRowEnd / 60. Keep a
// LocalZoneScope around the calls for many rows.
BanListRecord BanListRecordOfRow(const BanRow& row, CellRoom& room);
// The record's 8 bytes, little-endian, at out.
void PutBanListRecord(const BanListRecord& record, char* out);

// The ban end a row stands for: the Minutes it was loaded with (kept exactly,
// negative ones and the repeated hour included) while its ban end cell still
// holds the text the reader made of them; otherwise ParseBanTime of the
// cell. Throws EStringListError when the row has no sub-item 0.
BanTime BanListRowEnd(const BanRow& row);

// "%-10u": the id's digits, padded on the right with blanks to 10 characters.
std::string FormatBanListId(std::uint32_t id);
// The same written into out (room for 10 bytes at least); returns its length.
std::size_t FormatBanListId(std::uint32_t id, char* out);

// Makes the rows of a ban list from its bytes fed in order, record by record:
// each row holds its record and makes its texts when asked, through the zone
// as it was at the start (the offsets of every ban end are learnt at Finish).
class BanListParser {
public:
    void Feed(std::string_view block);
    // The size of the whole file, when known, to size the row list once.
    void ExpectBytes(std::uint64_t bytes);
    BanRows Finish();
    // Bytes after the last whole record (a record cut short).
    std::size_t TrailingBytes() const { return pendingSize_; }

private:
    void AddRecord(const char* record);
    BanRows rows_;
    std::vector<bool> stretches_;  // the zone's stretches that ban ends fall in
    char pending_[layout::kRecordSize];
    std::size_t pendingSize_ = 0;
};

// The two cells the reader makes of one 8-byte record, without a table.
// Needs the local zone in place (LocalZoneScope) for the ban end.
class BanListRecordTexts {
public:
    explicit BanListRecordTexts(const char* record);
    std::string_view Id() const { return {id_, idSize_}; }
    std::string_view End() const { return {end_, endSize_}; }
    std::int32_t Minutes() const { return minutes_; }

private:
    char id_[16];
    char end_[32];
    std::size_t idSize_, endSize_;
    std::int32_t minutes_;
};

// Hands onRecord the texts of each whole 8-byte record of bytes, in order;
// trailing bytes of a record cut short are left out. Needs the local zone in
// place (LocalZoneScope).
template <typename OnRecord>
void ForEachBanListRecord(std::string_view bytes, OnRecord&& onRecord) {
    for (std::size_t at = 0; at + layout::kRecordSize <= bytes.size(); at += layout::kRecordSize)
        onRecord(BanListRecordTexts(bytes.data() + at));
}

}  // namespace qev
