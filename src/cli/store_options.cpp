/*
 * Works out who acts on a store and opens it for the commands. Host, login and file path supply
 * defaults where no option is given, and long names are shortened with a hash so that they stay
 * within their limits and still differ. Option values are checked before use, and a mistake is
 * reported at once with an exit status or a null store. ActorEvent then copies the checked actor
 * into each new event.
 */
#include "store_options.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "file_io.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace qev::cli {
namespace {

std::string HostName() {
#ifdef _WIN32
    if (const char* name = std::getenv("COMPUTERNAME")) return name;
    return "windows";
#else
    // Zeroed, with one byte held back from gethostname, so a name cut to fit still ends in a null.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
#endif
}

// The account of the effective user comes first; the environment is asked only when that gives
// nothing, and empty variables are passed over.
std::string LoginName() {
#ifndef _WIN32
    if (const struct passwd* account = getpwuid(geteuid())) return account->pw_name;
#endif
    for (const char* variable : {"LOGNAME", "USER", "USERNAME"})
        if (const char* name = std::getenv(variable); name && *name) return name;
    return "unknown";
}

// A name or reason as the store keeps it: printable UTF-8 of at most limit bytes.
bool FitsStore(const std::string& text, std::size_t limit) {
    // The limit counts bytes, not characters: a Cyrillic letter takes two in UTF-8.
    if (text.size() > limit) return false;
    // As unsigned char, the UTF-8 bytes from 0x80 up pass; as signed ones they would be negative
    // and count as control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

std::string Hex(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Filled from the last digit back, four bits at a time, so the width is fixed: 0xab gives
    // fourteen zeros and then ab.
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return text;
}

// "." and ".." are resolved in the text alone, so the file need not exist and links are not
// followed. If no absolute path can be had, the path is normalized as given.
std::filesystem::path AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(path), error);
    return (error ? PathFromUtf8(path) : absolute).lexically_normal();
}

}  // namespace

// Host and the name of the file's folder: /srv/game/bans.txt gives the host, a colon and "game". A
// file in the root has no folder name and takes the hash below, as does a name that is too long or
// holds control characters.
std::string DefaultServerName(const std::string& path) {
    const std::filesystem::path folder = AbsolutePath(path).parent_path();
    const std::string name = HostName() + ":" + PathText(folder.filename());
    if (!folder.filename().empty() && FitsStore(name, store::kMaxNameBytes)) return name;
    ContentHash hash;
    hash.Feed(PathText(folder));
    // The 17 bytes are the colon and sixteen hex digits, so the result stays within the limit
    // however long the host name is.
    return HostName().substr(0, store::kMaxNameBytes - 17) + ":" + Hex(hash.Value());
}

// The path is made absolute first, so relative spellings of one file give the same identity.
std::string CursorFileName(const std::string& path) {
    const std::string identity = HostName() + ":" + PathText(AbsolutePath(path));
    if (identity.size() <= 1000) return identity;
    ContentHash hash;
    hash.Feed(identity);
    // 900 + 1 + 16 = 917 bytes. The hash covers the whole identity, so paths that differ only
    // after byte 900 stay apart.
    return identity.substr(0, 900) + "#" + Hex(hash.Value());
}

std::optional<int> ParseStoreActor(const Command& command, const CommandArguments& parsed, BanTime now,
                                   StoreActor& actor, Console& console) {
    actor.server = parsed.Value(kServerOption.name).value_or(HostName());
    // Kept apart because server itself no longer shows whether it was given or is the default.
    actor.serverGiven = parsed.Value(kServerOption.name).has_value();
    actor.admin = parsed.Value(kAdminOption.name).value_or(LoginName());
    actor.reason = parsed.Value(kReasonOption.name).value_or("");
    actor.now = now;
    // Defaults pass through the same checks as given values. Only the server must not be empty.
    if (actor.server.empty() || !FitsStore(actor.server, store::kMaxNameBytes))
        return UsageError(command, "--server takes a name of 1 to 64 bytes without control characters", console);
    if (!FitsStore(actor.admin, store::kMaxNameBytes))
        return UsageError(command, "--admin takes a name of at most 64 bytes without control characters", console);
    if (!FitsStore(actor.reason, store::kMaxReasonBytes))
        return UsageError(command, "--reason takes at most 255 bytes without control characters", console);
    return std::nullopt;
}

namespace {

// Null means failure, which has either been reported or, for an unreachable store with unreachable
// given, been put there without a word.
std::unique_ptr<store::Store> OpenStoreOrSay(const std::string& address, const CommandArguments& parsed,
                                             Console& console, store::Access access,
                                             std::optional<store::StoreError>* unreachable) {
    store::StoreSettings settings;
    settings.access = access;
    if (const auto seconds = parsed.Value(kStoreTimeoutOption.name)) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(seconds->data(), seconds->data() + seconds->size(), value);
        // "30s" stops before the s, "-5" does not parse as unsigned, and 0 and 86401 are out of
        // range; all are refused.
        if (error != std::errc() || end != seconds->data() + seconds->size() || value == 0 || value > 86400) {
            ReportError(console, "--store-timeout takes whole seconds from 1 to 86400");
            return nullptr;
        }
        settings.timeoutSeconds = value;
    }
    // The callbacks hold console by reference, so it must outlive whatever calls them.
    settings.warning = [&console](const std::string& warning) { ReportWarning(console, "store: " + warning); };
    if (parsed.Has(kVerboseOption.name))
        settings.note = [&console](const std::string& note) { console.err << "store: " << note << '\n'; };
    try {
        return store::OpenStore(address, settings);
    } catch (const store::StoreError& error) {
        if (unreachable && error.code() == store::StoreError::Code::Unreachable)
            unreachable->emplace(error);
        else
            ReportStoreError(error, console);
        return nullptr;
    }
}

}  // namespace

std::unique_ptr<store::Store> OpenStoreOrReport(const std::string& address, const CommandArguments& parsed,
                                                Console& console, store::Access access) {
    return OpenStoreOrSay(address, parsed, console, access, nullptr);
}

// After a null result the caller looks at unreachable: if it is empty, the error has already been
// reported.
std::unique_ptr<store::Store> OpenStoreOrReport(const std::string& address, const CommandArguments& parsed,
                                                Console& console, std::optional<store::StoreError>& unreachable) {
    return OpenStoreOrSay(address, parsed, console, store::Access::ReadWrite, &unreachable);
}

int ReportStoreError(const store::StoreError& error, Console& console) {
    return ReportError(console, std::string("store: ") + error.what());
}

// Only the actor's part is filled in; id, ends, happened and line are left to the caller.
store::Event ActorEvent(const StoreActor& actor, store::EventKind kind) {
    store::Event event;
    event.kind = static_cast<int>(kind);
    event.server = actor.server;
    event.admin = actor.admin;
    event.reason = actor.reason;
    event.at = actor.now;
    return event;
}

}  // namespace qev::cli
