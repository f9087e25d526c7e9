// --store on ban, unban and purge: what the command did goes into the
// shared store with this server's name, the admin, the time and the reason:
// recorded at the store's clock, as having happened at the command's time
// (or at the store's, when the clock here is off it).
// The events are added under the file's lock, in one transaction that is
// committed only once the file is saved, as sync does; a command that
// fails or only looks (--dry-run) records nothing.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "store.h"
#include "store_options.h"

namespace qev::cli {

class ActionRecorder {
public:
    // Takes --store, --server, --admin and --reason; without --store nothing
    // is recorded. Returns the exit status of an error it reported.
    std::optional<int> Open(const Command& command, const CommandArguments& parsed, BanTime now, Console& console);
    // Recording: into the store, or, when it is out of reach, into the outbox.
    bool Active() const { return store_ != nullptr || unreachable_.has_value(); }
    bool Reached() const { return store_ != nullptr; }
    const StoreActor& Actor() const { return actor_; }

    // A new event of this command, for Record.
    store::Event NewEvent(store::EventKind kind) const { return ActorEvent(actor_, kind); }
    // Adds events, starting the transaction first; the exit status of an
    // error it reported.
    std::optional<int> Record(std::span<const store::Event> events, Console& console);
    // After the edit: commits when the command ended with one of the
    // statuses that keep its record and wrote, else takes it all back. With
    // the store out of reach, the events kept go to the outbox (outbox.h).
    int Finish(int status, bool keep, Console& console);

private:
    std::unique_ptr<store::Store> store_;
    std::string address_;
    std::optional<store::StoreError> unreachable_;
    std::vector<store::Event> waiting_;  // for the outbox
    StoreActor actor_;
    bool begun_ = false;
    std::int64_t storeNow_ = 0;  // the store's clock when the transaction began
    bool clockOff_ = false;      // the clock here is off the store's
    std::vector<store::Event> stamped_;
};

}  // namespace qev::cli
