// The options by which a command works with the shared ban store: --store
// STORE (sync, history, and ban, unban and purge, which then record what
// they did), --store-timeout SECONDS and -v with it, --server NAME (this server's name in the store; the host name
// by default) and --admin NAME (who acted; the login name by default).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ban_time.h"
#include "command_line.h"
#include "console.h"
#include "store.h"

namespace qev::cli {

inline constexpr OptionSyntax kStoreOption{"--store", OptionValue::Text};
inline constexpr OptionSyntax kServerOption{"--server", OptionValue::Text};
inline constexpr OptionSyntax kAdminOption{"--admin", OptionValue::Text};
inline constexpr OptionSyntax kReasonOption{"--reason", OptionValue::Text};
inline constexpr OptionSyntax kStoreTimeoutOption{"--store-timeout", OptionValue::Text};
inline constexpr OptionSyntax kVerboseOption{"-v"};

// Who records an action in the store, and where.
struct StoreActor {
    std::string server;  // UTF-8, at most store::kMaxNameBytes
    std::string admin;
    std::string reason;
    BanTime now = 0;
    bool serverGiven = false;  // --server: else each file's DefaultServerName
};

// The server name of a file when --server is not given: "HOST:FOLDER", the
// host name and the name of the file's folder (or a hash of the folder's
// path when that does not fit a name), so two instances on one machine differ.
std::string DefaultServerName(const std::string& path);

// Which file a cursor is for: "HOST:ABSOLUTE-PATH".
std::string CursorFileName(const std::string& path);

// Fills actor from --server, --admin and --reason (defaults: the host name,
// which a file's command takes as DefaultServerName, the login name,
// nothing); returns the exit status of a refused value.
std::optional<int> ParseStoreActor(const Command& command, const CommandArguments& parsed, BanTime now,
                                   StoreActor& actor, Console& console);

// Opens the store --store names, within --store-timeout SECONDS (60 by
// default), telling with -v how the session is secured; nothing after
// reporting why it cannot. history and sync --dry-run open it to read
// only: they make no store.
std::unique_ptr<store::Store> OpenStoreOrReport(const std::string& address, const CommandArguments& parsed,
                                                Console& console, store::Access access = store::Access::ReadWrite);
// The same, but a store out of reach (StoreError::Code::Unreachable) is not
// reported: its error is put in unreachable instead.
std::unique_ptr<store::Store> OpenStoreOrReport(const std::string& address, const CommandArguments& parsed,
                                                Console& console, std::optional<store::StoreError>& unreachable);

// Reports a store error as "store: ..." and returns kExitError.
int ReportStoreError(const store::StoreError& error, Console& console);

// A new event of this actor.
store::Event ActorEvent(const StoreActor& actor, store::EventKind kind);

}  // namespace qev::cli
