// One file's sync with the store, run as the edit of the safe edit loop
// (table_edit.h) under the file's lock, inside one store transaction that
// the caller commits once the file is saved:
//   1. read the events after this server's cursor (before pushing, so that
//      its own pushes are not read back), skipping with a warning any that
//      no file may hold, and no more than --max-bytes lets the file grow;
//   2. push the rows the store lacks: those after the rows the cursor's
//      mark says were already in the store, or every row when the file's
//      start is no longer what the mark says (added once: unique keys); a
//      row that another server would skip is left out and named;
//   3. apply the events in order: a ban line the file lacks is appended; a
//      ban record replaces an earlier end of its id or is appended; an
//      unban removes the rows of its id whose ban happened at or before
//      it. A ban (pulled, or the file's own new row) that happened at or
//      before an unban of its id stays out, whenever it arrived;
//   4. in a ban list, keep one record per id, the latest end, at the id's
//      first place;
//   5. mark the edited file (its rows, and for a ban log the bytes the writer
//      makes of them) and move the cursor past the events read and added.
// A ban log that nothing is pulled for and that still starts with the marked
// bytes is synced by PushAppendedOnly instead: only the lines after them are
// parsed and pushed, and the file is not written.
// The edit may run again on a fresh read of the file (a server appended
// meanwhile); each run starts from the table it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ban_file.h"
#include "store.h"
#include "store_options.h"
#include "sync_events.h"
#include "table_edit.h"

namespace qev::cli {

// The cursor kind of a ban file kind.
store::FileKind StoreFileKind(BanFileKind kind);

struct SyncCounts {
    std::uint64_t pushed = 0;
    std::uint64_t pulled = 0;    // rows added or given a later end
    std::uint64_t unbanned = 0;  // rows removed by unbans
    std::uint64_t merged = 0;    // ban list records folded into their id's first
    std::uint64_t leftOut = 0;   // rows not pushed: no other server could take them
};

struct SyncMode {
    bool reseed = false;    // pull every ban again; take the name's cursor from another file
    bool pullOnly = false;  // push nothing and keep no cursor: every ban is pulled (reads only)
};

class FileSync {
public:
    // fileName: which file this is (CursorFileName).
    FileSync(store::Store& store, BanFileKind kind, const StoreActor& actor, std::string path, std::string fileName,
             SyncMode mode = {})
        : store_(store),
          kind_(kind),
          actor_(actor),
          path_(std::move(path)),
          fileName_(std::move(fileName)),
          reseed_(mode.reseed),
          pullOnly_(mode.pullOnly) {}

    // The edit; store errors and refused events are reported here.
    EditOutcome Edit(BanTable& table, Console& console);
    // Before the edit, for a ban log: when the store has nothing to pull and
    // the file (open and locked) still starts with the bytes the mark names,
    // pushes the rows of the whole lines after them and returns the exit
    // status; the rest of the file is never parsed. Nothing (and nothing
    // pushed) when that does not hold: the edit does the whole sync.
    std::optional<int> PushAppendedOnly(const OpenedFile& file, Console& console);

    // Before the edit, for a file with many rows the store lacks: pushes
    // them in transactions of their own, each saving the cursor's mark with
    // it (a sync killed between them goes on from there, nothing twice);
    // the edit then pushes the rest and applies what it pulls. The exit
    // status of a store error; nothing otherwise.
    std::optional<int> PushAhead(const BanTable& table, Console& console);
    // Whether a file of fileBytes may hold enough rows the store lacks for
    // PushAhead, by the cursor's mark: if not, the file need not be read first.
    bool MayPushAhead(std::uint64_t fileBytes);

    bool Begun() const { return begun_; }
    const SyncCounts& Counts() const { return counts_; }
    // The cursor to write once the file is saved; nothing when it stays.
    std::optional<store::Cursor> NewCursor() const;

private:
    void Start(Console& console, std::uint64_t fileBytes);
    void ReadEvents(Console& console, std::int64_t seq, std::uint64_t fileBytes);
    bool WentBack(const BanTable& table, Console& console);
    std::uint64_t HashOfRow(const BanTable& table, int row) const;
    std::int64_t ReadOrAddedSeq() const;
    std::uint64_t TableBytes(const BanTable& table) const;
    void Push(const BanTable& table, Console& console);
    // Pushes rows [first, end) of table (end -1: to its end), the first of
    // them row firstRow of the file.
    void PushRows(const BanTable& table, int first, std::int64_t firstRow, Console& console, int end = -1);
    void NoteBans(const BanTable& table, int from, int to);
    void NoteBan(int row, store::Event& event);
    std::optional<std::uint32_t> IdOfRow(const BanRow& row, CellRoom& cell) const;
    bool MarkHolds(const BanTable& table, const store::Cursor& cursor, RowsHash& hash) const;
    bool AnotherFilesName(const store::Cursor& cursor) const;
    void MarkBytes(const BanTable& table);
    void ApplyEvents(BanTable& table);
    void Unban(BanTable& table, const store::Event& unban);
    void AddRecord(BanTable& table, const store::Event& event, const BanRow& row);
    void FoldRecords(BanTable& table);
    std::int64_t MomentOfRow(const BanTable& table, int row);
    bool Lifted(std::uint32_t id, std::int64_t moment);
    void ReadAllUnbans();
    std::int64_t Latest() const;
    std::vector<int>& RowsOfId(const BanTable& table, std::uint32_t id);
    void ParsePulledRows(Console& console);
    void ParseLinesOneByOne(Console& console);

    store::Store& store_;
    BanFileKind kind_;
    const StoreActor& actor_;
    std::string path_;
    std::string fileName_;
    bool reseed_ = false;
    bool pullOnly_ = false;
    bool reseedChecked_ = false;
    bool begun_ = false;
    store::Cursor cursor_;
    store::Cursor next_;
    std::int64_t lastRead_ = 0;  // the seq of the last event read after the cursor
    int aheadFrom_ = -1;         // the first row PushAhead pushed; -1: none
    // The seqs PushAhead gave, (after, last] each, which the pull leaves out.
    std::vector<std::pair<std::int64_t, std::int64_t>> ownSeqs_;
    std::vector<store::Event> pulled_;  // events after the cursor, checked
    BanRows pulledRows_;                // the rows of pulled bans, in order
    SyncCounts counts_;
    // Per run: the rows of each id, the seq of rows the pull put in, the
    // rows to remove, and how many rows the file had.
    std::unordered_map<std::uint32_t, std::vector<int>> rowsOfId_;
    bool rowsOfIdMade_ = false;
    std::unordered_set<std::uint32_t> idsOfInterest_;  // the ids rowsOfId_ holds, unless everyId_
    bool everyId_ = false;
    std::unordered_map<int, std::int64_t> momentOfPulledRow_;
    // The rows this run pushed: where, their id and when they happened.
    struct NewBan {
        int row;
        std::uint32_t id;
        std::int64_t moment;
    };
    std::vector<NewBan> newBans_;
    // The store's clock at the start, and whether the one here is off it.
    std::int64_t arrival_ = 0;
    bool clockOff_ = false;
    // The latest unban of each id looked at (nothing: none); all of them once read.
    std::unordered_map<std::uint32_t, std::optional<std::int64_t>> lastUnban_;
    std::size_t unbanChecks_ = 0;
    bool allUnbansRead_ = false;
    std::vector<bool> remove_;
    std::vector<store::Event> batch_;  // reused for every push
    RowsHash hash_;                    // of the rows before firstNew_, then of the edited table
    int hashed_ = 0;                   // rows hash_ has taken
    bool newRows_ = false;             // the file holds rows after its mark
    bool rewritten_ = false;           // the run removed or replaced a row (not only appended)
};

}  // namespace qev::cli
