// The events that ban, unban and purge --store could not record because the
// store was out of reach. Each waits in a file of its own in a private
// folder of the state folder, one folder per store address
// (STATE/outbox/HASH, 0700), written whole or not at all (0600, synced, then
// renamed into place); the next command that reaches that store sends them
// first, oldest first, in one transaction, and removes them once it is
// committed (a run killed between the two sends them again: bans are
// looked for before they are added, an unban twice lifts what once does).
#pragma once

#include <optional>
#include <span>
#include <string>

#include "console.h"
#include "store.h"

namespace qev::cli {

// Keeps events for address; the warning names where. Nothing, or why it
// could not (then nothing was kept).
std::optional<std::string> KeepInOutbox(const std::string& address, std::span<const store::Event> events,
                                        std::string& where);

// Sends what waits for address into store (open for writing), each event
// stamped with the store's clock; warns of a file it cannot read and
// leaves it. The exit status of a store error it reported, else nothing.
std::optional<int> SendOutbox(store::Store& store, const std::string& address, Console& console);

}  // namespace qev::cli
