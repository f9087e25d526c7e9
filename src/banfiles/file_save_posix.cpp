#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/xattr.h>
#endif

#include "file_save.h"
#include "save_support.h"

namespace qev {
namespace {

namespace fs = std::filesystem;
using save::WriteError;

// The temporary file of the save under way, for RemoveTemporaryFileNow.
std::atomic<int> temporaryFolder{-1};
char temporaryName[64];

void RememberTemporaryFile(int folder, const std::string& name) {
    if (name.size() >= sizeof temporaryName) return;
    std::memcpy(temporaryName, name.c_str(), name.size() + 1);
    temporaryFolder = folder;
}

void ForgetTemporaryFile() {
    temporaryFolder = -1;
}

class DescriptorSink : public ByteSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    int error = 0;

private:
    int fd_;
};

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now; false when the system reports a failure (a deferred write).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// While it lives, the signals that end a program wait: a file written in
// place must not be left half-written.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t before_;
};

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Short whatever the file's name, so that a name near the system's limit
// still leaves room for it.
std::string TemporaryName() {
    static std::random_device random;
    char name[32];
    std::snprintf(name, sizeof name, ".qevban-tmp-%08x", static_cast<unsigned>(random()));
    return name;
}

// Copies every extended attribute (the ACL among them); false when one
// cannot be copied.
bool CopyAttributes(int from, int to) {
#ifdef __linux__
    std::vector<char> names(4096);
    ssize_t size;
    while ((size = ::flistxattr(from, names.data(), names.size())) < 0 && errno == ERANGE)
        names.resize(names.size() * 4);
    if (size < 0) return errno == ENOTSUP;
    for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
        std::vector<char> value(256);
        ssize_t length;
        while ((length = ::fgetxattr(from, name, value.data(), value.size())) < 0 && errno == ERANGE)
            value.resize(value.size() * 4);
        if (length < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0) return false;
    }
#else
    (void)from;
    (void)to;
#endif
    return true;
}

// Copies from's bytes over to's and syncs them.
bool CopyBytes(int from, int to) {
    if (::ftruncate(to, 0) != 0 || ::lseek(to, 0, SEEK_SET) < 0) return false;
    DescriptorSink sink(to);
    std::vector<char> block(1 << 20);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(from, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        if (!sink.Write(std::string_view(block.data(), static_cast<std::size_t>(n)))) {
            errno = sink.error;
            return false;
        }
        at += n;
    }
    return ::fsync(to) == 0;
}

// Removes the temporary file unless it was renamed.
class TemporaryFile {
public:
    TemporaryFile(int folder, std::string name) : folder_(folder), name_(std::move(name)) {
        RememberTemporaryFile(folder_, name_);
    }
    ~TemporaryFile() {
        if (!renamed_) ::unlinkat(folder_, name_.c_str(), 0);
        ForgetTemporaryFile();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void Renamed() {
        renamed_ = true;
        ForgetTemporaryFile();
    }

private:
    int folder_;
    std::string name_;
    bool renamed_ = false;
};

// The new bytes in a temporary file beside the old one, renamed over it.
// inPlace: the rename could not keep the file what it was (why says how);
// nothing was changed, and the caller writes in place instead.
struct RenameOutcome {
    std::optional<BanFileError> error;
    bool inPlace = false;
    std::string why;
};

RenameOutcome Failed(std::optional<BanFileError> error) {
    RenameOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

// The old file as the name holds it now, opened to read its attributes;
// -1 when it cannot be opened (errno says why).
int OpenOld(const FileInFolder& where, const struct stat& old) {
    const int fd =
        ::openat(where.folder->fd, where.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !SameFile(st, old))) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

RenameOutcome ReplaceByRename(const FileInFolder& where, const std::string& shown, const struct stat* old,
                              const ByteWriter& write, const SaveHooks& hooks) {
    const ActingAs acting(where.folder->acting);
    const int folder = where.folder->fd;
    std::string tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempName = TemporaryName();
        fd = ::openat(folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error = errno;
        if (old != nullptr && (error == EACCES || error == EPERM || error == EROFS))
            return {std::nullopt, true, "its folder " + where.folder->text + " may not be written"};
        return Failed(
            WriteError(shown, ErrnoText(error) + " (cannot create a file in the folder " + where.folder->text + ")"));
    }
    Descriptor file(fd);
    TemporaryFile temp(folder, tempName);

    struct stat mine;
    if (::fstat(fd, &mine) != 0) return Failed(WriteError(shown, ErrnoText(errno)));
    if (old != nullptr && (mine.st_uid != old->st_uid || mine.st_gid != old->st_gid) &&
        ::fchown(fd, old->st_uid, old->st_gid) != 0)
        return {std::nullopt, true, "a new file could not be given its owner and group"};

    DescriptorSink sink(fd);
    if (auto error = save::WriteAll(write, sink, shown)) return Failed(std::move(error));
    const mode_t mode = old != nullptr ? (old->st_mode & 07777) : (0666 & ~CurrentUmask());
    if (::fchmod(fd, mode) != 0) return Failed(WriteError(shown, ErrnoText(errno)));
    if (old != nullptr) {
        Descriptor oldFile(OpenOld(where, *old));
        if (oldFile.Get() < 0 && errno == ESTALE)
            return Failed(
                WriteError(shown, "the file was replaced by another program while saving; nothing was saved"));
        if (oldFile.Get() < 0 || !CopyAttributes(oldFile.Get(), fd))
            return {std::nullopt, true, "a new file could not be given its extended attributes"};
    }
    if (::fsync(fd) != 0) return Failed(WriteError(shown, ErrnoText(errno)));
    if (hooks.beforeReplace)
        if (auto error = hooks.beforeReplace()) return Failed(std::move(error));

    // Whoever may write the folder could have put something else under
    // either name; only our own file may take the place of the one we saw.
    struct stat named;
    if (::fstatat(folder, tempName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, mine))
        return Failed(WriteError(shown, "the temporary file " + JoinedPath(where.folder->text, tempName) +
                                            " was replaced by another program; nothing was saved"));
    if (old != nullptr &&
        (::fstatat(folder, where.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, *old)))
        return Failed(WriteError(shown, "the file was replaced by another program while saving; nothing was saved"));
    if (::renameat(folder, tempName.c_str(), folder, where.name.c_str()) != 0)
        return Failed(WriteError(shown, ErrnoText(errno)));
    temp.Renamed();
    file.Close();     // the bytes were synced before the rename
    ::fsync(folder);  // and now the rename itself
    return {};
}

// ---- The backup of a file written in place ----

// Beside the file: ".NAME.qevban-backup", or a short name for a long NAME.
std::string BackupName(const std::string& name) {
    std::string backup = "." + name + ".qevban-backup";
    if (backup.size() <= 255) return backup;
    ContentHash hash;
    hash.Feed(name);
    char text[40];
    std::snprintf(text, sizeof text, ".qevban-backup-%016llx", static_cast<unsigned long long>(hash.Value()));
    return text;
}

// In the saver's own folder, named after the file's device and inode.
std::string PrivateBackupName(const struct stat& file) {
    return std::to_string(static_cast<unsigned long long>(file.st_dev)) + "-" +
           std::to_string(static_cast<unsigned long long>(file.st_ino)) + ".qevban-backup";
}

// The saver's own state folder ($XDG_STATE_HOME/qevban, else
// /var/tmp/qevban-UID), made 0700 when missing and create; -1 unless it is
// ours alone.
int OpenPrivateFolder(std::string& text, bool create) {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        if (create) ::mkdir(state, 0700);
        text = std::string(state) + "/qevban";
    } else {
        text = "/var/tmp/qevban-" + std::to_string(::geteuid());
    }
    if (create) ::mkdir(text.c_str(), 0700);
    const int fd = ::open(text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Backup {
    Descriptor folder;  // the private folder, when the backup is there
    int folderFd = -1;
    std::string name;
    std::string text;  // its path, for messages
    Descriptor file;

    void Remove() {
        if (folderFd < 0) return;
        ::unlinkat(folderFd, name.c_str(), 0);
        ::fsync(folderFd);
        folderFd = -1;
    }
};

// Makes a synced copy of the file's bytes under a temporary name and only
// then gives it the backup's name: a crash while copying leaves no backup
// that a later run would take for whole. An error says why none could be
// made anywhere.
std::optional<std::string> MakeBackup(const FileInFolder& where, int file, const struct stat& st, Backup& backup) {
    const std::string tempName = TemporaryName();
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    struct stat existing;
    {
        const ActingAs acting(where.folder->acting);
        backup.name = BackupName(where.name);
        backup.text = JoinedPath(where.folder->text, backup.name);
        if (::fstatat(where.folder->fd, backup.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
            return "the backup " + backup.text + " of an earlier save is in the way";
        backup.file.Reset(::openat(where.folder->fd, tempName.c_str(), flags, 0600));
        if (backup.file.Get() >= 0) {
            backup.folderFd = where.folder->fd;
            if (::fchown(backup.file.Get(), st.st_uid, st.st_gid) != 0) {
                // It stays the saver's own, 0600: private all the same.
            }
        }
    }
    // The saver's own folder is used as the saver.
    const ActingIdentity acting = backup.folderFd >= 0 ? where.folder->acting : ActingIdentity{};
    if (backup.file.Get() < 0) {
        std::string folderText;
        backup.folder.Reset(OpenPrivateFolder(folderText, true));
        if (backup.folder.Get() < 0) return "neither its folder nor " + folderText + " can hold a backup of it";
        backup.name = PrivateBackupName(st);
        backup.text = JoinedPath(folderText, backup.name);
        if (::fstatat(backup.folder.Get(), backup.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
            return "the backup " + backup.text + " of an earlier save is in the way";
        backup.file.Reset(::openat(backup.folder.Get(), tempName.c_str(), flags, 0600));
        if (backup.file.Get() < 0) return JoinedPath(folderText, tempName) + ": " + ErrnoText(errno);
        backup.folderFd = backup.folder.Get();
    }
    TemporaryFile temp(backup.folderFd, tempName);
    if (!CopyBytes(file, backup.file.Get())) return "the backup " + backup.text + ": " + ErrnoText(errno);
    const ActingAs as(acting);
    if (::renameat(backup.folderFd, tempName.c_str(), backup.folderFd, backup.name.c_str()) != 0 ||
        ::fsync(backup.folderFd) != 0) {
        backup.folderFd = -1;  // the temporary file goes with temp
        return "the backup " + backup.text + ": " + ErrnoText(errno);
    }
    temp.Renamed();
    return std::nullopt;
}

// Finds the backup an interrupted save left of the file (st), beside it or
// in the saver's own folder.
bool FindBackup(const FileInFolder& where, const struct stat& st, Backup& backup) {
    {
        const ActingAs acting(where.folder->acting);
        backup.name = BackupName(where.name);
        backup.file.Reset(
            ::openat(where.folder->fd, backup.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    }
    struct stat found;
    if (backup.file.Get() >= 0 && ::fstat(backup.file.Get(), &found) == 0 && S_ISREG(found.st_mode)) {
        backup.folderFd = where.folder->fd;
        backup.text = JoinedPath(where.folder->text, backup.name);
        return true;
    }
    std::string folderText;
    backup.folder.Reset(OpenPrivateFolder(folderText, false));
    if (backup.folder.Get() < 0) return false;
    backup.name = PrivateBackupName(st);
    backup.file.Reset(::openat(backup.folder.Get(), backup.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (backup.file.Get() < 0) return false;
    backup.folderFd = backup.folder.Get();
    backup.text = JoinedPath(folderText, backup.name);
    return true;
}

std::optional<BanFileError> WriteInPlace(const FileInFolder& where, const std::string& shown, const struct stat& old,
                                         const std::string& why, const ByteWriter& write, const SaveHooks& hooks) {
    Descriptor file;
    {
        const ActingAs acting(where.folder->acting);
        file.Reset(
            ::openat(where.folder->fd, where.name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    }
    if (file.Get() < 0)
        return WriteError(
            shown, ErrnoText(errno) + " (the file may not be written, and it must be written in place: " + why + ")");
    struct stat now;
    if (::fstat(file.Get(), &now) != 0) return WriteError(shown, ErrnoText(errno));
    if (!SameFile(now, old) || !S_ISREG(now.st_mode))
        return WriteError(shown, "the file was replaced by another program while saving; nothing was saved");

    Backup backup;
    if (auto missing = MakeBackup(where, file.Get(), now, backup))
        return WriteError(shown, "no backup of its old bytes can be made before writing it in place (" + *missing +
                                     "); nothing was written");
    if (hooks.beforeReplace)
        if (auto error = hooks.beforeReplace()) {
            backup.Remove();
            return error;
        }

    const EndingSignalsHeld held;
    std::optional<BanFileError> error;
    if (::ftruncate(file.Get(), 0) != 0 || ::lseek(file.Get(), 0, SEEK_SET) < 0)
        error = WriteError(shown, ErrnoText(errno));
    DescriptorSink sink(file.Get());
    if (!error) error = save::WriteAll(write, sink, shown);
    if (!error && ::fsync(file.Get()) != 0) error = WriteError(shown, ErrnoText(errno));
    if (error) {
        if (CopyBytes(backup.file.Get(), file.Get()))
            backup.Remove();
        else
            error->reason +=
                "; writing the old bytes back failed too (" + ErrnoText(errno) + "); they are kept in " + backup.text;
        return error;
    }
    if (!file.Close()) return WriteError(shown, ErrnoText(errno));
    backup.Remove();
    return std::nullopt;
}

// A device, FIFO or socket takes the bytes as they come.
std::optional<BanFileError> WriteStream(const FileInFolder& where, const std::string& shown, const struct stat& named,
                                        const ByteWriter& write) {
    Descriptor stream;
    {
        const ActingAs acting(where.folder->acting);
        const int follow = where.folder->processFiles ? 0 : O_NOFOLLOW;
        stream.Reset(::openat(where.folder->fd, where.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | follow));
    }
    if (stream.Get() < 0) return WriteError(shown, ErrnoText(errno));
    struct stat st;
    if (::fstat(stream.Get(), &st) != 0 || !SameFile(st, named) || S_ISREG(st.st_mode))
        return WriteError(shown, "was replaced by another program while saving; nothing was saved");
    DescriptorSink sink(stream.Get());
    if (auto error = save::WriteAll(write, sink, shown)) return error;
    if (!stream.Close()) return WriteError(shown, ErrnoText(errno));
    return std::nullopt;
}

// What the name in the folder holds now (links not followed, except a
// descriptor of this process); false when nothing.
bool LookAt(const FileInFolder& where, struct stat& named) {
    const ActingAs acting(where.folder->acting);
    const int flags = where.folder->processFiles ? 0 : AT_SYMLINK_NOFOLLOW;
    return ::fstatat(where.folder->fd, where.name.c_str(), &named, flags) == 0;
}

}  // namespace

void RemoveTemporaryFileNow() noexcept {
    const int folder = temporaryFolder;
    if (folder >= 0) ::unlinkat(folder, temporaryName, 0);
}

std::optional<BanFileError> RestoreInterruptedSave(const FileInFolder& where, const std::string& shown,
                                                   const std::function<void(const std::string&)>& notice) {
    struct stat st;
    if (!LookAt(where, st) || !S_ISREG(st.st_mode)) return std::nullopt;
    Backup backup;
    if (!FindBackup(where, st, backup)) return std::nullopt;
    Descriptor file;
    {
        const ActingAs acting(where.folder->acting);
        file.Reset(
            ::openat(where.folder->fd, where.name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    }
    struct stat now;
    if (file.Get() < 0 || ::fstat(file.Get(), &now) != 0 || !SameFile(now, st))
        return WriteError(shown, "a save was cut short and its backup " + backup.text +
                                     " cannot be written back: " + ErrnoText(file.Get() < 0 ? errno : ESTALE));
    const EndingSignalsHeld held;
    if (!CopyBytes(backup.file.Get(), file.Get()))
        return WriteError(
            shown, "a save was cut short and writing back its backup " + backup.text + " failed: " + ErrnoText(errno));
    backup.Remove();
    if (notice)
        notice(shown + ": an earlier save was cut short; its old bytes were restored from the backup " + backup.text);
    return std::nullopt;
}

std::optional<BanFileError> SaveFile(const FileInFolder& where, const std::string& shown, const ByteWriter& write,
                                     const SaveHooks& hooks) {
    if (auto error = RestoreInterruptedSave(where, shown, hooks.notice)) return error;
    struct stat old;
    if (!LookAt(where, old)) {
        if (errno != ENOENT) return WriteError(shown, ErrnoText(errno));
        return ReplaceByRename(where, shown, nullptr, write, hooks).error;
    }
    if (S_ISLNK(old.st_mode)) return WriteError(shown, "was replaced by a link while saving; nothing was saved");
    if (S_ISDIR(old.st_mode)) return WriteError(shown, "is a folder, not a file");
    if (!S_ISREG(old.st_mode)) return WriteStream(where, shown, old, write);
    if (old.st_nlink > 1) return WriteInPlace(where, shown, old, "it has other hard links", write, hooks);
    RenameOutcome outcome = ReplaceByRename(where, shown, &old, write, hooks);
    if (outcome.inPlace) return WriteInPlace(where, shown, old, outcome.why, write, hooks);
    return outcome.error;
}

}  // namespace qev
