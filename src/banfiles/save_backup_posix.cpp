#include "save_backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <vector>

#include "acting_identity.h"
#include "file_io.h"
#include "file_save.h"
#include "save_support.h"

namespace qev::save {
namespace {

// Where the state folder is: $XDG_STATE_HOME/qevban, else root's
// /var/lib/qevban or ~/.local/state/qevban. Empty when there is none.
std::string StateFolderPath() {
    // Only an absolute value counts, and it is tried before the root case: /srv/state gives
    // /srv/state/qevban for root too, while an empty or relative value falls through to the next
    // choice.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/qevban";
    if (::geteuid() == 0) return "/var/lib/qevban";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/qevban";
    return {};
}

// Why the folder held by fd (st) may not hold this saver's state: someone
// but the saver or root may change the name looked up in it (entry).
std::optional<ErrorReason> NotOurs(int fd, const struct stat& st, const struct stat* entry, const std::string& text) {
    // entry is null when the name does not exist yet. When the writers cannot be established, the
    // folder is refused just as if a stranger could write to it.
    const FolderWriters writers = WritersOfFolder(fd, st, entry, text);
    if (writers.unprovable) return BecauseOf(Reason::AtPath, {*writers.unprovable}, {text});
    for (uid_t uid : writers.accounts)
        if (uid != ::geteuid())
            return BecauseOf(Reason::AtPath, {Because(Reason::AnotherAccountMayChange, {std::to_string(uid)})}, {text});
    return std::nullopt;
}

// How often a step of the walk looks at a name again that changed under it
// (a folder made, or made by another saver, between the look and the open).
constexpr int kStepLooks = 4;

// Opens the folder name in the held folder (walked: its path) after proving
// that no one but the saver or root may change that name; with create, makes
// it 0700 when it is missing. A folder that another saver made meanwhile is
// taken, after the same checks: every open is of the entry that was checked.
// -1 with why (text: the state folder's path).
int OpenWalkStep(int folder, const std::string& name, const std::string& walked, bool create, const std::string& text,
                 ErrorReason& why) {
    const std::string folderText = walked.empty() ? "/" : walked;
    const std::string path = walked + "/" + name;
    for (int look = 0; look < kStepLooks; ++look) {
        struct stat st, entry;
        const bool exists = ::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno != ENOENT) break;
        if (::fstat(folder, &st) != 0) break;
        if (auto notOurs = NotOurs(folder, st, exists ? &entry : nullptr, folderText)) {
            why = BecauseOf(Reason::StateFolderNotSafe, {*notOurs}, {text});
            return -1;
        }
        if (!exists) {
            if (!create) {
                why = SystemError(ENOENT, Reason::StateFolderFailed, {text});
                return -1;
            }
            // Made here or by another saver: either way it is looked at again.
            if (::mkdirat(folder, name.c_str(), 0700) != 0 && errno != EEXIST) break;
            continue;
        }
        Descriptor opened(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat held;
        if (opened.Get() < 0 && errno != ENOENT) {
            why = SystemError(errno, Reason::StateFolderFailed, {path});
            return -1;
        }
        if (opened.Get() >= 0 && ::fstat(opened.Get(), &held) == 0 && SameFile(held, entry)) return opened.Release();
        errno = ESTALE;  // another entry under the name than the one checked
    }
    why = SystemError(errno, Reason::StateFolderFailed, {text});
    return -1;
}

// The path of the file as the kernel knows its held folder.
std::string RealPath(const FileInFolder& where) {
    // readlink writes no ending null, so n alone gives the length. Make stores this path and
    // CheckBackup compares it, so the same folder reached through different links still matches.
    // Without /proc the path as walked is used.
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", where.folder->fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return where.PathText();
    return JoinedPath(std::string(path, static_cast<std::size_t>(n)), where.name);
}

// Device 2049 and inode 77 give "2049-77-". The last hyphen matters to the prefix search in
// StemsOf: without it, inode 77 would also match the files of inode 771.
std::string StemOf(const struct stat& st) {
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
           std::to_string(static_cast<unsigned long long>(st.st_ino)) + "-";
}

std::int64_t Nanoseconds(const struct timespec& time) {
    return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
}

// The file (st: its stat; fd: it open, or -1) as a journal names it. Its
// birth time and generation come from the descriptor, where the system and
// the file system tell them.
FileIdentity IdentityOf(int fd, const struct stat& st, std::string path) {
    FileIdentity file{static_cast<std::uint64_t>(st.st_dev),
                      static_cast<std::uint64_t>(st.st_ino),
                      st.st_uid,
                      std::nullopt,
                      std::nullopt,
                      std::move(path)};
#ifdef __linux__
    struct statx sx {};
    // A btime of 0 is a file system that keeps none but says it does.
    if (fd >= 0 && ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0 &&
        (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0))
        file.birth = std::int64_t{sx.stx_btime.tv_sec} * 1000000000 + sx.stx_btime.tv_nsec;
    int generation = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0)
        file.generation = static_cast<std::uint32_t>(generation);
#endif
    return file;
}

}  // namespace

// Opens (with create, makes 0700) the state folder, walking from / on
// descriptors; -1 with why when it is missing or not the saver's alone.
int OpenStateFolder(bool create, std::string& text, ErrorReason& why) {
    text = StateFolderPath();
    if (text.empty()) {
        why = Because(Reason::NoStateFolder);
        return -1;
    }
    Descriptor folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) {
        why = SystemError(errno, Reason::StateFolderFailed, {text});
        return -1;
    }
    std::string walked;
    std::istringstream names(text);
    for (std::string name; std::getline(names, name, '/');) {
        if (name.empty()) continue;
        folder.Reset(OpenWalkStep(folder.Get(), name, walked, create, text, why));
        if (folder.Get() < 0) return -1;
        walked += "/" + name;
    }
    struct stat st;
    if (::fstat(folder.Get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        why = Because(Reason::StateFolderNotOwn, {text});
        return -1;
    }
    return ::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0);
}

// A blocked signal stays pending and is delivered once the mask is restored. The mask belongs to
// the calling thread, so the object must be destroyed on the thread that made it.
EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
}

// Puts back the earlier mask instead of unblocking the four signals, so one that was already
// blocked stays blocked and holds can be nested.
EndingSignalsHeld::~EndingSignalsHeld() {
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

// to is emptied first, so a failure part way leaves it shorter than from, and the two must never
// be the same file. An empty source gives an empty, synced target.
bool CopyBytes(int from, int to) {
    if (::ftruncate(to, 0) != 0 || ::lseek(to, 0, SEEK_SET) < 0) return false;
    std::vector<char> block(1 << 20);
    for (std::uint64_t at = 0;;) {
        const ssize_t n = ReadAt(from, block.data(), block.size(), at);
        if (n < 0) return false;
        if (n == 0) break;
        if (!WriteFully(to, std::string_view(block.data(), static_cast<std::size_t>(n)))) return false;
        at += static_cast<std::uint64_t>(n);
    }
    return ::fsync(to) == 0;
}

std::optional<std::uint64_t> HashOfFirst(int fd, std::uint64_t bytes) {
    ContentHash hash;
    std::vector<char> block(1 << 20);
    for (std::uint64_t at = 0; at < bytes;) {
        // The last block is cut to what is left: for 2.5 MiB the reads ask for 1 MiB, 1 MiB and
        // 0.5 MiB. Bytes beyond the requested length never enter the hash.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), bytes - at));
        const ssize_t got = ReadAt(fd, block.data(), want, at);
        // Zero means the file ended before bytes was reached, which counts as no hash, the same as
        // a failed read.
        if (got <= 0) return std::nullopt;
        hash.Feed(std::string_view(block.data(), static_cast<std::size_t>(got)));
        at += static_cast<std::uint64_t>(got);
    }
    return hash.Value();
}

std::optional<ErrorReason> Backup::Make(const FileInFolder& where, int fd, const struct stat& st, BytesState next) {
    std::string folderText;
    ErrorReason why;
    folder_.Reset(OpenStateFolder(true, folderText, why));
    if (folder_.Get() < 0) return why;
    static std::random_device random;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    stem_ = StemOf(st) + suffix;
    text_ = JoinedPath(folderText, stem_ + ".backup");
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    file_.Reset(::openat(folder_.Get(), (stem_ + ".backup").c_str(), flags, 0600));
    if (file_.Get() < 0) return BecauseOf(Reason::AtPath, {SystemError(errno)}, {text_});
    const auto oldHash = HashOfFirst(fd, static_cast<std::uint64_t>(st.st_size));
    if (!oldHash || !CopyBytes(fd, file_.Get())) {
        const int error = errno;
        ::unlinkat(folder_.Get(), (stem_ + ".backup").c_str(), 0);
        return BecauseOf(Reason::AtPath, {SystemError(error)}, {text_});
    }
    const Journal journal{
        IdentityOf(fd, st, RealPath(where)), {static_cast<std::uint64_t>(st.st_size), *oldHash}, next};
    // The journal appears whole, after its backup is synced, or not at all.
    const std::string temp = stem_ + ".journal-new";
    Descriptor out(::openat(folder_.Get(), temp.c_str(), (flags & ~O_RDWR) | O_WRONLY, 0600));
    const bool written = out.Get() >= 0 && WriteFully(out.Get(), JournalText(journal)) && ::fsync(out.Get()) == 0 &&
                         out.Close() &&
                         ::renameat(folder_.Get(), temp.c_str(), folder_.Get(), (stem_ + ".journal").c_str()) == 0 &&
                         ::fsync(folder_.Get()) == 0;
    if (!written) {
        const int error = errno;
        ::unlinkat(folder_.Get(), temp.c_str(), 0);
        ::unlinkat(folder_.Get(), (stem_ + ".journal").c_str(), 0);
        ::unlinkat(folder_.Get(), (stem_ + ".backup").c_str(), 0);
        return BecauseOf(Reason::AtPath, {SystemError(error)}, {JoinedPath(folderText, stem_ + ".journal")});
    }
    return std::nullopt;
}

// Does nothing before Make has opened the folder, or when called a second time.
void Backup::Remove() {
    if (folder_.Get() < 0) return;
    // The journal first: a backup without one is never restored.
    ::unlinkat(folder_.Get(), (stem_ + ".journal").c_str(), 0);
    ::unlinkat(folder_.Get(), (stem_ + ".backup").c_str(), 0);
    ::fsync(folder_.Get());
    folder_.Reset();
}

// ---- After a crash ----

namespace {

// The stems of the state folder's names of the file (st) that end in suffix.
std::vector<std::string> StemsOf(int folder, const struct stat& st, const std::string& suffix) {
    std::vector<std::string> stems;
    // closedir closes the descriptor given to fdopendir, so a duplicate is passed. The duplicate
    // shares its read position with folder, and without the rewind a second listing would start
    // where the first one ended.
    DIR* dir = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (dir == nullptr) return stems;
    ::rewinddir(dir);
    const std::string prefix = StemOf(st);
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // A half-made "….journal-new" does not end in ".journal", so it is never taken for a
        // journal.
        if (name.rfind(prefix, 0) == 0 && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            stems.push_back(name.substr(0, name.size() - suffix.size()));
    }
    ::closedir(dir);
    return stems;
}

// A backup whose journal never came (a crash while it was copied) is no
// backup: it goes.
void RemoveUnjournaledBackups(int folder, const struct stat& st) {
    for (const std::string& stem : StemsOf(folder, st, ".backup")) {
        struct stat journal;
        // Only ENOENT proves that the journal is absent; after any other error the backup stays.
        if (::fstatat(folder, (stem + ".journal").c_str(), &journal, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            ::unlinkat(folder, (stem + ".backup").c_str(), 0);
    }
}

// Opens a file of the state folder that only this saver can have made:
// a regular file of its own, 0600 at most, with no other name.

// The file (st) as it is now, named as a journal names it (path: its real
// path); changed: its change time. Looked at through a descriptor of its
// own, so that its birth time and generation are of this very file.
FileIdentity IdentityNow(const FileInFolder& where, const struct stat& st, std::string path, std::int64_t& changed) {
    Descriptor look(where.folder->OpenAt(where.name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat now;
    const bool same = look.Get() >= 0 && ::fstat(look.Get(), &now) == 0 && SameFile(now, st);
    changed = Nanoseconds(same ? now.st_ctim : st.st_ctim);
    return IdentityOf(same ? look.Get() : -1, same ? now : st, std::move(path));
}

// A backup whose journal names this very file and whose bytes are the ones
// the journal names; why not, otherwise.
std::optional<NotRestored> CheckBackup(const FileInFolder& where, const struct stat& st, int folder,
                                       const std::string& stem, Journal& journal, Descriptor& backup) {
    std::string why;
    Descriptor in(OpenOwn(folder, stem + ".journal", O_RDONLY, why));
    if (in.Get() < 0) return LeftAlone(why);
    std::string text(64 << 10, '\0');
    const ssize_t n = ReadAt(in.Get(), text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    const auto parsed = ParseJournal(text);
    struct stat written;
    if (!parsed || ::fstat(in.Get(), &written) != 0) return LeftAlone("its journal cannot be read");
    journal = *parsed;
    std::int64_t changed = 0;
    const FileIdentity now = IdentityNow(where, st, RealPath(where), changed);
    const JournalFile which = WhichFile(journal, now, changed, Nanoseconds(written.st_mtim));
    if (which == JournalFile::Another)
        return LeftAlone("its journal names another file (" + journal.file.path + ", owner uid " +
                         std::to_string(journal.file.owner) + ")");
    if (which != JournalFile::Its) return NotRestored{which, {}};
    backup.Reset(OpenOwn(folder, stem + ".backup", O_RDONLY, why));
    if (backup.Get() < 0) return LeftAlone(why);
    struct stat held;
    if (::fstat(backup.Get(), &held) != 0 || static_cast<std::uint64_t>(held.st_size) != journal.old.size ||
        HashOfFirst(backup.Get(), journal.old.size) != journal.old.hash)
        return LeftAlone("its bytes are not the ones its journal names");
    return std::nullopt;
}

// Renames the journal and the backup of an earlier file so that no later
// run meets them; the backup first, since one without its journal would be
// taken for no backup. The backup's new path, or nothing.
std::optional<std::string> SetAside(int folder, const std::string& folderText, const std::string& stem) {
    for (const char* suffix : {".backup", ".journal"}) {
        const std::string name = stem + suffix;
        if (::renameat(folder, name.c_str(), folder, (name + kSetAside).c_str()) != 0 && errno != ENOENT)
            return std::nullopt;
    }
    ::fsync(folder);
    return JoinedPath(folderText, stem + ".backup" + kSetAside);
}

// If a crash comes between the two deletions, the backup left alone is cleared by
// RemoveUnjournaledBackups on the next run.
void RemoveBackup(int folder, const std::string& stem) {
    ::unlinkat(folder, (stem + ".journal").c_str(), 0);
    ::unlinkat(folder, (stem + ".backup").c_str(), 0);
    ::fsync(folder);
}

// Neither the old bytes nor the new: the file as found goes aside to
// NAME.found, the old bytes back in; says where the found bytes are.
std::optional<std::string> PutOldBytesBack(int file, int backup, int folder, const std::string& folderText,
                                           const std::string& stem) {
    const std::string found = stem + ".found";
    Descriptor aside(::openat(folder, found.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // The found bytes and their name must be on disk before the next step, because CopyBytes
    // begins by emptying the file.
    if (aside.Get() < 0 || !CopyBytes(file, aside.Get()) || ::fsync(folder) != 0) return std::nullopt;
    if (!CopyBytes(backup, file)) return std::nullopt;
    return JoinedPath(folderText, found);
}

// Settles one interrupted save of the file (st) by what the file holds.
std::optional<BanFileError> SettleBackup(const FileInFolder& where, const std::string& shown, const struct stat& st,
                                         int folder, const std::string& folderText, const std::string& stem,
                                         const std::function<void(const std::string&)>& notice) {
    const std::string backupText = JoinedPath(folderText, stem + ".backup");
    Journal journal;
    Descriptor backup;
    if (auto no = CheckBackup(where, st, folder, stem, journal, backup)) {
        const auto aside = no->SetAside() ? SetAside(folder, folderText, stem) : std::nullopt;
        if (notice) notice(shown + ": " + NotRestoredText(*no, backupText, aside));
        return std::nullopt;
    }
    Descriptor file(where.folder->OpenAt(where.name, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat now;
    if (file.Get() < 0 || ::fstat(file.Get(), &now) != 0 || !SameFile(now, st))
        return WriteError(shown,
                          SystemError(file.Get() < 0 ? errno : ESTALE, Reason::CutShortUncheckable, {backupText}));
    const EndingSignalsHeld held;
    const SaveReached reached =
        WhatTheFileHolds(journal, [&](std::uint64_t bytes) { return HashOfFirst(file.Get(), bytes); });
    std::optional<std::string> found;
    if (reached == SaveReached::Neither &&
        !(found = PutOldBytesBack(file.Get(), backup.Get(), folder, folderText, stem)))
        return WriteError(shown, SystemError(errno, Reason::CutShortWritingBackFailed, {backupText}));
    const std::string what = SettledText(reached, backupText, found.value_or(""));
    RemoveBackup(folder, stem);
    if (notice) notice(shown + ": an earlier save was cut short; " + what);
    return std::nullopt;
}

}  // namespace

// Opens a file of the state folder that only this saver can have made:
// a regular file of its own, 0600 at most, with no other name.
int OpenOwn(int folder, const std::string& name, int flags, std::string& why) {
    // O_NONBLOCK keeps a FIFO of this name from stalling the open, so that the checks below can
    // refuse it.
    const int fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        why = name + ": " + ErrnoText(errno);
    } else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 || st.st_nlink != 1) {
        why = name + " is not this account's own private file";
    } else {
        return fd;
    }
    if (fd >= 0) ::close(fd);
    return -1;
}

}  // namespace qev::save

namespace qev {

std::optional<BanFileError> RestoreInterruptedSave(const FileInFolder& where, const std::string& shown,
                                                   const std::function<void(const std::string&)>& notice) {
    struct stat st;
    // With no regular file under the name there is no device and inode to search by, so nothing is
    // settled.
    if (!where.folder->StatAt(where.name, st, AT_SYMLINK_NOFOLLOW) || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string folderText;
    ErrorReason why;
    Descriptor folder(save::OpenStateFolder(false, folderText, why));
    // The folder is opened without creating it. One that is missing or fails the checks yields no
    // backups to act on, and that is not reported as an error.
    if (folder.Get() < 0) return std::nullopt;
    save::RemoveUnjournaledBackups(folder.Get(), st);
    // Runs after the lone backups are gone and takes each journal in turn; the first error ends
    // the loop and leaves the later ones untouched.
    for (const std::string& stem : save::StemsOf(folder.Get(), st, ".journal"))
        if (auto error = save::SettleBackup(where, shown, st, folder.Get(), folderText, stem, notice)) return error;
    return std::nullopt;
}

}  // namespace qev
