/*
 * Opens ban files, locks them against other savers, reads and hashes them in blocks, appends to
 * them and tells how they have changed. WalkToFile turns a path into a folder and a last name, and
 * OpenedFile::Open opens that name and, when locking, checks that it still holds the locked file.
 * On POSIX the folder and file are held as descriptors; on Windows the calls go by absolute path.
 * Reads pass through ReadBlocks, which applies one process-wide size limit, and the ReadInfo that
 * Read fills is what ChangeSince later compares the file with.
 */
#include "opened_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>
#include <vector>

#include "descriptor.h"
#include "errno_text.h"
#include "file_io.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <system_error>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#endif

namespace qev {
namespace {

namespace fs = std::filesystem;

// Atomic because reads on several threads may look at it while it is set. ReadBlocks asks for it
// after each block, so a new limit also applies to reads under way.
std::atomic<std::uint64_t> maxReadBytes{kDefaultMaxReadBytes};

BanFileError Error(BanFileError::Kind kind, const std::string& path, ErrorReason reason) {
    return BanFileError::Failed(kind, path, std::move(reason));
}

BanFileError Error(BanFileError::Kind kind, const std::string& path, Reason reason) {
    return Error(kind, path, Because(reason));
}

ErrorReason TooLarge() {
    return Because(Reason::LargerThanReadLimit, {std::to_string(MaxReadBytes())});
}

// The most bytes read at once when they are hashed too.
constexpr std::size_t kHashedBlock = 256 << 10;

// Reads blocks with readBlock (bytes read, 0 at the end, below 0 with errno
// on an error) from offset on, for OpenedFile::Read: counts them into seen,
// stops past the read limit, hashes them when wantHash.
template <typename ReadBlock>
std::optional<BanFileError> ReadBlocks(const ReadBlock& readBlock, std::uint64_t offset, const std::string& shown,
                                       const std::function<void(std::string_view)>& onBlock, ReadInfo& seen,
                                       bool wantHash, const ContentHash* resume, const BlockRoom* room) {
    // Resuming carries on from the state after earlier bytes. A tail read from offset 100 with the
    // state left after the first 100 bytes thus gives the hash of the whole file, not of the tail.
    ContentHash hash = resume != nullptr ? *resume : ContentHash();
    // With a room given, blocks are read straight into the caller's memory and this buffer stays
    // empty.
    std::vector<char> buffer(room != nullptr ? 0 : 1 << 20);
    std::optional<BanFileError> failure;
    for (;;) {
        const auto [block, size] = room != nullptr ? (*room)() : std::pair(buffer.data(), buffer.size());
        // Hashed while it is still in the cache: a read into a whole file's
        // room would leave the hash to fetch it all again from memory.
        const std::size_t want = wantHash ? std::min<std::size_t>(size, kHashedBlock) : size;
        // A short read is fine: the next one starts after the bytes already counted. The POSIX
        // reader uses the position passed here, while the Windows one leaves it unused and goes by
        // the descriptor's own position.
        const long long got = readBlock(block, want, offset + seen.bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failure = Error(BanFileError::Kind::CannotRead, shown, SystemError(errno));
            break;
        }
        if (got == 0) break;
        const std::string_view bytes(block, static_cast<std::size_t>(got));
        seen.bytes += bytes.size();
        // The bytes before offset count as well, so reading a file in parts does not get round the
        // limit. With a limit of 1000, a block of 150 read at offset 900 makes 1050 and fails;
        // that block is neither hashed nor handed on.
        if (offset + seen.bytes > MaxReadBytes()) {
            failure = Error(BanFileError::Kind::CannotRead, shown, TooLarge());
            break;
        }
        if (wantHash) hash.Feed(bytes);
        onBlock(bytes);
    }
    if (wantHash) {
        seen.hash = hash.Value();
        seen.hashState = hash;
    }
    return failure;
}

}  // namespace

void SetMaxReadBytes(std::uint64_t bytes) {
    maxReadBytes = bytes;
}

std::uint64_t MaxReadBytes() {
    return maxReadBytes;
}

// Adds a slash only where one is needed: "" and "a" give "a", "/" and "a" give "/a", "x" and "a"
// give "x/a".
std::string JoinedPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + "/" + name;
}

// On POSIX this text is for messages, as files are reached through the held folder. On Windows it
// is also the path by which the file is opened again.
std::string FileInFolder::PathText() const {
    return folder ? JoinedPath(folder->text, name) : name;
}

#ifdef _WIN32

// Windows: the names are opened as they are; it has neither the owners nor
// the links that the walk guards against here.
HeldFolder::~HeldFolder() = default;

// Made absolute because later calls open the file by this text again; a change of the current
// folder in between must not lead them elsewhere. kind lets the caller say whether a failure
// counts as one of opening or of writing.
std::optional<BanFileError> WalkToFile(const fs::path& path, BanFileError::Kind kind, FileInFolder& found) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return Error(kind, qev::PathText(path), Because(Reason::SystemSaid, {ec.message()}));
    // A missing file is no error here: is_directory is then false, and whoever opens the name
    // finds out. A path that ends in a separator has no file name and counts as a folder.
    if (!absolute.has_filename() || fs::is_directory(absolute, ec))
        return Error(kind, qev::PathText(path), Reason::IsFolder);
    found.folder = std::make_shared<HeldFolder>();
    found.folder->text = qev::PathText(absolute.parent_path());
    found.name = qev::PathText(absolute.filename());
    return std::nullopt;
}

std::optional<BanFileError> OpenForAppending(const fs::path& path, int& fd, bool& created) {
    std::error_code ec;
    created = !fs::exists(path, ec);
    // Append mode puts each write at the end of the file as it then is, and binary mode keeps line
    // feeds from being turned into CR LF.
    fd = ::_wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return Error(BanFileError::Kind::CannotWrite, qev::PathText(path), SystemError(errno));
    return std::nullopt;
}

// The descriptor owns the handle it was made from, so closing it closes the handle too and lets go
// of any lock taken on it.
OpenedFile::~OpenedFile() {
    if (fd_ >= 0) ::_close(fd_);
}

namespace {

// A saver's lock (LockFileEx): one byte far past any end of a ban file. Such
// locks are mandatory for the bytes they cover, so this one keeps other
// savers (qevban, another editor) out and no reader and no server's append.
constexpr DWORD kLockLow = 0xFFFFFFFEu, kLockHigh = 0x7FFFFFFFu;

// Fails at once when another saver holds the lock; the waiting is done in Open, which can then
// stop at its deadline.
bool TryLock(HANDLE file) {
    OVERLAPPED at{};
    at.Offset = kLockLow;
    at.OffsetHigh = kLockHigh;
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != FALSE;
}

// Whether the name still holds the file that handle has open.
bool NameHolds(const fs::path& path, HANDLE file) {
    // No access rights are asked for, as only the file's information is wanted. The backup flag
    // lets the open succeed even if the name now belongs to a folder, which then compares as
    // different.
    HANDLE named = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    // The volume serial number and the file index together identify a file. Both handles are open
    // during the comparison, so the index of a deleted file cannot have been given to the other
    // one.
    const bool same = GetFileInformationByHandle(named, &a) && GetFileInformationByHandle(file, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                      a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
}

// The file for reading, shared for writing and deleting too: a save may
// replace it while it is open. -1 with the system's error when it cannot be.
int OpenShared(const fs::path& path) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    return ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
}

// Common errors are turned into their errno counterparts, so that they give the same reasons as
// errors found through errno. A sharing violation means that another program has the file open
// without letting others read it.
ErrorReason OpenErrorReason(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return SystemError(ENOENT);
        case ERROR_ACCESS_DENIED: return SystemError(EACCES);
        case ERROR_SHARING_VIOLATION: return Because(Reason::OpenElsewhereNoRead);
        default: return Because(Reason::SystemSaid, {std::system_category().message(static_cast<int>(error))});
    }
}

}  // namespace

std::optional<BanFileError> OpenedFile::Open(const fs::path& path, const OpenOptions& options,
                                             std::shared_ptr<OpenedFile>& opened) {
    std::shared_ptr<OpenedFile> file(new OpenedFile);
    if (auto error = WalkToFile(path, BanFileError::Kind::CannotOpen, file->where_)) return error;
    const fs::path named = PathFromUtf8(file->where_.PathText());
    // Set once, before the loop, so opening the file again does not lengthen the wait. With
    // waitSeconds 0 the lock is tried once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.waitSeconds);
    for (;;) {
        // Each round starts from the name again, after a failed lock as well, because the file
        // under that name may have been replaced during the wait.
        if (file->fd_ >= 0) ::_close(file->fd_);
        file->fd_ = OpenShared(named);
        if (file->fd_ < 0)
            return Error(BanFileError::Kind::CannotOpen, qev::PathText(path), OpenErrorReason(GetLastError()));
        const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file->fd_));
        if (!options.lock) break;
        if (!TryLock(handle)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return Error(BanFileError::Kind::CannotOpen, qev::PathText(path),
                             Because(Reason::LockedBySaver, {std::to_string(options.waitSeconds)}));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // The saver before us may have put a new file in its place.
        if (NameHolds(named, handle)) break;
    }
    // Tells Read to leave the descriptor open; closing it would give up the lock.
    file->locked_ = options.lock;
    const auto identity = IdentifyFile(named);
    file->regular_ = !identity || identity->regular;
    opened = std::move(file);
    return std::nullopt;
}

std::optional<BanFileError> OpenedFile::Read(std::uint64_t offset, const std::function<void(std::string_view)>& onBlock,
                                             ReadInfo* info, bool wantHash, const ContentHash* resume,
                                             const BlockRoom* room) const {
    ReadInfo seen;
    const fs::path path = PathFromUtf8(where_.PathText());
    // Taken before the bytes are read: a write that comes during the read then leaves a later time
    // or another size, and ChangeSince looks at the bytes instead of answering None from the time.
    if (auto identity = IdentifyFile(path)) seen.identity = *identity;
    // An unlocked file was closed after the last read, so it is opened by name again and may by
    // now be another file.
    if (fd_ < 0) fd_ = OpenShared(path);
    if (fd_ < 0) return Error(BanFileError::Kind::CannotOpen, where_.PathText(), OpenErrorReason(GetLastError()));
    // A descriptor kept open for a lock still stands where the last read ended, so the position is
    // set each time.
    if (::_lseeki64(fd_, static_cast<long long>(offset), SEEK_SET) < 0)
        return Error(BanFileError::Kind::CannotRead, where_.PathText(), SystemError(errno));
    const auto failure = ReadBlocks(
        [&](char* block, std::size_t size, std::uint64_t) {
            return static_cast<long long>(::_read(fd_, block, static_cast<unsigned>(size)));
        },
        offset, where_.PathText(), onBlock, seen, wantHash, resume, room);
    // A locked file stays open, and locked, until it is let go.
    if (!locked_) {
        ::_close(fd_);
        fd_ = -1;
    }
    // Filled after a failed read too, so info may describe only part of the file; the returned
    // error has to be looked at first.
    if (info != nullptr) *info = seen;
    return failure;
}

std::uint64_t OpenedFile::Size() const {
    const auto identity = IdentifyFile(PathFromUtf8(where_.PathText()));
    return identity ? identity->size : 0;
}

std::optional<FileIdentity> OpenedFile::Identity() const {
    return IdentifyFile(PathFromUtf8(where_.PathText()));
}

std::optional<BanFileError> OpenedFile::Append(std::string_view bytes, std::string_view separator) const {
    const std::string shown = where_.PathText();
    std::FILE* file = _wfopen(PathFromUtf8(shown).c_str(), L"a+b");
    if (file == nullptr) return Error(BanFileError::Kind::CannotWrite, shown, SystemError(errno));
    std::string text;
    // The separator goes in only when the last byte is not a line feed. In an empty file the seek
    // to one byte before the end fails, so nothing is put in front of the first line.
    if (!separator.empty() && _fseeki64(file, -1, SEEK_END) == 0 && std::fgetc(file) != '\n') text = separator;
    text.append(bytes);
    // The C library requires a seek between reading from a stream and writing to it. _commit then
    // has the system write the bytes to disk before success is reported.
    const bool written = std::fseek(file, 0, SEEK_END) == 0 &&
                         std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
                         _commit(_fileno(file)) == 0;
    // Kept before fclose, which may set errno itself.
    const int error = errno;
    std::fclose(file);
    if (!written) return Error(BanFileError::Kind::CannotWrite, shown, SystemError(error));
    return std::nullopt;
}

// Goes from cheap to costly checks: identity and size first, then the time, then a hash of the
// bytes read before. If 100 bytes were read and the file now has 130, a matching hash of the first
// 100 means Appended. Still 100 bytes with a new time and the same hash means None.
FileChange OpenedFile::ChangeSince(const ReadInfo& read) const {
    const fs::path path = PathFromUtf8(where_.PathText());
    const auto now = IdentifyFile(path);
    if (!now || !now->SameFile(read.identity) || now->size < read.bytes) return FileChange::Other;
    if (now->size == read.bytes && now->modifiedNs == read.identity.modifiedNs) return FileChange::None;
    const auto prefix = HashFilePrefix(path, read.bytes);
    if (!prefix || *prefix != read.hash) return FileChange::Other;
    return now->size == read.bytes ? FileChange::None : FileChange::Appended;
}

// After an error, bytes holds whatever was read before it.
std::optional<BanFileError> OpenedFile::ReadTail(std::uint64_t offset, std::string& bytes) const {
    bytes.clear();
    return Read(offset, [&](std::string_view block) { bytes.append(block); }, nullptr, false);
}

// Each block adds only what is still lacking: with 4 bytes wanted and 3 held, it adds 1, and later
// blocks add none. An error is not reported; the result is then shorter or empty.
std::string OpenedFile::Head(std::size_t bytes) const {
    std::string head;
    (void)Read(0, [&](std::string_view block) { head.append(block.substr(0, bytes - std::min(bytes, head.size()))); },
               nullptr, false);
    return head;
}

#else
namespace {

// Empty names are kept: "/a//b/" gives "", "a", "", "b", "". WalkToFile skips those in the middle,
// and by an empty last one it knows that the path means a folder.
std::deque<std::string> NamesOf(const std::string& path) {
    std::deque<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        names.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return names;
}

// Links in the proc file system, such as those under /proc/self/fd, stand for open files. Their
// text need not be a path that can be walked, so the walk has to know when it is there.
bool OnProcessFiles(int fd) {
#ifdef __linux__
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
#else
    (void)fd;
    return false;
#endif
}

// Takes over fd: the HeldFolder closes it when the last file or walk step that shares the folder
// lets go.
std::shared_ptr<HeldFolder> HoldFolder(int fd, const ActingIdentity& acting, std::string text) {
    auto folder = std::make_shared<HeldFolder>();
    folder->fd = fd;
    folder->acting = acting;
    folder->text = std::move(text);
    folder->processFiles = OnProcessFiles(fd);
    return folder;
}

// Opens a folder by its name in parent; one that may be searched but not
// read is held for lookups only.
int OpenFolderIn(const HeldFolder& parent, const std::string& name) {
    // O_NOFOLLOW makes the open fail if the name has become a link since the walk looked at it, so
    // links are followed only where the walk counts them.
    int fd = parent.OpenAt(name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
#ifdef O_PATH
    if (fd < 0 && errno == EACCES) fd = parent.OpenAt(name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
#endif
    return fd;
}

std::optional<std::string> LinkTarget(const HeldFolder& folder, const std::string& name) {
    const ActingAs acting(folder.acting);
    std::vector<char> target(4096);
    const ssize_t n = ::readlinkat(folder.fd, name.c_str(), target.data(), target.size());
    // readlinkat cuts a long target without saying so. A result that fills the whole buffer may
    // have been cut, so it is refused rather than followed to a wrong place.
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
    return std::string(target.data(), static_cast<std::size_t>(n));
}

// Ends walks through links that lead to each other: the 41st link gives ELOOP.
constexpr int kMaxLinks = 40;

std::string FolderText(const HeldFolder& folder) {
    return folder.text.empty() ? "." : folder.text;
}

}  // namespace

HeldFolder::~HeldFolder() {
    if (fd >= 0) ::close(fd);
}

int HeldFolder::OpenAt(const std::string& name, int flags, mode_t mode) const {
    const ActingAs as(acting);
    const int opened = ::openat(fd, name.c_str(), flags, mode);
    const int error = errno;
    errno = error;
    return opened;
}

bool HeldFolder::StatAt(const std::string& name, struct stat& st, int flags) const {
    const ActingAs as(acting);
    return ::fstatat(fd, name.c_str(), &st, flags) == 0;
}

// Both names are looked up in the same held folder, so the file stays in it even if the folder
// itself is moved or its path now leads elsewhere.
bool HeldFolder::RenameAt(const std::string& from, const std::string& to) const {
    const ActingAs as(acting);
    return ::renameat(fd, from.c_str(), fd, to.c_str()) == 0;
}

bool HeldFolder::UnlinkAt(const std::string& name) const {
    const ActingAs as(acting);
    return ::unlinkat(fd, name.c_str(), 0) == 0;
}

// Resolves the path one name at a time, keeping the folder reached so far open and the names still
// to come in a queue. Each name is looked at without following it; a link is replaced by the names
// of its target, and a folder becomes the next one held. The last name need not exist, so that a
// caller can create it in the folder found.
std::optional<BanFileError> WalkToFile(const fs::path& path, BanFileError::Kind kind, FileInFolder& found) {
    const std::string given = path.native();
    if (given.empty()) return Error(kind, given, SystemError(ENOENT));
    // A null result leaves errno from open for the caller to report. The current folder has an
    // empty text, so joined paths read as they were given, without "./" in front.
    auto start = [&](bool absolute, const ActingIdentity& acting) -> std::shared_ptr<HeldFolder> {
        const int fd = ::open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd < 0 ? nullptr : HoldFolder(fd, acting, absolute ? "/" : "");
    };
    std::shared_ptr<HeldFolder> folder = start(given.front() == '/', StartingIdentity());
    if (!folder) return Error(kind, given, SystemError(errno, Reason::CurrentFolder));
    std::deque<std::string> names = NamesOf(given);
    for (int links = 0; !names.empty();) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name.empty() || name == ".") {
            // A path that ends in "/" or "/." names a folder, whatever stands before it.
            if (names.empty()) return Error(kind, given, Reason::IsFolder);
            continue;
        }
        struct stat folderStat, entry;
        if (::fstat(folder->fd, &folderStat) != 0) return Error(kind, given, SystemError(errno));
        const bool hasEntry = folder->StatAt(name, entry, AT_SYMLINK_NOFOLLOW);
        // Done for each folder before its entry is followed, entered or returned. The folder's
        // acting identity is handed on to the next folder, and to the root after an absolute link,
        // so it is not reset along the way.
        if (auto why = NarrowIdentityForFolder(folder->fd, folderStat, hasEntry ? &entry : nullptr, FolderText(*folder),
                                               folder->acting))
            return Error(kind, given, BecauseOf(Reason::InFolder, {std::move(*why)}, {FolderText(*folder)}));
        if (hasEntry && S_ISLNK(entry.st_mode)) {
            // A descriptor of this process: opened through its link.
            if (folder->processFiles && names.empty()) {
                found = {folder, name};
                return std::nullopt;
            }
            if (++links > kMaxLinks) return Error(kind, given, SystemError(ELOOP));
            const auto target = LinkTarget(*folder, name);
            if (!target || target->empty())
                return Error(kind, given, Because(Reason::LinkCannotBeRead, {JoinedPath(folder->text, name)}));
            std::deque<std::string> targetNames = NamesOf(*target);
            // The target's names go before those still waiting. If "l" in folder "a" points to
            // "../b", the path "a/l/f" goes on with "..", "b", "f", looked up from "a", where the
            // link lies.
            names.insert(names.begin(), targetNames.begin(), targetNames.end());
            // An absolute target starts again at the root; the empty name before its first slash
            // is skipped by the loop.
            if (target->front() == '/') {
                folder = start(true, folder->acting);
                if (!folder) return Error(kind, given, SystemError(errno));
            }
            continue;
        }
        if (names.empty()) {
            if (hasEntry && S_ISDIR(entry.st_mode)) return Error(kind, given, Reason::IsFolder);
            // Reached for a missing name too; the caller's own open or stat then reports ENOENT or
            // creates the file.
            found = {folder, name};
            return std::nullopt;
        }
        const int fd = OpenFolderIn(*folder, name);
        if (fd < 0)
            return Error(kind, given,
                         BecauseOf(Reason::InFolder, {SystemError(errno)}, {JoinedPath(folder->text, name)}));
        folder = HoldFolder(fd, folder->acting, JoinedPath(folder->text, name));
    }
    return Error(kind, given, Reason::IsFolder);
}

namespace {

// Why a file of this mode is not read or written; a FIFO may be meant as "-".
ErrorReason NotRegularReason(mode_t mode) {
    return NotRegularFileReason(mode, S_ISFIFO(mode) ? Reason::NotRegularForStandardStreams : Reason::NotRegular);
}

}  // namespace

std::optional<BanFileError> OpenForAppending(const fs::path& path, int& fd, bool& created) {
    const std::string given = path.native();
    FileInFolder where;
    if (auto error = WalkToFile(path, BanFileError::Kind::CannotWrite, where)) return error;
    // O_APPEND: a server's line written at the same moment lands before or
    // after ours, never under it.
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    created = false;
    // Tried first without creating. Only on ENOENT does the second open create the file, and with
    // O_EXCL it succeeds only if it made the file itself, so created is never true for a file that
    // was already there.
    fd = where.folder->OpenAt(where.name, flags);
    if (fd < 0 && errno == ENOENT) {
        fd = where.folder->OpenAt(where.name, flags | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
    }
    if (fd < 0) return Error(BanFileError::Kind::CannotWrite, given, SystemError(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // The caller must not be left with the number of a closed descriptor, which the system may
        // give to another file.
        fd = -1;
        return Error(BanFileError::Kind::CannotWrite, given, NotRegularReason(st.st_mode));
    }
    // A new file's name must last as long as what is written to it.
    if (created && ::fsync(where.folder->fd) != 0) {
        // Kept because close may change errno before the error is made.
        const int error = errno;
        ::close(fd);
        fd = -1;
        return Error(BanFileError::Kind::CannotWrite, given, SystemError(error, Reason::CannotSyncFolder));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::nullopt;
}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// Opens the name in its folder as it was looked at (named), a regular file
// only, without following a link and without waiting on anything else.
int OpenNamed(const FileInFolder& where, const struct stat& named, ErrorReason& why) {
    const bool follow = where.folder->processFiles;
    // Tested before the check for a regular file to give its own reason: the walk has already
    // resolved links, so one found here has taken the file's place since.
    if (S_ISLNK(named.st_mode) && !follow) {
        why = Because(Reason::ReplacedByLinkWhileOpened);
        return -1;
    }
    // Refused before opening, as opening a FIFO or a device can itself have effects. Should the
    // name change after this look, O_NONBLOCK keeps the open from waiting for a FIFO's other end.
    if (!S_ISREG(named.st_mode)) {
        why = NotRegularReason(named.st_mode);
        return -1;
    }
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW);
    const int fd = where.folder->OpenAt(where.name, flags);
    if (fd < 0) why = SystemError(errno);
    return fd;
}

// Whether the name in the folder still holds the open file.
bool NameHolds(const FileInFolder& where, const struct stat& open) {
    // Here the name is a link to a descriptor, so a comparison without following it would never
    // match the open file.
    if (where.folder->processFiles) return true;
    struct stat named;
    return where.folder->StatAt(where.name, named, AT_SYMLINK_NOFOLLOW) && SameFile(named, open);
}

// Waits up to waitSeconds for an exclusive lock on fd; why it was not had.
std::optional<ErrorReason> Lock(int fd, int waitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    // Asks without blocking and sleeps between tries, since a blocking flock has no time limit.
    // Errors other than a held lock or an interrupting signal end the wait at once; with
    // waitSeconds 0 the lock is tried once.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return SystemError(errno, Reason::CannotLock);
        if (std::chrono::steady_clock::now() >= deadline)
            return Because(Reason::LockedBySaver, {std::to_string(waitSeconds)});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

}  // namespace

std::optional<BanFileError> OpenedFile::Open(const fs::path& path, const OpenOptions& options,
                                             std::shared_ptr<OpenedFile>& opened) {
    const std::string given = path.native();
    std::shared_ptr<OpenedFile> file(new OpenedFile);
    if (auto error = WalkToFile(path, BanFileError::Kind::CannotOpen, file->where_)) return error;
    const FileInFolder& where = file->where_;
    for (;;) {
        struct stat named, open;
        // Looked up afresh each round, since a saver that held the lock may have put a new file
        // under the name. In the proc file system the link is followed, so named describes the
        // file behind it.
        if (!where.folder->StatAt(where.name, named, where.folder->processFiles ? 0 : AT_SYMLINK_NOFOLLOW))
            return Error(BanFileError::Kind::CannotOpen, given, SystemError(errno));
        ErrorReason why;
        const int fd = OpenNamed(where, named, why);
        if (fd < 0) return Error(BanFileError::Kind::CannotOpen, given, why);
        // Closing the descriptor of the last round also releases the lock on a file that no longer
        // has the name.
        if (file->fd_ >= 0) ::close(file->fd_);
        file->fd_ = fd;
        if (::fstat(fd, &open) != 0) return Error(BanFileError::Kind::CannotOpen, given, SystemError(errno));
        if (!S_ISREG(open.st_mode)) return Error(BanFileError::Kind::CannotOpen, given, NotRegularReason(open.st_mode));
        // Compares the file that was opened with the one looked at just before. A difference means
        // that the name changed hands between the two calls, and what was checked is not what was
        // opened.
        if (!where.folder->processFiles && !SameFile(open, named))
            return Error(BanFileError::Kind::CannotOpen, given, Reason::ReplacedWhileOpened);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (!options.lock) break;
        if (auto why = Lock(fd, options.waitSeconds)) return Error(BanFileError::Kind::CannotOpen, given, *why);
        // The saver before us may have put a new file in its place.
        if (NameHolds(where, open)) break;
    }
    // Handed over only on success. On each error return the local pointer closes the descriptor,
    // and opened stays as the caller had it.
    opened = std::move(file);
    return std::nullopt;
}

std::optional<BanFileError> OpenedFile::Read(std::uint64_t offset, const std::function<void(std::string_view)>& onBlock,
                                             ReadInfo* info, bool wantHash, const ContentHash* resume,
                                             const BlockRoom* room) const {
    ReadInfo seen;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Error(BanFileError::Kind::CannotRead, where_.PathText(), SystemError(errno));
    // Taken from the descriptor before any byte is read, so that a write during the read shows up
    // in the next ChangeSince as another size or time.
    seen.identity = IdentityOfStat(st);
    // A sparse file may claim far more than it holds: its size decides.
    if (static_cast<std::uint64_t>(st.st_size) > MaxReadBytes())
        return Error(
            BanFileError::Kind::CannotRead, where_.PathText(),
            Because(Reason::SizeLargerThanReadLimit, {std::to_string(st.st_size), std::to_string(MaxReadBytes())}));
    const auto failure = ReadBlocks(
        [&](char* block, std::size_t size, std::uint64_t at) {
            return static_cast<long long>(ReadAt(fd_, block, size, at));
        },
        offset, where_.PathText(), onBlock, seen, wantHash, resume, room);
    // Also filled when reading breaks off part way, but not when fstat fails or the size is
    // refused above.
    if (info != nullptr) *info = seen;
    return failure;
}

std::optional<BanFileError> OpenedFile::ReadTail(std::uint64_t offset, std::string& bytes) const {
    bytes.clear();
    return Read(offset, [&](std::string_view block) { bytes.append(block); }, nullptr, false);
}

// A shorter file gives fewer bytes and a failed read gives none. The read names its own position,
// so it does not depend on where other reads ended.
std::string OpenedFile::Head(std::size_t bytes) const {
    std::string head(bytes, '\0');
    const ssize_t n = ReadAt(fd_, head.data(), head.size(), 0);
    head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return head;
}

std::uint64_t OpenedFile::Size() const {
    struct stat st;
    return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Describes the held file, even when its name has since gone to another one; ChangeSince is what
// checks the name.
std::optional<FileIdentity> OpenedFile::Identity() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

std::optional<BanFileError> OpenedFile::Append(std::string_view bytes, std::string_view separator) const {
    const std::string shown = where_.PathText();
    // O_APPEND: a server's line written at the same moment is not overwritten.
    Descriptor fd(where_.folder->OpenAt(where_.name, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) return Error(BanFileError::Kind::CannotWrite, shown, SystemError(errno));
    struct stat mine, held;
    // The name was opened anew for writing, so it may lead to another file than the held one.
    // Nothing is appended then, as the caller's bytes were meant for the file it had opened.
    if (::fstat(fd.Get(), &mine) != 0 || ::fstat(fd_, &held) != 0 || !SameFile(mine, held) || !S_ISREG(mine.st_mode))
        return Error(BanFileError::Kind::CannotWrite, shown, Reason::ReplacedNothingWritten);
    std::string text;
    // Starts as a line feed, so an empty file or a failed read adds no separator. With the
    // separator "\n", appending "x\n" to a file that ends in "abc" leaves "abc\nx\n".
    char last = '\n';
    // Read through the held descriptor: the one appended to is write-only.
    if (!separator.empty() && mine.st_size > 0 &&
        ReadAt(fd_, &last, 1, static_cast<std::uint64_t>(mine.st_size - 1)) == 1 && last != '\n')
        text = separator;
    text.append(bytes);
    if (!WriteFully(fd.Get(), text) || ::fsync(fd.Get()) != 0)
        return Error(BanFileError::Kind::CannotWrite, shown, SystemError(errno));
    return std::nullopt;
}

FileChange OpenedFile::ChangeSince(const ReadInfo& read) const {
    struct stat now;
    // The held file may be unchanged while a save has put another one under its name. That counts
    // as Other, because what the path now leads to is not what was read.
    if (::fstat(fd_, &now) != 0 || !NameHolds(where_, now)) return FileChange::Other;
    const FileIdentity identity = IdentityOfStat(now);
    if (!identity.SameFile(read.identity) || identity.size < read.bytes) return FileChange::Other;
    // The same size and time are taken as no change without reading. LockedSave::Save stores the
    // lowest possible time, so after a save this does not match and the bytes are compared.
    if (identity.size == read.bytes && identity.modifiedNs == read.identity.modifiedNs) return FileChange::None;
    // Touched, or grown: the bytes that were read must still stand first.
    ContentHash hash;
    std::vector<char> block(1 << 20);
    for (std::uint64_t at = 0; at < read.bytes;) {
        // Stops exactly at read.bytes, so that appended bytes stay out of the hash: for 1.5 MiB it
        // asks for 1 MiB, then for the remaining half.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), read.bytes - at));
        const ssize_t got = ReadAt(fd_, block.data(), want, at);
        // The end of the file before read.bytes means that it was cut short during this check. A
        // read error gives the same answer, as the old bytes can then not be confirmed.
        if (got <= 0) return FileChange::Other;
        hash.Feed(std::string_view(block.data(), static_cast<std::size_t>(got)));
        at += static_cast<std::uint64_t>(got);
    }
    if (hash.Value() != read.hash) return FileChange::Other;
    return identity.size == read.bytes ? FileChange::None : FileChange::Appended;
}
#endif

}  // namespace qev
