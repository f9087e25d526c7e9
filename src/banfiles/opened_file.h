// A ban file held by descriptors from the moment it is read until it is
// replaced: the folder it lives in, its name there, and the file itself.
//
// The path is walked one name at a time from a folder descriptor
// (openat with O_NOFOLLOW); a link is read and its target walked the same
// way, under the identity the folders on the way call for (acting_identity.h),
// so a link planted by a folder's owner reaches only what that owner reaches.
// Everything later (the check that the file is unchanged, the temporary
// file, the rename) happens inside the same folder descriptor: no name is
// looked up a second time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "acting_identity.h"
#include "ban_file_error.h"
#include "file_io.h"

namespace qev {

struct ReadInfo;
class ContentHash;
enum class FileChange;

// A folder held open, and who acts in it.
struct HeldFolder {
    int fd = -1;
    ActingIdentity acting;
    std::string text;  // its path, for messages
    // On a file system of processes (/proc), a link names a descriptor of
    // the process itself and is opened as such.
    bool processFiles = false;

    HeldFolder() = default;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder();

#ifndef _WIN32
    // The calls on names in the folder, each made as acting says (errno
    // as the call left it).
    int OpenAt(const std::string& name, int flags, mode_t mode = 0) const;
    bool StatAt(const std::string& name, struct stat& st, int flags) const;
    bool RenameAt(const std::string& from, const std::string& to) const;
    bool UnlinkAt(const std::string& name) const;
#endif
};

// name inside the folder whose path is folder (empty: the current folder),
// for messages.
std::string JoinedPath(const std::string& folder, const std::string& name);

// A name inside a held folder: where a file is, or is to be.
struct FileInFolder {
    std::shared_ptr<HeldFolder> folder;
    std::string name;
    std::string PathText() const;  // folder and name, for messages
};

// Walks path to the folder that finally holds it (every link followed, as
// described above) and the name in it. A missing last name is fine; a
// missing folder, a folder with no single owner to act as (run as root), a
// loop of links or a path that ends in a folder are errors of kind.
std::optional<BanFileError> WalkToFile(const std::filesystem::path& path, BanFileError::Kind kind, FileInFolder& found);

// Opens the file that path names (walked as WalkToFile walks) for appending,
// as a regular file only; a missing file is created (0666 less the umask)
// and its folder synced, and created says so. fd is the caller's to close.
std::optional<BanFileError> OpenForAppending(const std::filesystem::path& path, int& fd, bool& created);

// Every file opened is a regular file: a FIFO, socket or device is refused
// before anything waits on it.
struct OpenOptions {
    bool regularOnly = true;   // kept for callers; every open is regular only
    bool lock = false;         // hold an exclusive advisory lock (flock)
    int waitSeconds = 10;      // for the lock
};

// Where a read puts its next block: a place of at least one byte.
using BlockRoom = std::function<std::pair<char*, std::size_t>()>;

// The default limit of a read: more is refused rather than taken into memory.
inline constexpr std::uint64_t kDefaultMaxReadBytes = std::uint64_t{4} << 30;

// The limit of every read of this process (qevban's --max-bytes).
void SetMaxReadBytes(std::uint64_t bytes);
std::uint64_t MaxReadBytes();

class OpenedFile {
public:
    // Opens the file that path names for reading, a regular file only
    // (opened without waiting, then checked on its descriptor). With lock, waits up to
    // waitSeconds for other savers to finish; the lock is on the file that
    // the name holds once it is granted.
    static std::optional<BanFileError> Open(const std::filesystem::path& path, const OpenOptions& options,
                                            std::shared_ptr<OpenedFile>& opened);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    int Fd() const { return fd_; }
    const FileInFolder& Where() const { return where_; }
    bool Regular() const { return regular_; }
    // The size now (0 when it has none, as a FIFO).
    std::uint64_t Size() const;
    // The identity of the file held (on Windows, of the file its name holds
    // now, as nothing stays open there); nothing when it cannot be told.
    std::optional<FileIdentity> Identity() const;

    // Reads from offset to the end, in blocks, in order; info says what was
    // read (identity now; the hash when wantHash, going on from resume when
    // given). A file larger than MaxReadBytes is refused before the first
    // read, one that grows past it while read stops with the same error. With room, each block is
    // read straight into the place room gives (at least one byte), so that
    // a caller keeping the bytes copies nothing.
    std::optional<BanFileError> Read(std::uint64_t offset, const std::function<void(std::string_view)>& onBlock,
                                     ReadInfo* info, bool wantHash, const ContentHash* resume = nullptr,
                                     const BlockRoom* room = nullptr) const;

    // Appends bytes at the file's end as it is now (O_APPEND, so that a
    // server's line written at the same moment is not overwritten), after
    // separator when the file does not end with a line feed, and syncs
    // them. The name must still hold this file.
    std::optional<BanFileError> Append(std::string_view bytes, std::string_view separator) const;

    // How the file now differs from what read saw: the name in the folder
    // must still hold this very file, its first read.bytes bytes unchanged.
    // A file of the same size and modification time counts as unchanged;
    // any other is hashed. The one check of every save that replaces a
    // file it read.
    FileChange ChangeSince(const ReadInfo& read) const;

    // Up to the first bytes of the file (fewer when it is shorter).
    std::string Head(std::size_t bytes) const;
    // The bytes from offset to the end as the file holds them now.
    std::optional<BanFileError> ReadTail(std::uint64_t offset, std::string& bytes) const;

private:
    OpenedFile() = default;
    // Windows closes it after each read, so that a save may replace the file.
    mutable int fd_ = -1;
    FileInFolder where_;
    bool regular_ = true;
    // Windows: held open between reads only while locked; otherwise each
    // read opens it again, so that other programs may rename it meanwhile.
    bool locked_ = false;
};

}  // namespace qev
