#include "file_sync.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <span>
#include <unordered_set>

#include "ban_file_layout.h"
#include "ban_list_file.h"
#include "ban_log_file.h"
#include "ban_time.h"
#include "iso_time.h"
#include "number_scan.h"
#include "sync_events.h"
#include "table_loading.h"

namespace qev::cli {
namespace {

// Rows pushed per statement batch.
constexpr std::size_t kPushBatch = 2048;
// Rows pushed ahead per transaction: a large push goes in units of its own,
// so that no sync holds the store's write lock for long. The first unit
// has kAheadChunk rows; each next one as many as take about kAheadSeconds
// by the last one's pace.
constexpr int kAheadChunk = 20000;
constexpr double kAheadSeconds = 0.5;
// Unban checks past which every unban is read at once.
constexpr std::size_t kChecksForAll = 4096;

// A refused row or event, reported by Edit.
struct Refused {
    std::string message;
};

std::span<const store::EventKind> PulledKinds(BanFileKind kind) {
    static constexpr store::EventKind kLog[] = {store::EventKind::BanLine, store::EventKind::Unban};
    static constexpr store::EventKind kList[] = {store::EventKind::BanRecord, store::EventKind::Unban};
    return kind == BanFileKind::Log ? std::span<const store::EventKind>(kLog)
                                    : std::span<const store::EventKind>(kList);
}

bool IsBan(const store::Event& event) {
    return event.kind == static_cast<int>(store::EventKind::BanLine) ||
           event.kind == static_cast<int>(store::EventKind::BanRecord);
}

}  // namespace

store::FileKind StoreFileKind(BanFileKind kind) {
    return kind == BanFileKind::Log ? store::FileKind::Log : store::FileKind::List;
}

EditOutcome FileSync::Edit(BanTable& table, Console& console) {
    EditOutcome outcome;
    try {
        if (auto refused = CheckBanTable(table)) {
            outcome.error = ReportError(console, path_ + ": " + refused->Message());
            return outcome;
        }
        if (!begun_) Start(console, TableBytes(table));
        if (!reseedChecked_ && !pullOnly_) {
            reseedChecked_ = true;
            // Every live ban again: the pull from the start of the store.
            if (WentBack(table, console) && !reseed_) ReadEvents(console, 0, TableBytes(table));
        }
        Push(table, console);
        ApplyEvents(table);
        // The mark of the edited table: the hash goes on from the rows it
        // has taken while the run only appended rows after them.
        if (rewritten_) hash_ = RowsHash(), hashed_ = 0;
        hash_.Feed(kind_, table, hashed_, table.ItemsCount());
        next_.seq = ReadOrAddedSeq();
        next_.markRows = table.ItemsCount();
        next_.markHash = hash_.Value();
        next_.markLast = table.ItemsCount() > 0 ? HashOfRow(table, table.ItemsCount() - 1) : 0;
        MarkBytes(table);
    } catch (const store::StoreError& error) {
        outcome.error = ReportStoreError(error, console);
        return outcome;
    } catch (const Refused& refused) {
        outcome.error = ReportError(console, refused.message);
        return outcome;
    }
    outcome.save = counts_.pulled > 0 || counts_.unbanned > 0 || counts_.merged > 0;
    // Pulled rows after the file's own, none of them changed: appended, as ban appends.
    outcome.onlyAppended = !rewritten_;
    return outcome;
}

// The cursor goes past the events this sync read and added, never further:
// a row written straight into the store with a seq far above them would
// otherwise take every cursor past the bans that come after it.
std::int64_t FileSync::ReadOrAddedSeq() const {
    return std::max({cursor_.seq, lastRead_, store_.LastAddedSeq()});
}

// Written when anything but its time changed; then with the store's time.
std::optional<store::Cursor> FileSync::NewCursor() const {
    if (pullOnly_) return std::nullopt;
    store::Cursor cursor = next_;
    cursor.syncedAt = cursor_.syncedAt;
    if (cursor == cursor_) return std::nullopt;
    cursor.syncedAt = arrival_;
    return cursor;
}

// The bytes the writer makes of table, as the file holds them once saved.
std::uint64_t FileSync::TableBytes(const BanTable& table) const {
    if (kind_ == BanFileKind::List) return static_cast<std::uint64_t>(table.ItemsCount()) * layout::kRecordSize;
    const LocalZoneScope zone;
    std::uint64_t bytes = 0;
    std::string room;
    for (const BanRow& row : table.Items()) bytes += BanLogLineBytes(row, room).size();
    return bytes;
}

// Begins the unit: the store's clock, this server's cursor (refused when it
// is another file's), and the events after it.
void FileSync::Start(Console& console, std::uint64_t fileBytes) {
    store_.Begin();
    begun_ = true;
    arrival_ = store_.Now();
    if (auto warning = ClockWarning(std::time(nullptr), arrival_)) {
        clockOff_ = true;
        ReportWarning(console, path_ + ": " + *warning);
    }
    if (pullOnly_) {
        // No cursor of its own: every ban, checked against the file.
        ReadEvents(console, 0, fileBytes);
        return;
    }
    cursor_ = store_.ReadCursor(actor_.server, StoreFileKind(kind_));
    if (AnotherFilesName(cursor_))
        throw Refused{path_ + ": server '" + actor_.server + "' syncs " + cursor_.file +
                      " with this store; give each its own --server NAME (or --reseed to move the name to this "
                      "file); nothing was written"};
    next_ = cursor_;
    next_.file = fileName_;
    ReadEvents(console, reseed_ ? 0 : cursor_.seq, fileBytes);
}

// Reads the events after seq. One that no file may hold is skipped with a
// warning; the cursor moves past it, so it is met once. The pull stops
// before it would make a file of fileBytes larger than --max-bytes.
void FileSync::ReadEvents(Console& console, std::int64_t seq, std::uint64_t fileBytes) {
    pulled_.clear();
    const std::uint64_t limit = MaxReadBytes();
    std::uint64_t waiting = 0;  // bytes of the bans to pull
    lastRead_ = 0;
    const auto onEvent = [&](const store::Event& event) {
        // One of the numbers the store keeps free: met again until deleted.
        if (event.seq >= store::kSeqLimit) return ReportWarning(console, SeqAtTheEndMessage(event));
        lastRead_ = event.seq;
        auto why = RefusalOfEvent(kind_, event);
        if (!why && event.Moment() > Latest())
            why = "it happened after the store's clock, at " + FormatIsoUtc(event.Moment()) +
                  " (a clock that runs ahead, or a forged row)";
        if (why) {
            if (event.seq > cursor_.seq) ReportWarning(console, RefusedEventMessage(event, *why));
            return;
        }
        waiting +=
            event.kind == static_cast<int>(store::EventKind::BanRecord) ? layout::kRecordSize : event.line.size();
        if (fileBytes + waiting <= limit) pulled_.push_back(event);  // past it, only counted
    };
    // What this run pushed ahead is the file's own: those seqs are passed by.
    for (const auto& [after, last] : ownSeqs_) {
        if (after > seq) store_.ReadAfter(seq, PulledKinds(kind_), onEvent, after);
        seq = std::max(seq, last);
        lastRead_ = std::max(lastRead_, last);
    }
    store_.ReadAfter(seq, PulledKinds(kind_), onEvent);
    if (fileBytes + waiting > limit) {
        pulled_.clear();
        throw Refused{path_ + ": the store holds " + std::to_string(waiting) +
                      " bytes of bans to pull, which with the " + std::to_string(fileBytes) +
                      " bytes of the file make more than --max-bytes " + std::to_string(limit) +
                      "; nothing was written (raise --max-bytes to take them)"};
    }
    ParsePulledRows(console);
}

// True, once said, when the file no longer holds what it synced last: it
// was emptied, or it has fewer rows than then and not the last of them (an
// older copy). A file only edited or purged keeps that row.
bool FileSync::WentBack(const BanTable& table, Console& console) {
    const int rows = table.ItemsCount();
    if (reseed_) {
        ReportWarning(console, path_ + ": --reseed: pulling every ban again");
        return true;
    }
    if (cursor_.markRows <= 0 || rows >= cursor_.markRows) return false;
    for (int i = rows - 1; i >= 0; --i)
        if (HashOfRow(table, i) == cursor_.markLast) return false;
    const std::string when = cursor_.syncedAt > 0 ? " on " + FormatIsoUtc(cursor_.syncedAt) : "";
    ReportWarning(console, path_ + " no longer holds what it synced" + when +
                               " (emptied, replaced or restored from an older copy); pulling every ban again");
    return true;
}

std::uint64_t FileSync::HashOfRow(const BanTable& table, int row) const {
    RowsHash hash;
    hash.Feed(kind_, table, row, row + 1);
    return hash.Value();
}

// The rows of the pulled bans, made by the file's own reader from their
// bytes; a line the writer would not write back byte for byte is skipped.
void FileSync::ParsePulledRows(Console& console) {
    std::string bytes;
    char record[layout::kRecordSize];
    for (const store::Event& event : pulled_) {
        if (event.kind == static_cast<int>(store::EventKind::BanLine)) {
            bytes += event.line;
        } else if (event.kind == static_cast<int>(store::EventKind::BanRecord)) {
            PutBanListRecord(RecordOfEvent(event), record);
            bytes.append(record, sizeof record);
        }
    }
    if (kind_ == BanFileKind::Log) {
        BanLogParser parser;
        parser.Feed(bytes);
        pulledRows_ = parser.Finish();
    } else {
        pulledRows_ = ParseBanList(bytes);
    }
    std::string().swap(bytes);
    // Each checked line is one line of seven fields, so it gives one row;
    // should the reader see it otherwise, each line is read by itself.
    std::size_t bans = 0;
    for (const store::Event& event : pulled_) bans += IsBan(event);
    if (bans != pulledRows_.rows.size()) {
        if (kind_ != BanFileKind::Log)  // eight bytes a record: never
            throw Refused{path_ + ": the store's records gave " + std::to_string(pulledRows_.rows.size()) +
                          " rows, not " + std::to_string(bans) + "; nothing was written"};
        ParseLinesOneByOne(console);
    }
    std::size_t k = 0, keptRows = 0, keptEvents = 0;
    std::string room;
    for (store::Event& event : pulled_) {
        if (IsBan(event)) {
            BanRow& row = pulledRows_.rows[k++];
            if (kind_ == BanFileKind::Log && BanLogLineBytes(row, room) != event.line) {
                ReportWarning(console, RefusedEventMessage(event, "its line is not one the ban log writer writes"));
                continue;
            }
            std::string().swap(event.line);  // the row holds it now
            if (keptRows != k - 1) pulledRows_.rows[keptRows] = std::move(row);
            ++keptRows;
        }
        if (keptEvents != static_cast<std::size_t>(&event - pulled_.data())) pulled_[keptEvents] = std::move(event);
        ++keptEvents;
    }
    pulledRows_.rows.resize(keptRows);
    pulled_.resize(keptEvents);
}

// The rows of the pulled ban lines, each line read by itself; a line that
// does not give one row is skipped.
void FileSync::ParseLinesOneByOne(Console& console) {
    pulledRows_ = BanRows();
    std::erase_if(pulled_, [&](const store::Event& event) {
        if (!IsBan(event)) return false;
        BanLogParser parser;
        parser.Feed(event.line);
        BanRows rows = parser.Finish();
        if (rows.rows.size() == 1) {
            pulledRows_.Append(std::move(rows));
            return false;
        }
        ReportWarning(console, RefusedEventMessage(event, "it gives " + std::to_string(rows.rows.size()) +
                                                              " rows of the ban log, not one"));
        return true;
    });
}

void FileSync::Push(const BanTable& table, Console& console) {
    if (pullOnly_) {
        newBans_.clear();
        newRows_ = false;
        hash_ = RowsHash();
        hashed_ = 0;
        return;
    }
    const LocalZoneScope zone;
    const int rows = table.ItemsCount();
    int first = 0;
    hash_ = RowsHash();
    hashed_ = 0;
    if (cursor_.markRows >= 0 && cursor_.markRows <= rows) {
        hashed_ = static_cast<int>(cursor_.markRows);
        if (MarkHolds(table, cursor_, hash_)) first = hashed_;
    }
    newRows_ = first < rows;
    newBans_.clear();
    // The rows pushed ahead are within the mark now, and as new as the rest.
    if (aheadFrom_ >= 0 && first > aheadFrom_) {
        NoteBans(table, aheadFrom_, first);
        newRows_ = true;
    }
    PushRows(table, first, first, console);
}

// A row another server could not take is left out and named; the rest go.
void FileSync::PushRows(const BanTable& table, int first, std::int64_t firstRow, Console& console, int end) {
    if (batch_.empty()) batch_.assign(kPushBatch, ActorEvent({actor_.server, "", "", actor_.now}, {}));
    std::size_t used = 0;
    auto flush = [&] {
        counts_.pushed += store_.Add(std::span<const store::Event>(batch_.data(), used));
        used = 0;
    };
    std::string why;
    if (end < 0) end = table.ItemsCount();
    for (int i = first; i < end; ++i) {
        if (used == batch_.size()) flush();
        store::Event& event = batch_[used];
        if (!FillBanEvent(kind_, table.Item(i), event, why)) {
            ReportWarning(console, path_ + ": row " + std::to_string(firstRow + (i - first) + 1) +
                                       " is left out of the push: " + why);
            ++counts_.leftOut;
            continue;
        }
        NoteBan(i, event);
        ++used;
    }
    flush();
}

// The cursor is another file's, and --reseed does not move it to this one.
bool FileSync::AnotherFilesName(const store::Cursor& cursor) const {
    return !cursor.file.empty() && cursor.file != fileName_ && !reseed_;
}

// Feeds the rows the cursor marked (there are as many in table) into hash;
// true when they are still the rows it marked.
bool FileSync::MarkHolds(const BanTable& table, const store::Cursor& cursor, RowsHash& hash) const {
    hash.Feed(kind_, table, 0, static_cast<int>(cursor.markRows));
    return hash.Value() == cursor.markHash;
}

// Notes the bans of rows [from, to) as PushRows does, pushing none; only
// those of ids the store holds an unban of can be lifted.
void FileSync::NoteBans(const BanTable& table, int from, int to) {
    if (to - from > static_cast<int>(kChecksForAll)) ReadAllUnbans();
    if (allUnbansRead_ && lastUnban_.empty()) return;
    store::Event event = ActorEvent({actor_.server, "", "", actor_.now}, {});
    std::string why;
    CellRoom cell;
    for (int i = from; i < to && i < table.ItemsCount(); ++i) {
        const BanRow& row = table.Item(i);
        const std::optional<std::uint32_t> id = IdOfRow(row, cell);
        if (!id || (allUnbansRead_ && !lastUnban_.contains(*id))) continue;
        if (FillBanEvent(kind_, row, event, why)) NoteBan(i, event);
    }
}

// Stamps the filled event of row as this sync pushes it, and notes when its
// ban happened.
void FileSync::NoteBan(int row, store::Event& event) {
    StampEvents({&event, 1}, arrival_, std::nullopt, clockOff_);
    // A date after the store's clock is no moment yet: the line counts from its arrival.
    if (event.happened && *event.happened > Latest()) event.happened.reset();
    newBans_.push_back({row, static_cast<std::uint32_t>(event.id.value_or(0)), event.Moment()});
}

bool FileSync::MayPushAhead(std::uint64_t fileBytes) {
    if (pullOnly_) return false;
    store_.Begin();
    const store::Cursor cursor = store_.ReadCursor(actor_.server, StoreFileKind(kind_));
    store_.Rollback();
    // A ban log line has some 150 bytes; fewer than 64 is none the anti-cheat writes.
    constexpr std::uint64_t kFewestLineBytes = 64;
    if (kind_ == BanFileKind::List)
        return fileBytes / layout::kRecordSize >
               static_cast<std::uint64_t>(std::max<std::int64_t>(cursor.markRows, 0)) + kAheadChunk;
    const std::uint64_t marked = cursor.markBytes > 0 ? static_cast<std::uint64_t>(cursor.markBytes) : 0;
    return fileBytes > marked && fileBytes - marked > kAheadChunk * kFewestLineBytes;
}

std::optional<int> FileSync::PushAhead(const BanTable& table, Console& console) {
    if (pullOnly_) return std::nullopt;
    const LocalZoneScope zone;
    try {
        store_.Begin();
        store::Cursor cursor = store_.ReadCursor(actor_.server, StoreFileKind(kind_));
        store_.Rollback();
        // Another file's name: the sync itself refuses it.
        if (AnotherFilesName(cursor)) return std::nullopt;
        // A ban log's last line may be one the server is still writing: the
        // sync itself takes it, as its edit waits for it.
        const int rows = table.ItemsCount() - (kind_ == BanFileKind::Log ? 1 : 0);
        RowsHash hash;
        int first = 0;
        if (cursor.markRows >= 0 && cursor.markRows <= rows && MarkHolds(table, cursor, hash))
            first = static_cast<int>(cursor.markRows);
        if (first == 0) hash = RowsHash();
        if (rows - first <= kAheadChunk) return std::nullopt;
        int unit = kAheadChunk;
        for (int from = first, to; from < rows; from = to) {
            to = std::min(rows, from + unit);
            const auto began = std::chrono::steady_clock::now();
            store_.Begin();
            // Another sync of this name moved the cursor: the sync decides.
            if (store_.ReadCursor(actor_.server, StoreFileKind(kind_)) != cursor) {
                store_.Rollback();
                return std::nullopt;
            }
            arrival_ = store_.Now();
            clockOff_ = ClockWarning(std::time(nullptr), arrival_).has_value();
            const std::int64_t before = store_.LastSeq();
            PushRows(table, from, from, console, to);
            hash.Feed(kind_, table, from, to);
            cursor.markRows = to;
            cursor.markHash = hash.Value();
            cursor.markLast = HashOfRow(table, to - 1);
            cursor.markBytes = -1;
            cursor.file = fileName_;
            cursor.syncedAt = arrival_;
            store_.WriteCursor(actor_.server, StoreFileKind(kind_), cursor);
            store_.Commit();
            if (store_.LastAddedSeq() > before) ownSeqs_.push_back({before, store_.LastAddedSeq()});
            if (aheadFrom_ < 0) aheadFrom_ = from;
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            unit = static_cast<int>(
                std::clamp((to - from) * kAheadSeconds / std::max(took, 1e-3), kAheadChunk / 4.0, kAheadChunk * 10.0));
        }
        newBans_.clear();
        return std::nullopt;
    } catch (const store::StoreError& error) {
        store_.Rollback();
        return ReportStoreError(error, console);
    }
}

// The bytes the writer makes of the edited table, which the file starts
// with once saved (and, unsaved, when every line gave a row).
void FileSync::MarkBytes(const BanTable& table) {
    HashingSink written;
    // A list, or a log that the writer refuses, gets markBytes -1, which makes PushAppendedOnly
    // leave the next sync to Edit.
    if (kind_ != BanFileKind::Log || WriteCheckedBanTable(table, written)) {
        next_.markBytes = -1;
        next_.markBytesHash = 0;
        return;
    }
    next_.markBytes = static_cast<std::int64_t>(written.size);
    next_.markBytesHash = written.hash.Value();
}

std::optional<int> FileSync::PushAppendedOnly(const OpenedFile& file, Console& console) {
    if (kind_ != BanFileKind::Log) return std::nullopt;
    try {
        if (!begun_) Start(console, file.Size());
        if (!pulled_.empty() || reseed_ || pullOnly_ || cursor_.markRows < 0 || cursor_.markBytes < 0)
            return std::nullopt;
        // One pass: the marked bytes are hashed, the rest kept.
        const auto mark = static_cast<std::uint64_t>(cursor_.markBytes);
        ContentHash marked;
        std::uint64_t at = 0;
        std::string rest;
        const auto error = file.Read(
            0,
            [&](std::string_view block) {
                const std::uint64_t unhashed = at < mark ? mark - at : 0;
                const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), unhashed));
                marked.Feed(block.substr(0, take));
                rest.append(block.substr(take));
                at += block.size();
            },
            nullptr, false);
        if (error || at < mark || marked.Value() != cursor_.markBytesHash) return std::nullopt;
        // Only whole lines: a line the server is still writing waits for the next sync.
        const std::size_t lf = rest.rfind('\n');
        const std::string_view whole = std::string_view(rest).substr(0, lf == std::string::npos ? 0 : lf + 1);
        BanLogParser parser;
        parser.Feed(whole);
        BanTable added;
        added.Assign(BanLogColumns(), parser.Finish());
        // Warned of as a whole read warns of them; they stay in the file.
        LoadReport seen;
        seen.linesWithoutRow = parser.LinesWithoutRow();
        CheckReadOrReport(path_, kind_, static_cast<std::uint64_t>(added.ItemsCount()), seen, true, console);
        if (auto refused = CheckBanTable(added)) return ReportError(console, path_ + ": " + refused->Message());
        const LocalZoneScope zone;
        newBans_.clear();
        PushRows(added, 0, cursor_.markRows, console);
        // A line an earlier unban lifts goes: the whole sync removes it.
        for (const NewBan& ban : newBans_)
            if (Lifted(ban.id, ban.moment)) return std::nullopt;
        RowsHash rows = RowsHash::From(cursor_.markHash);
        rows.Feed(kind_, added, 0, added.ItemsCount());
        marked.Feed(whole);
        next_.seq = ReadOrAddedSeq();
        next_.markRows = cursor_.markRows + added.ItemsCount();
        next_.markHash = rows.Value();
        next_.markBytes = cursor_.markBytes + static_cast<std::int64_t>(whole.size());
        next_.markBytesHash = marked.Value();
        if (added.ItemsCount() > 0) next_.markLast = HashOfRow(added, added.ItemsCount() - 1);
        return kExitSuccess;
    } catch (const store::StoreError& error) {
        return ReportStoreError(error, console);
    } catch (const Refused& refused) {
        return ReportError(console, refused.message);
    }
}

void FileSync::ApplyEvents(BanTable& table) {
    counts_.pulled = counts_.unbanned = counts_.merged = 0;
    rewritten_ = false;
    rowsOfId_.clear();
    rowsOfIdMade_ = false;
    // The ids this run may change: those of the pulled events and of the
    // file's new rows (the rows within the mark are folded already). When
    // most rows are new, every id.
    idsOfInterest_.clear();
    everyId_ = newBans_.size() * 2 > static_cast<std::size_t>(table.ItemsCount());
    for (const store::Event& event : pulled_)
        if (event.id) idsOfInterest_.insert(static_cast<std::uint32_t>(*event.id));
    if (!everyId_)
        for (const NewBan& ban : newBans_) idsOfInterest_.insert(ban.id);
    momentOfPulledRow_.clear();
    remove_.assign(static_cast<std::size_t>(table.ItemsCount()), false);
    // The file's own new rows that an unban recorded after them lifts.
    for (const NewBan& ban : newBans_) {
        if (!Lifted(ban.id, ban.moment)) continue;
        remove_[static_cast<std::size_t>(ban.row)] = true;
        ++counts_.unbanned;
    }
    std::unordered_set<std::string_view> lines;
    std::deque<std::string> madeLines;  // lines the writer makes anew, seen by lines
    bool linesMade = false;
    std::size_t k = 0;
    for (const store::Event& event : pulled_) {
        if (event.kind == static_cast<int>(store::EventKind::Unban)) {
            Unban(table, event);
            continue;
        }
        // A ban that happened at or before an unban of its id stays out,
        // whenever it arrived.
        if (IsBan(event) && Lifted(static_cast<std::uint32_t>(*event.id), event.Moment())) {
            ++k;
            continue;
        }
        if (event.kind == static_cast<int>(store::EventKind::BanRecord)) {
            AddRecord(table, event, pulledRows_.rows[k++]);
        } else if (event.kind == static_cast<int>(store::EventKind::BanLine)) {
            if (!linesMade) {
                std::string room;
                for (const BanRow& row : table.Items()) {
                    std::string_view line = BanLogLineBytes(row, room);
                    if (line.data() == room.data()) line = madeLines.emplace_back(room);
                    lines.insert(line);
                }
                linesMade = true;
            }
            const BanRow& row = pulledRows_.rows[k++];
            if (!lines.insert(row.SourceLine()).second) continue;
            const int at = table.ItemsAdd(BanRow(row));
            remove_.push_back(false);
            momentOfPulledRow_[at] = event.Moment();
            if (rowsOfIdMade_ && event.id) rowsOfId_[static_cast<std::uint32_t>(*event.id)].push_back(at);
            ++counts_.pulled;
        }
    }
    // Rows within the mark were folded when it was made.
    if (kind_ == BanFileKind::List && (newRows_ || counts_.pulled > 0)) FoldRecords(table);
    if (counts_.unbanned > 0 || counts_.merged > 0) {
        table.DeleteRows(remove_);
        rewritten_ = true;
    }
}

void FileSync::Unban(BanTable& table, const store::Event& unban) {
    for (int row : RowsOfId(table, static_cast<std::uint32_t>(*unban.id))) {
        if (remove_[static_cast<std::size_t>(row)] || MomentOfRow(table, row) > unban.Moment()) continue;
        remove_[static_cast<std::size_t>(row)] = true;
        ++counts_.unbanned;
    }
}

void FileSync::AddRecord(BanTable& table, const store::Event& event, const BanRow& row) {
    std::vector<int>& rows = RowsOfId(table, static_cast<std::uint32_t>(*event.id));
    for (int at : rows) {
        if (remove_[static_cast<std::size_t>(at)]) continue;
        CellRoom cell;
        if (BanListRecordOfRow(table.Item(at), cell).minutes >= *event.ends) return;
        table.ReplaceRow(at, BanRow(row));
        rewritten_ = true;
        momentOfPulledRow_[at] = event.Moment();
        ++counts_.pulled;
        return;
    }
    const int at = table.ItemsAdd(BanRow(row));
    remove_.push_back(false);
    rows.push_back(at);
    momentOfPulledRow_[at] = event.Moment();
    ++counts_.pulled;
}

// One record per id: the latest end of its records, at its first place
// (for the ids of interest: the others are folded already).
void FileSync::FoldRecords(BanTable& table) {
    // Called only to build the index. It may leave an empty entry for id 0, which the loop passes
    // over because keep and best both stay -1.
    RowsOfId(table, 0);
    CellRoom cell;
    for (const auto& [id, rows] : rowsOfId_) {
        int keep = -1, best = -1;
        std::int32_t bestMinutes = 0;
        for (int at : rows) {
            if (remove_[static_cast<std::size_t>(at)]) continue;
            const std::int32_t minutes = BanListRecordOfRow(table.Item(at), cell).minutes;
            if (keep < 0) keep = at;
            // Rows 2, 5 and 9 with minutes 100, 300 and 200 give keep 2 and best 5: rows 5 and 9
            // are flagged, merged grows by two and row 2 takes the content of row 5. On a tie the
            // earlier row wins.
            if (best < 0 || minutes > bestMinutes) best = at, bestMinutes = minutes;
            if (at != keep) {
                remove_[static_cast<std::size_t>(at)] = true;
                ++counts_.merged;
            }
        }
        if (best != keep) {
            table.ReplaceRow(keep, BanRow(table.Item(best)));
            rewritten_ = true;
        }
    }
}

// When the ban of a row happened: a pulled row's event's moment, else the
// stored ban's (every row that could be pushed has been); 0 for a row no
// server could take.
std::int64_t FileSync::MomentOfRow(const BanTable& table, int row) {
    if (const auto pulled = momentOfPulledRow_.find(row); pulled != momentOfPulledRow_.end()) return pulled->second;
    store::Event ban;
    std::string why;
    if (!FillBanEvent(kind_, table.Item(row), ban, why)) return 0;
    return store_.MomentOfBan(ban).value_or(0);
}

void FileSync::ReadAllUnbans() {
    if (allUnbansRead_) return;
    lastUnban_.clear();
    store_.ReadUnbans(Latest(), [&](std::int64_t unbanned, std::int64_t at) {
        if (unbanned >= 0 && unbanned <= 0xFFFFFFFFll) lastUnban_[static_cast<std::uint32_t>(unbanned)] = at;
    });
    allUnbansRead_ = true;
}

// The latest moment an event may have happened: the store's clock, and the
// clocks the fleet keeps to it. A later one is no event that happened yet.
std::int64_t FileSync::Latest() const {
    return arrival_ + kClockTolerance;
}

// True when an unban of id in the store happened at or after moment. Many
// checks read every unban at once; a few ask for each id.
bool FileSync::Lifted(std::uint32_t id, std::int64_t moment) {
    if (!allUnbansRead_ && ++unbanChecks_ > kChecksForAll) ReadAllUnbans();
    auto found = lastUnban_.find(id);
    if (found == lastUnban_.end()) {
        if (allUnbansRead_) return false;
        found = lastUnban_.emplace(id, store_.LastUnbanOf(id, Latest())).first;
    }
    return found->second && *found->second >= moment;
}

// The id of a row as the writer reads it: a record's, or a line's qev_id.
std::optional<std::uint32_t> FileSync::IdOfRow(const BanRow& row, CellRoom& cell) const {
    if (kind_ == BanFileKind::List) return BanListRecordOfRow(row, cell).id;
    return row.CellCount() > 1 ? IdAsWritten(row.Cell(1, cell)) : std::nullopt;
}

std::vector<int>& FileSync::RowsOfId(const BanTable& table, std::uint32_t id) {
    if (!rowsOfIdMade_) {
        const LocalZoneScope zone;
        CellRoom cell;
        for (int i = 0; i < table.ItemsCount(); ++i) {
            const std::optional<std::uint32_t> rowId = IdOfRow(table.Item(i), cell);
            if (rowId && (everyId_ || idsOfInterest_.contains(*rowId))) rowsOfId_[*rowId].push_back(i);
        }
        rowsOfIdMade_ = true;
    }
    return rowsOfId_[id];
}

}  // namespace qev::cli
