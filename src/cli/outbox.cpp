/*
 * Turns events into small text files, one per event, and later feeds them to the store. On the way
 * in, each event becomes text, goes to a hidden temporary file and is renamed to a name that sorts
 * by time. On the way out, the names are listed in order, the texts parsed back, and the events
 * stamped and added in one transaction before their files are deleted. Both ways reach the folder
 * through the same hash of the address, so they meet only if the address is spelled alike.
 */
#include "outbox.h"

#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <vector>

#include "descriptor.h"
#include "error_reason_text.h"
#include "file_io.h"
#include "save_backup.h"
#include "store_options.h"
#include "sync_events.h"

namespace qev::cli {
namespace {

// The newline is part of the header, so a file whose number merely begins with 1, such as 10, does
// not match.
constexpr std::string_view kHeader = "qevban-outbox 1\n";
constexpr std::string_view kSuffix = ".event";

// Two lower-case digits per byte keep a newline or blank in a name from breaking the line format:
// "A" and a newline become 410a.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    // The unsigned char matters: byte 0xE9 gives indexes 14 and 9, where a signed char could give
    // a negative one.
    for (const unsigned char c : bytes) (text += kDigits[c >> 4]) += kDigits[c & 15];
    return text;
}

// The reverse of Hex; empty text gives empty bytes, an odd length gives nothing.
std::optional<std::string> Unhex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes(text.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, value, 16);
        // A pair such as "4g" parses as 4 without an error but stops after one character, so the
        // end is checked too.
        if (error != std::errc() || end != text.data() + 2 * i + 2) return std::nullopt;
        bytes[i] = static_cast<char>(value);
    }
    return bytes;
}

// A missing number is written as a lone "-", which cannot be confused with a negative one such as
// "-5".
std::string Number(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : "-";
}

// The outer optional says whether the text was valid, the inner one whether there was a number:
// "-" gives a valid absence, while "", "12x" and a number beyond 64 bits give nothing.
std::optional<std::optional<std::int64_t>> NumberOf(std::string_view text) {
    if (text == "-") return std::optional<std::int64_t>();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return std::optional<std::int64_t>(value);
}

// The order of the lines must stay that of kKeys in EventOfText. The at field is not written, as
// the event is stamped when it is sent.
std::string EventText(const store::Event& event) {
    return std::string(kHeader) + "kind " + std::to_string(event.kind) + "\nid " + Number(event.id) + "\nends " +
           Number(event.ends) + "\nhappened " + Number(event.happened) + "\nserver " + Hex(event.server) + "\nadmin " +
           Hex(event.admin) + "\nreason " + Hex(event.reason) + "\nline " + Hex(event.line) + "\n";
}

// The event a file of the outbox holds; nothing when it is not one.
std::optional<store::Event> EventOfText(std::string_view text) {
    if (!text.starts_with(kHeader)) return std::nullopt;
    text.remove_prefix(kHeader.size());
    static constexpr std::string_view kKeys[] = {"kind", "id", "ends", "happened", "server", "admin", "reason", "line"};
    std::string_view values[std::size(kKeys)];
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // The length is tested before the character after the key is read. "reason " with nothing
        // behind the blank is a valid empty value; "reason" alone is refused.
        if (!line.starts_with(kKeys[i]) || line.size() <= kKeys[i].size() || line[kKeys[i].size()] != ' ')
            return std::nullopt;
        values[i] = line.substr(kKeys[i].size() + 1);
    }
    const auto kind = NumberOf(values[0]), id = NumberOf(values[1]), ends = NumberOf(values[2]),
               happened = NumberOf(values[3]);
    const auto server = Unhex(values[4]), admin = Unhex(values[5]), reason = Unhex(values[6]), line = Unhex(values[7]);
    // Text left after the eighth line refuses the file. The id, ends and happened may be "-", but
    // the kind must be a number.
    if (!text.empty() || !kind || !*kind || !id || !ends || !happened || !server || !admin || !reason || !line)
        return std::nullopt;
    store::Event event;
    event.kind = static_cast<int>(**kind);
    event.id = *id;
    event.ends = *ends;
    event.happened = *happened;
    event.server = *server;
    event.admin = *admin;
    event.reason = *reason;
    event.line = *line;
    return event;
}

// A folder of our own in folder, made 0700 when create; -1 with why.
int OwnFolder(int folder, const std::string& name, bool create, std::string& why) {
    // A folder that already exists is no error here; it still has to pass the checks below.
    if (create && ::mkdirat(folder, name.c_str(), 0700) != 0 && errno != EEXIST) {
        why = name + ": " + ErrnoText(errno);
        return -1;
    }
    // A symbolic link in the folder's place fails to open. The checks then use the open
    // descriptor, so what they judge is the very folder the caller gets.
    Descriptor opened(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (opened.Get() < 0 || ::fstat(opened.Get(), &st) != 0) {
        why = name + ": " + ErrnoText(errno);
        return -1;
    }
    // Any permission bit for group or others refuses the folder: 0750 & 077 leaves 050, 0700
    // leaves 0.
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        why = name + " is not this account's own private folder";
        return -1;
    }
    // The caller now owns the descriptor and has to close it.
    return opened.Release();
}

// The outbox folder of address; -1 with why. text: its path.
int OpenOutbox(const std::string& address, bool create, std::string& text, std::string& why) {
    ErrorReason reason;
    Descriptor state(save::OpenStateFolder(create, text, reason));
    if (state.Get() < 0) {
        why = ReasonText(reason, Language::English);
        return -1;
    }
    ContentHash hash;
    hash.Feed(address);
    // Sixteen hex digits and the terminating null.
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash.Value()));
    // Each level is opened relative to the one above and checked on its own.
    Descriptor outbox(OwnFolder(state.Get(), "outbox", create, why));
    if (outbox.Get() < 0) return -1;
    text += "/outbox/" + std::string(name);
    return OwnFolder(outbox.Get(), name, create, why);
}

// The outbox's event files, oldest first.
std::vector<std::string> EventNames(int folder) {
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so the listing works on a duplicate and folder
    // stays open for the caller. The two share one read position: a second listing would go on
    // where this one stopped.
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (dir == nullptr) {
        if (listed >= 0) ::close(listed);
        return names;
    }
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.ends_with(kSuffix) && !name.starts_with(".")) names.emplace_back(name);
    }
    ::closedir(dir);
    // readdir promises no order; the zero-padded names make byte order the order of time.
    std::sort(names.begin(), names.end());
    return names;
}

// Seconds, nanoseconds, process id and index, each padded to a fixed width so that they sort as
// text: index 9 becomes 000009 and comes before 000010, where a plain 9 would come after 10.
std::string NewEventName(std::size_t index) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char name[64];
    std::snprintf(name, sizeof name, "%020lld-%09ld-%010d-%06zu", static_cast<long long>(now.tv_sec), now.tv_nsec,
                  static_cast<int>(::getpid()), index);
    return std::string(name) + std::string(kSuffix);
}

// write may take only part of the bytes, so the loop goes on from where it stopped; an interrupted
// call is simply repeated.
bool WriteWhole(int fd, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += static_cast<std::size_t>(wrote);
    }
    // The bytes must reach the disk before the caller renames the file, or a crash could leave a
    // final name on an incomplete file.
    return ::fsync(fd) == 0;
}

std::optional<std::string> ReadOwn(int folder, const std::string& name) {
    std::string why;
    Descriptor fd(save::OpenOwn(folder, name, O_RDONLY, why));
    if (fd.Get() < 0) return std::nullopt;
    std::string bytes;
    char block[4096];
    for (ssize_t got; (got = ::read(fd.Get(), block, sizeof block)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        // The size is tested before the block is added, so a file may exceed 1048576 bytes by up
        // to one block of 4096 before it is refused.
        if (got < 0 || bytes.size() > (1u << 20)) return std::nullopt;
        bytes.append(block, static_cast<std::size_t>(got));
    }
    return bytes;
}

}  // namespace

std::optional<std::string> KeepInOutbox(const std::string& address, std::span<const store::Event> events,
                                        std::string& where) {
    std::string why;
    Descriptor folder(OpenOutbox(address, true, where, why));
    if (folder.Get() < 0) return why;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The leading dot and the .tmp ending both keep EventNames from listing a file that is
        // still being written.
        const std::string name = NewEventName(i), temporary = "." + name + ".tmp";
        Descriptor fd(
            ::openat(folder.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        const bool written = fd.Get() >= 0 && WriteWhole(fd.Get(), EventText(events[i]));
        // A rename within one folder is atomic: the final name appears with the whole content or
        // not at all.
        if (!written || ::renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0) {
            // The reason is taken from errno before the unlinkat calls, which may change it.
            why = where + "/" + temporary + ": " + ErrnoText(errno);
            ::unlinkat(folder.Get(), temporary.c_str(), 0);
            // Events of this call that already have their final names are withdrawn too, so a
            // caller told of a failure has nothing waiting that it might record twice.
            for (const std::string& done : kept) ::unlinkat(folder.Get(), done.c_str(), 0);
            return why;
        }
        kept.push_back(name);
    }
    ::fsync(folder.Get());
    return std::nullopt;
}

std::optional<int> SendOutbox(store::Store& store, const std::string& address, Console& console) {
    std::string text, why;
    Descriptor folder(OpenOutbox(address, false, text, why));
    if (folder.Get() < 0) return std::nullopt;  // nothing waits
    // Filled together, so only files whose events were read are deleted at the end.
    std::vector<std::string> names;
    std::vector<store::Event> events;
    for (const std::string& name : EventNames(folder.Get())) {
        const auto bytes = ReadOwn(folder.Get(), name);
        const auto event = bytes ? EventOfText(*bytes) : std::nullopt;
        if (!event) {
            ReportWarning(console, text + "/" + name + " is no event qevban wrote; it is left there");
            continue;
        }
        names.push_back(name);
        events.push_back(*event);
    }
    // With no readable event, no transaction is started.
    if (events.empty()) return std::nullopt;
    try {
        store.Begin();
        const std::int64_t now = store.Now();
        const bool clockOff = ClockWarning(std::time(nullptr), now).has_value();
        StampEvents(events, now, std::nullopt, clockOff);
        // Kept by a clock that ran ahead: it happened by now at the latest.
        for (store::Event& event : events)
            if (event.happened && *event.happened > now) event.happened = now;
        store.Add(events);
        store.Commit();
    } catch (const store::StoreError& error) {
        // The files are still all in place, so the events wait for the next run.
        store.Rollback();
        return ReportStoreError(error, console);
    }
    // Only after the commit: deleting earlier would lose the events if the commit failed.
    for (const std::string& name : names) ::unlinkat(folder.Get(), name.c_str(), 0);
    ::fsync(folder.Get());
    console.err << "store: sent " << events.size() << (events.size() == 1 ? " event" : " events") << " that waited in "
                << text << '\n';
    return std::nullopt;
}

}  // namespace qev::cli

#else

namespace qev::cli {

std::optional<std::string> KeepInOutbox(const std::string&, std::span<const store::Event>, std::string&) {
    // Returning a reason tells the caller that nothing was kept; where stays untouched.
    return std::string("this system keeps no outbox");
}

std::optional<int> SendOutbox(store::Store&, const std::string&, Console&) {
    return std::nullopt;
}

}  // namespace qev::cli

#endif
