// The ban store that several game servers share: an append-only list of
// events (a ban log line, a ban list record, an unban, a purge), each with a
// rising sequence number, and one cursor per server and file kind saying how
// far that server has read. Ban lines and records are unique by their bytes
// (a line, looked for before it is added) or by id and end (a record, kept
// so by the database's unique key); unbans and purges are never merged.
// Every statement binds its values. A store is used by one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "store_error.h"

namespace qev::store {

enum class EventKind : int {
    BanLine = 1,    // a ban log line, its exact bytes in line, its id in id
    BanRecord = 2,  // a ban list record: id and ends (its Minutes)
    Unban = 3,      // every ban of id recorded before it is lifted
    Purge = 4,      // a server purged the rows of id (recorded, never applied)
};

// The file kinds a cursor is kept for.
enum class FileKind : int { List = 1, Log = 2 };

// One event as stored. Values read back are what the database held: the
// reader of a store checks them before any reaches a file.
struct Event {
    std::int64_t seq = 0;  // given by the store; 0 for an event not yet added
    int kind = 0;          // an EventKind, unless the row was forged
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> ends;  // a record's Minutes
    std::string line;                  // a ban line's bytes, CR LF included
    std::string server;
    std::string admin;
    std::string reason;
    std::int64_t at = 0;  // when it was recorded, seconds since 1970
    // When it happened, seconds since 1970 (UTC): a ban line's own date; not
    // known: at. An unban lifts the bans of its id that happened at or
    // before it, whenever they arrive.
    std::optional<std::int64_t> happened;
    std::int64_t Moment() const { return happened.value_or(at); }
};

// How far a server has read, and the file it left: its first markRows rows
// hash to markHash (rows already in the store); -1: nothing known. Those
// rows are what the file's first markBytes bytes give, whose ContentHash is
// markBytesHash; -1: not known.
struct Cursor {
    std::int64_t seq = 0;
    std::int64_t markRows = -1;
    std::uint64_t markHash = 0;
    std::int64_t markBytes = -1;
    std::uint64_t markBytesHash = 0;
    std::string file = {};       // the file it is for (host and path); empty: not known
    std::uint64_t markLast = 0;  // the hash of the last of the markRows rows
    std::int64_t syncedAt = 0;   // when it was written (the store's clock); 0: not known
    friend bool operator==(const Cursor&, const Cursor&) = default;
};

// The most bytes a ban line may have to be stored (the store's column and
// its check take it).
inline constexpr std::size_t kMaxLineBytes = 65536;
// The first seq no event may take: the store keeps the last 2^32 numbers
// free, so a row written with one of them cannot stop the numbering.
inline constexpr std::int64_t kSeqLimit = 9223372032559808512;  // 2^63 - 2^32
// The most bytes of a server or admin name, and of a reason.
inline constexpr std::size_t kMaxNameBytes = 64;
inline constexpr std::size_t kMaxReasonBytes = 255;

// Every call but Rollback throws StoreError on a failure.
class Store {
public:
    virtual ~Store() = default;

    // Starts the transaction of one unit of work and takes the store's write
    // lock, so that units commit in the order their events are numbered: a
    // reader that saw seq N has seen every event below it.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;

    virtual Cursor ReadCursor(std::string_view server, FileKind kind) = 0;
    virtual void WriteCursor(std::string_view server, FileKind kind, const Cursor& cursor) = 0;
    // Adds the events in order; a ban line or record the store already holds
    // is left out. Returns how many were added. Each added event takes the
    // next seq after the last one given (never one below kSeqLimit twice).
    virtual std::uint64_t Add(std::span<const Event> events) = 0;
    // The highest seq this unit of work gave an event; 0 when none.
    virtual std::int64_t LastAddedSeq() const = 0;
    // Hands over every event after seq (up to upTo) of the given kinds, in order.
    virtual void ReadAfter(std::int64_t seq, std::span<const EventKind> kinds,
                           const std::function<void(const Event&)>& onEvent,
                           std::int64_t upTo = std::numeric_limits<std::int64_t>::max()) = 0;
    // The seq of the newest event below kSeqLimit; 0 in an empty store.
    virtual std::int64_t LastSeq() = 0;
    // The seq of the ban line or record that equals ban; nothing if none.
    virtual std::optional<std::int64_t> SeqOfBan(const Event& ban) = 0;
    // When the stored ban equal to ban happened (its Moment); nothing if none.
    virtual std::optional<std::int64_t> MomentOfBan(const Event& ban) = 0;
    // The Moment of the latest unban of id up to notAfter; nothing if none.
    virtual std::optional<std::int64_t> LastUnbanOf(std::int64_t id, std::int64_t notAfter) = 0;
    // Each unbanned id with the Moment of its latest unban up to notAfter
    // (one pass over the store).
    virtual void ReadUnbans(std::int64_t notAfter,
                            const std::function<void(std::int64_t id, std::int64_t moment)>& onUnban) = 0;
    // The store's own clock, seconds since 1970 (a database server's, or
    // this machine's for a file).
    virtual std::int64_t Now() = 0;
    // Every event of the id, by when it happened, then in order.
    virtual void History(std::int64_t id, const std::function<void(const Event&)>& onEvent) = 0;
};

// How a store is opened. ReadOnly creates and changes nothing (a store that
// is not there is refused): Begin starts a read transaction, Add only counts
// what it would add.
enum class Access { ReadWrite, ReadOnly };

// How a store session goes.
struct StoreSettings {
    // A MariaDB/MySQL session ends, and every call of it fails, this long
    // after it began (connect, greeting and every statement together).
    unsigned timeoutSeconds = 60;
    // Told how the session is secured (for -v); may be empty.
    std::function<void(const std::string&)> note;
    // Told what the caller should warn of (a server qevban does not
    // support as it is set up); may be empty.
    std::function<void(const std::string&)> warning;
    // Read only, a store is opened with reads alone (an account that may
    // only SELECT opens it) and nothing in it changes.
    Access access = Access::ReadWrite;
};

// Opens the store an address names, creating or migrating its schema:
//   sqlite:PATH
//   mysql://USER@HOST[:PORT]/DB[?tls=required][&socket=PATH][&option-file=PATH][&ca=PATH]
// The MariaDB/MySQL password comes from option files qevban reads itself
// ([client] or [qevban] group; option_file.h), never from the address.
std::unique_ptr<Store> OpenStore(std::string_view address, const StoreSettings& settings = {});

}  // namespace qev::store
