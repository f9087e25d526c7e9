// The text ban log file (qev_ban.log) and its seven-column table. The reader
// takes bytes exactly: a line ends at LF, a CR right before that LF is dropped,
// every other byte (a lone CR, 0x1A, NUL) is field data, and lines have no
// length limit. The writer stores every field whole and refuses fields that
// could not be read back (a LF or the field end marker in them).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ban_file_error.h"
#include "ban_table.h"
#include "file_io.h"
#include "load_report.h"

namespace qev {

// Replaces the table's columns and rows with the file's lines. On an error the table is unchanged.
// With report, says what was read (the hash of the bytes only when wantHash).
// Reads file when it is already open, else opens path.
std::optional<BanFileError> LoadBanLog(const std::filesystem::path& path, BanTable& table,
                                       LoadReport* report = nullptr, bool wantHash = false,
                                       std::shared_ptr<const OpenedFile> file = nullptr);

// The seven ban log columns.
std::vector<BanColumn> BanLogColumns();

// Cuts blocks of a ban log, fed in order, into runs of whole lines, each
// line ended by LF (a last line without one gets it), so that a caller can
// scan many lines in one go. A run lives until the next call.
class BanLogLineRuns {
public:
    template <typename OnRun>
    void Feed(std::string_view block, OnRun&& onRun) {
        if (!pending_.empty()) {
            const std::size_t lf = block.find('\n');
            if (lf == std::string_view::npos) {
                pending_.append(block);
                return;
            }
            pending_.append(block.substr(0, lf + 1));
            onRun(std::string_view(pending_));
            pending_.clear();
            block.remove_prefix(lf + 1);
        }
        const std::size_t lastLf = block.rfind('\n');
        if (lastLf == std::string_view::npos) {
            pending_.assign(block);
            return;
        }
        onRun(block.substr(0, lastLf + 1));
        pending_.assign(block.substr(lastLf + 1));
    }

    template <typename OnRun>
    void Finish(OnRun&& onRun) {
        if (!pending_.empty()) {
            pending_ += '\n';
            onRun(std::string_view(pending_));
        }
        pending_.clear();
        pending_.shrink_to_fit();
    }

private:
    std::string pending_;  // the start of a line cut by a block boundary
};

// The first line of a run without its LF, and without a CR right before
// that LF; the run then starts after the LF.
inline std::string_view TakeLine(std::string_view& run) {
    const std::size_t lf = run.find('\n');
    std::string_view line = run.substr(0, lf);
    run.remove_prefix(lf == std::string_view::npos ? run.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The fields of a line: the bytes between each "_!za" and the next "_!zb";
// an unfinished last field is dropped.
void SplitBanLogFields(std::string_view line, std::vector<std::string_view>& fields);
// Whether the line holds a complete field, and so gives a row.
bool LineGivesRow(std::string_view line);

// Calls onRow(fields) for each line of a run that gives a row, in order;
// returns how many lines gave none. fields is the caller's scratch list.
template <typename OnRow>
std::uint64_t ForEachRowOfRun(std::string_view run, std::vector<std::string_view>& fields, OnRow&& onRow) {
    std::uint64_t linesWithoutRow = 0;
    while (!run.empty()) {
        SplitBanLogFields(TakeLine(run), fields);
        if (fields.empty())
            ++linesWithoutRow;
        else
            onRow(fields);
    }
    return linesWithoutRow;
}

// Makes the rows of a ban log from its bytes fed in order. It keeps the
// bytes (one image per load) and each row points into them: a line costs
// the offsets of its fields, never a copy of them. An image of more than a
// few MiB is cut at line ends and parsed on two threads; the rows are the
// same as one thread makes.
class BanLogParser {
public:
    // Feeds a block; one read into Room() is taken where it lies.
    void Feed(std::string_view block);
    // A place at the end of the image for the next block to be read into.
    std::pair<char*, std::size_t> Room();
    BanRows Finish();
    // Lines fed so far that held no complete first field (known at Finish).
    std::uint64_t LinesWithoutRow() const { return linesWithoutRow_; }
    // The size of the whole file, when known: the image is then sized once.
    void ExpectBytes(std::uint64_t bytes);
    // Images of at least this many bytes are parsed on two threads, cut at
    // the first line end at or after cutAt (the middle when 0). For tests.
    void SetTwoThreadsFrom(std::size_t bytes, std::size_t cutAt = 0) {
        twoThreadsFrom_ = bytes;
        cutAt_ = cutAt;
    }

private:
    void Reserve(std::size_t bytes);
    LargeBlock image_;
    std::size_t size_ = 0, capacity_ = 0;
    std::size_t twoThreadsFrom_ = std::size_t{4} << 20, cutAt_ = 0;
    std::uint64_t linesWithoutRow_ = 0;
};

// The bytes the writer writes for row, CR LF included: the line the reader
// found, when the writer would write it as it is, else a line made in room.
std::string_view BanLogLineBytes(const BanRow& row, std::string& room);

// The first cell the writer cannot store so that it reads back: one that
// holds a line feed or the field end marker.
std::optional<BanFileError> CheckBanLog(const BanTable& table);

// Checks every row, then writes one line per row: the caption and all of its
// sub-items, at least six (missing ones as empty fields). Writes nothing when
// a row is refused.
std::optional<BanFileError> SaveBanLog(const BanTable& table, ByteSink& out);
// The same for a table that has passed CheckBanLog since its last change.
std::optional<BanFileError> WriteCheckedBanLog(const BanTable& table, ByteSink& out);

}  // namespace qev
