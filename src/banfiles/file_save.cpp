#include "file_save.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qev {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

BanFileError WriteError(const fs::path& path, std::string reason) {
    BanFileError e;
    e.kind = BanFileError::Kind::CannotWrite;
    e.path = PathText(path);
    e.reason = std::move(reason);
    return e;
}

std::string TemporaryName(const std::string& name) {
    static std::random_device random;
    return name + ".tmp-" + std::to_string(random() % 1000000000u);
}

// Runs the writer; a write the system refused says why through errno.
template <typename Sink>
std::optional<BanFileError> WriteAll(const ByteWriter& write, Sink& sink, const fs::path& target) {
    auto error = write(sink);
    if (!error) return std::nullopt;
    if (error->kind == BanFileError::Kind::CannotWrite && sink.error != 0) error->reason = ErrnoText(sink.error);
    if (error->path.empty()) error->path = PathText(target);
    return error;
}

}  // namespace

#ifdef _WIN32

namespace {

class StdioSink : public ByteSink {
public:
    explicit StdioSink(std::FILE* file) : file_(file) {}
    bool Write(std::string_view bytes) override {
        if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) return true;
        error = errno;
        return false;
    }
    int error = 0;

private:
    std::FILE* file_;
};

}  // namespace

std::optional<BanFileError> ResolveSavePath(const fs::path& target, fs::path& real) {
    std::error_code ec;
    real = fs::absolute(target, ec);
    if (ec) return WriteError(target, ec.message());
    return std::nullopt;
}

void RemoveTemporaryFileNow() noexcept {}

// Windows has neither owners to keep nor links to follow here: a new file
// beside the target replaces it.
std::optional<BanFileError> SaveFile(const fs::path& target, const ByteWriter& write, const SaveHooks& hooks) {
    std::error_code ec;
    if (fs::is_directory(target, ec)) return WriteError(target, "is a folder, not a file");
    fs::path temp;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 16 && file == nullptr; ++attempt) {
        temp = target.parent_path() / fs::path(TemporaryName(target.filename().string()));
        errno = 0;
        file = _wfopen(temp.c_str(), L"wbx");
        if (file == nullptr && errno != EEXIST) break;
    }
    if (file == nullptr) return WriteError(target, ErrnoText(errno != 0 ? errno : EIO));
    auto fail = [&](BanFileError error) {
        if (file != nullptr) std::fclose(file);
        fs::remove(temp, ec);
        return error;
    };
    StdioSink sink(file);
    if (auto error = WriteAll(write, sink, target)) return fail(*error);
    if (std::fflush(file) != 0 || _commit(_fileno(file)) != 0) return fail(WriteError(target, ErrnoText(errno)));
    const int closed = std::fclose(file);
    file = nullptr;
    if (closed != 0) return fail(WriteError(target, ErrnoText(errno)));
    if (hooks.beforeReplace)
        if (auto error = hooks.beforeReplace()) return fail(*error);
    fs::rename(temp, target, ec);
    if (ec) return fail(WriteError(target, ec.message()));
    return std::nullopt;
}

#else

namespace {

// The temporary file of the save under way, for RemoveTemporaryFileNow.
char temporaryPath[4096];
volatile std::sig_atomic_t temporaryPathSet = 0;

void RememberTemporaryFile(const std::string& path) {
    if (path.size() >= sizeof temporaryPath) return;
    std::memcpy(temporaryPath, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporaryPathSet = 1;
}

void ForgetTemporaryFile() {
    temporaryPathSet = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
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
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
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

std::string FolderText(const fs::path& real) {
    return PathText(real.parent_path());
}

// The new bytes in a temporary file beside the old one, renamed over it.
// inPlace: the rename could not keep the file what it was; nothing was
// changed, and the caller writes in place instead.
struct RenameOutcome {
    std::optional<BanFileError> error;
    bool inPlace = false;
};

// Removes the temporary file unless it was renamed.
class TemporaryFile {
public:
    TemporaryFile(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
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

RenameOutcome ReplaceByRename(const fs::path& target, const fs::path& real, const struct stat* old,
                              const ByteWriter& write, const SaveHooks& hooks) {
    const std::string name = real.filename().string();
    Descriptor folder(::open(real.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) return {WriteError(target, "the folder " + FolderText(real) + ": " + ErrnoText(errno))};

    std::string tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempName = TemporaryName(name);
        fd = ::openat(folder.Get(), tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error = errno;
        // A folder the saver may not write to, holding a file it may.
        if (old != nullptr && (error == EACCES || error == EPERM)) return {std::nullopt, true};
        return {
            WriteError(target, ErrnoText(error) + " (cannot create a file in the folder " + FolderText(real) + ")")};
    }
    Descriptor file(fd);
    RememberTemporaryFile(PathText(real.parent_path() / tempName));
    TemporaryFile temp(folder.Get(), tempName);

    struct stat mine;
    if (::fstat(fd, &mine) != 0) return {WriteError(target, ErrnoText(errno))};
    if (old != nullptr && (mine.st_uid != old->st_uid || mine.st_gid != old->st_gid) &&
        ::fchown(fd, old->st_uid, old->st_gid) != 0)
        return {std::nullopt, true};  // only the old file itself keeps its owner

    DescriptorSink sink(fd);
    if (auto error = WriteAll(write, sink, target)) return {error};
    if (::fsync(fd) != 0) return {WriteError(target, ErrnoText(errno))};
    const mode_t mode = old != nullptr ? (old->st_mode & 07777) : (0666 & ~CurrentUmask());
    if (::fchmod(fd, mode) != 0) return {WriteError(target, ErrnoText(errno))};
    if (hooks.beforeReplace)
        if (auto error = hooks.beforeReplace()) return {error};

    // Whoever may write the folder could have put something else under the
    // temporary name; only our own file may take the target's place.
    struct stat named;
    if (::fstatat(folder.Get(), tempName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != mine.st_dev ||
        named.st_ino != mine.st_ino)
        return {WriteError(target, "the temporary file " + PathText(real.parent_path() / tempName) +
                                       " was replaced by another program; nothing was saved")};
    if (::renameat(folder.Get(), tempName.c_str(), folder.Get(), name.c_str()) != 0)
        return {WriteError(target, ErrnoText(errno))};
    temp.Renamed();
    file.Close();           // the bytes were synced before the rename
    ::fsync(folder.Get());  // and now the rename itself
    return {};
}

bool WriteBack(int fd, const std::string& bytes) {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) < 0) return false;
    DescriptorSink sink(fd);
    return sink.Write(bytes) && ::fsync(fd) == 0;
}

std::optional<BanFileError> WriteInPlace(const fs::path& target, const fs::path& real, const struct stat& old,
                                         const ByteWriter& write, const SaveHooks& hooks) {
    Descriptor file(::open(real.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) {
        const int error = errno;
        std::string reason = ErrnoText(error);
        if (error == EACCES || error == EPERM || error == EROFS)
            reason += " (neither the file nor its folder " + FolderText(real) + " may be written)";
        return WriteError(target, reason);
    }
    struct stat now;
    if (::fstat(file.Get(), &now) != 0) return WriteError(target, ErrnoText(errno));
    if (now.st_dev != old.st_dev || now.st_ino != old.st_ino)
        return WriteError(target, "the file was replaced by another program while saving; nothing was saved");

    // The old bytes, to be written back should the new ones fail.
    std::string oldBytes;
    for (char block[1 << 16];;) {
        const ssize_t n = ::pread(file.Get(), block, sizeof block, static_cast<off_t>(oldBytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return WriteError(target, ErrnoText(errno) + " (while keeping a copy of the old bytes)");
        if (n == 0) break;
        oldBytes.append(block, static_cast<std::size_t>(n));
    }
    if (hooks.beforeReplace)
        if (auto error = hooks.beforeReplace()) return error;

    const EndingSignalsHeld held;
    if (::ftruncate(file.Get(), 0) != 0 || ::lseek(file.Get(), 0, SEEK_SET) < 0)
        return WriteError(target, ErrnoText(errno));
    DescriptorSink sink(file.Get());
    std::optional<BanFileError> error = WriteAll(write, sink, target);
    if (!error && ::fsync(file.Get()) != 0) error = WriteError(target, ErrnoText(errno));
    if (error) {
        if (!WriteBack(file.Get(), oldBytes))
            error->reason += "; writing the old bytes back failed too: " + ErrnoText(errno);
        return error;
    }
    if (!file.Close()) return WriteError(target, ErrnoText(errno));
    return std::nullopt;
}

// A device, FIFO or socket takes the bytes as they come.
std::optional<BanFileError> WriteStream(const fs::path& target, const fs::path& real, const ByteWriter& write) {
    Descriptor stream(::open(real.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (stream.Get() < 0) return WriteError(target, ErrnoText(errno));
    DescriptorSink sink(stream.Get());
    if (auto error = WriteAll(write, sink, target)) return error;
    if (!stream.Close()) return WriteError(target, ErrnoText(errno));
    return std::nullopt;
}

}  // namespace

void RemoveTemporaryFileNow() noexcept {
    if (temporaryPathSet) ::unlink(temporaryPath);
}

std::optional<BanFileError> ResolveSavePath(const fs::path& target, fs::path& real) {
    fs::path path = target;
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (links == 40) return WriteError(target, ErrnoText(ELOOP));
        std::error_code ec;
        const fs::path link = fs::read_symlink(path, ec);
        if (ec) return WriteError(target, ec.message());
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") return WriteError(target, "is a folder, not a file");
    std::error_code ec;
    const fs::path folder = fs::canonical(path.parent_path().empty() ? fs::path(".") : path.parent_path(), ec);
    if (ec) return WriteError(target, ec.message());
    real = folder / name;
    return std::nullopt;
}

std::optional<BanFileError> SaveFile(const fs::path& target, const ByteWriter& write, const SaveHooks& hooks) {
    // A stream is opened by the name given: /dev/stdout's link leads to a
    // pipe that has no path of its own.
    struct stat named;
    if (::stat(target.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode))
        return WriteStream(target, target, write);
    fs::path real;
    if (auto error = ResolveSavePath(target, real)) return error;
    struct stat old;
    if (::stat(real.c_str(), &old) != 0) {
        if (errno != ENOENT) return WriteError(target, ErrnoText(errno));
        return ReplaceByRename(target, real, nullptr, write, hooks).error;
    }
    if (S_ISDIR(old.st_mode)) return WriteError(target, "is a folder, not a file");
    if (!S_ISREG(old.st_mode)) return WriteStream(target, real, write);
    if (old.st_nlink > 1) return WriteInPlace(target, real, old, write, hooks);
    RenameOutcome outcome = ReplaceByRename(target, real, &old, write, hooks);
    if (outcome.inPlace) return WriteInPlace(target, real, old, write, hooks);
    return outcome.error;
}

#endif

}  // namespace qev
