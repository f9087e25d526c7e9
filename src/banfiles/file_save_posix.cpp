// The save, top to bottom: SaveFile at the end of this file looks at what
// the name holds and replaces a regular file by rename (ReplaceByRename) or,
// when a new file cannot be what the old one was, writes it in place
// (WriteInPlace) after a backup (save_backup.h). Every call on a name goes
// through the held folder, which acts as the identity the walk chose.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sys/xattr.h>
#endif

#include "descriptor.h"
#include "file_save.h"
#include "save_backup.h"
#include "save_support.h"

namespace qev {
namespace {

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
        if (WriteFully(fd_, bytes)) return true;
        error = errno;
        return false;
    }
    int error = 0;

private:
    int fd_;
};

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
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

// Removes the temporary file unless it was renamed.
class TemporaryFile {
public:
    TemporaryFile(const HeldFolder& folder, std::string name) : folder_(folder), name_(std::move(name)) {
        RememberTemporaryFile(folder_.fd, name_);
    }
    ~TemporaryFile() {
        if (!renamed_) folder_.UnlinkAt(name_);
        ForgetTemporaryFile();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void Renamed() {
        renamed_ = true;
        ForgetTemporaryFile();
    }

private:
    const HeldFolder& folder_;
    std::string name_;
    bool renamed_ = false;
};

// What one way of saving came to: done, failed (error), or unable to keep
// the file what it was, so that it must be written in place (why says why;
// nothing was changed).
enum class SaveStep { Done, Failed, WriteInPlace };

struct StepResult {
    SaveStep step = SaveStep::Done;
    std::optional<BanFileError> error;
    ErrorReason why;
};

StepResult Failed(BanFileError error) {
    return {SaveStep::Failed, std::move(error), {}};
}

StepResult InPlace(ErrorReason why) {
    return {SaveStep::WriteInPlace, std::nullopt, std::move(why)};
}

BanFileError Replaced(const std::string& shown) {
    return WriteError(shown, Reason::ReplacedWhileSaving);
}

// Creates the private temporary file (0600, O_EXCL, no link followed).
int CreateTemporary(const HeldFolder& folder, std::string& name) {
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        name = TemporaryName();
        fd = folder.OpenAt(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

// Gives the new file (fd, mine) the old one's owner, group, mode and
// attributes (oldFile: the old file opened again, or -1); a step other than
// Done when it cannot.
StepResult KeepWhatItWas(const std::string& shown, int fd, const struct stat& mine, const struct stat* old,
                         int oldFile) {
    if (old == nullptr) {
        if (::fchmod(fd, 0666 & ~CurrentUmask()) != 0) return Failed(WriteError(shown, SystemError(errno)));
        return {};
    }
    if ((mine.st_uid != old->st_uid || mine.st_gid != old->st_gid) && ::fchown(fd, old->st_uid, old->st_gid) != 0)
        return InPlace(Because(Reason::NewFileOwner));
    if (::fchmod(fd, old->st_mode & 07777) != 0) return Failed(WriteError(shown, SystemError(errno)));
    struct stat st;
    if (oldFile >= 0 && (::fstat(oldFile, &st) != 0 || !SameFile(st, *old))) return Failed(Replaced(shown));
    if (oldFile < 0 || !CopyAttributes(oldFile, fd)) return InPlace(Because(Reason::NewFileAttributes));
    return {};
}

// A server that opened the old file just before the rename writes its line
// there a moment later: the old file is watched until it stays as it is
// for one pause.
constexpr int kLateLineRounds = 20;
constexpr auto kLateLinePause = std::chrono::milliseconds(2);

// After the rename: what a server appended to the old file (oldFile) past
// the bytes the new file stands for (from) goes to the new file's end (fd).
bool CarryLateLines(int oldFile, std::uint64_t from, int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0) return false;
    std::vector<char> block;
    for (int round = 0; round < kLateLineRounds; ++round) {
        struct stat st;
        if (::fstat(oldFile, &st) != 0) return false;
        if (static_cast<std::uint64_t>(st.st_size) > from) {
            block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(st.st_size - from, 1 << 20)));
            const ssize_t n = ReadAt(oldFile, block.data(), block.size(), from);
            if (n <= 0 || !WriteFully(fd, std::string_view(block.data(), static_cast<std::size_t>(n)))) return false;
            from += static_cast<std::uint64_t>(n);
        } else if (round > 0) {
            break;
        }
        std::this_thread::sleep_for(kLateLinePause);
    }
    return ::fsync(fd) == 0;
}

StepResult ReplaceByRename(const FileInFolder& where, const std::string& shown, const struct stat* old,
                           const ByteWriter& write, const SaveHooks& hooks) {
    // The new file's owner, mode and attributes are given as the acting
    // identity: root gives nobody a file they could not have made.
    const ActingAs acting(where.folder->acting);
    const HeldFolder& folder = *where.folder;
    std::string tempName;
    Descriptor file(CreateTemporary(folder, tempName));
    if (file.Get() < 0) {
        const int error = errno;
        if (old != nullptr && (error == EACCES || error == EPERM || error == EROFS))
            return InPlace(Because(Reason::FolderMayNotBeWritten, {folder.text}));
        return Failed(WriteError(shown, SystemError(error, Reason::CannotCreateInFolder, {folder.text})));
    }
    TemporaryFile temp(folder, tempName);
    struct stat mine;
    if (::fstat(file.Get(), &mine) != 0) return Failed(WriteError(shown, SystemError(errno)));
    DescriptorSink sink(file.Get());
    if (auto error = save::WriteAll(write, sink, shown)) return Failed(std::move(*error));
    Descriptor oldFile(
        old == nullptr ? -1 : folder.OpenAt(where.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (StepResult kept = KeepWhatItWas(shown, file.Get(), mine, old, oldFile.Get()); kept.step != SaveStep::Done)
        return kept;
    if (::fsync(file.Get()) != 0) return Failed(WriteError(shown, SystemError(errno)));
    if (hooks.beforeReplace)
        if (auto error = hooks.beforeReplace()) return Failed(std::move(*error));

    // Whoever may write the folder could have put something else under
    // either name; only our own file may take the place of the one we saw.
    struct stat named;
    if (!folder.StatAt(tempName, named, AT_SYMLINK_NOFOLLOW) || !SameFile(named, mine))
        return Failed(WriteError(shown, Because(Reason::TemporaryReplaced, {JoinedPath(folder.text, tempName)})));
    if (old != nullptr && (!folder.StatAt(where.name, named, AT_SYMLINK_NOFOLLOW) || !SameFile(named, *old)))
        return Failed(Replaced(shown));
    if (!folder.RenameAt(tempName, where.name)) return Failed(WriteError(shown, SystemError(errno)));
    temp.Renamed();
    ::fsync(folder.fd);  // the bytes were synced before the rename; now the rename itself
    if (hooks.keptUpTo && oldFile.Get() >= 0 && !CarryLateLines(oldFile.Get(), hooks.keptUpTo(), file.Get()))
        return Failed(WriteError(shown, BecauseOf(Reason::LateLinesNotCarried, {SystemError(errno)})));
    return {};
}

std::optional<BanFileError> WriteInPlace(const FileInFolder& where, const std::string& shown, const struct stat& old,
                                         const ErrorReason& why, const ByteWriter& write, const SaveHooks& hooks) {
    Descriptor file(where.folder->OpenAt(where.name, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0) return WriteError(shown, ErrorReason{Reason::MayNotWriteInPlace, {}, errno, {why}});
    struct stat now;
    if (::fstat(file.Get(), &now) != 0) return WriteError(shown, SystemError(errno));
    if (!SameFile(now, old) || !S_ISREG(now.st_mode)) return Replaced(shown);

    save::Backup backup;
    if (auto missing = backup.Make(where, file.Get(), now, save::Measure(write)))
        return WriteError(shown, BecauseOf(Reason::InPlaceWithoutBackup, {why, std::move(*missing)}));
    if (hooks.beforeReplace)
        if (auto error = hooks.beforeReplace()) {
            backup.Remove();
            return error;
        }

    const save::EndingSignalsHeld held;
    std::optional<BanFileError> error;
    // Appending from the start: a line a server appends while the new bytes
    // go in lands between two of the writer's writes (each whole lines or
    // records) instead of under the next one.
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0 || ::ftruncate(file.Get(), 0) != 0 || ::fcntl(file.Get(), F_SETFL, flags | O_APPEND) != 0)
        error = WriteError(shown, SystemError(errno));
    DescriptorSink sink(file.Get());
    if (!error) error = save::WriteAll(write, sink, shown);
    if (!error && ::fsync(file.Get()) != 0) error = WriteError(shown, SystemError(errno));
    if (error) {
        if (save::CopyBytes(backup.Fd(), file.Get()))
            backup.Remove();
        else
            error->reason =
                ErrorReason{Reason::WritingBackFailedToo, {backup.Text()}, errno, {std::move(error->reason)}};
        return error;
    }
    if (!file.Close()) return WriteError(shown, SystemError(errno));
    backup.Remove();
    return std::nullopt;
}

}  // namespace

void RemoveTemporaryFileNow() noexcept {
    const int folder = temporaryFolder;
    if (folder >= 0) ::unlinkat(folder, temporaryName, 0);
}

std::optional<BanFileError> SaveFile(const FileInFolder& where, const std::string& shown, const ByteWriter& write,
                                     const SaveHooks& hooks) {
    if (auto error = RestoreInterruptedSave(where, shown, hooks.notice)) return error;
    struct stat old;
    const int follow = where.folder->processFiles ? 0 : AT_SYMLINK_NOFOLLOW;
    if (!where.folder->StatAt(where.name, old, follow)) {
        if (errno != ENOENT) return WriteError(shown, SystemError(errno));
        return ReplaceByRename(where, shown, nullptr, write, hooks).error;
    }
    if (S_ISLNK(old.st_mode)) return WriteError(shown, Reason::ReplacedByLinkWhileSaving);
    // A FIFO or device could keep the save waiting for ever.
    if (!S_ISREG(old.st_mode))
        return WriteError(shown, NotRegularFileReason(old.st_mode, Reason::NotRegularForStandardOutput));
    if (old.st_nlink > 1) return WriteInPlace(where, shown, old, Because(Reason::OtherHardLinks), write, hooks);
    StepResult outcome = ReplaceByRename(where, shown, &old, write, hooks);
    if (outcome.step == SaveStep::WriteInPlace) return WriteInPlace(where, shown, old, outcome.why, write, hooks);
    return outcome.error;
}

}  // namespace qev
