/*
 * Copies rows out of a table and appends them to an archive file, an append that is undone unless
 * the caller keeps it. Append encodes the rows in memory, then opens the archive, notes its end,
 * writes and syncs. The descriptor and the old end stay in the object until its destructor, which
 * cuts the file back to that end when Keep was not called before.
 */
#include "archive.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "ban_file.h"
#include "file_io.h"
#include "opened_file.h"
#include "table_loading.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qev::cli {
namespace {

// Reads errno, so call it directly after the step that failed, before another call can change it.
BanFileError ArchiveError(const std::string& path, Reason what) {
    return BanFileError::Failed(BanFileError::Kind::CannotWrite, path,
                                ErrorReason{Reason::ArchiveStep, {}, errno, {Because(what)}});
}

#ifdef _WIN32
long long EndOf(int fd) {
    return _lseeki64(fd, 0, SEEK_END);
}
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // _write takes an unsigned count and returns an int; a chunk of at most 1 GiB fits both.
        const int chunk = _write(fd, data, static_cast<unsigned>(size > (1u << 30) ? (1u << 30) : size));
        if (chunk <= 0) return false;
        data += chunk;
        size -= static_cast<std::size_t>(chunk);
    }
    return true;
}
bool Sync(int fd) {
    return _commit(fd) == 0;
}
void CutBack(int fd, long long end) {
    (void)_chsize_s(fd, end);
    (void)_commit(fd);
}
void Close(int fd) {
    _close(fd);
}
#else
long long EndOf(int fd) {
    return ::lseek(fd, 0, SEEK_END);
}
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t chunk = ::write(fd, data, size);
        // A signal arrived before any byte was written, so the same bytes are tried again.
        if (chunk < 0 && errno == EINTR) continue;
        if (chunk <= 0) return false;
        data += chunk;
        size -= static_cast<std::size_t>(chunk);
    }
    return true;
}
bool Sync(int fd) {
    return ::fsync(fd) == 0;
}
void CutBack(int fd, long long end) {
    (void)::ftruncate(fd, static_cast<off_t>(end));
    (void)::fsync(fd);
}
void Close(int fd) {
    ::close(fd);
}
#endif

}  // namespace

std::vector<BanRow> FlaggedRows(const BanTable& table, const std::vector<bool>& flags) {
    std::vector<BanRow> rows;
    // flags[i] speaks of row i, so flags must not be longer than the table.
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i]) rows.push_back(BanRow::Owning(table.Item(static_cast<int>(i))));
    return rows;
}

ArchiveAppend::~ArchiveAppend() {
    if (fd_ < 0) return;
    if (!kept_) CutBack(fd_, oldEnd_);
    Close(fd_);
}

std::optional<BanFileError> ArchiveAppend::Append(const std::string& path, const BanTable& from,
                                                  std::optional<BanFileKind> kind, std::vector<BanRow> rows) {
    if (auto wrong = WrongKindToWrite(path, from, kind)) {
        return BanFileError::Failed(BanFileError::Kind::CannotWrite, "", Because(Reason::ArchiveWrongKind, {*wrong}));
    }
    BanTable removed;
    BanRows packed;
    packed.rows = std::move(rows);
    removed.Assign(from.Columns(), std::move(packed));
    StringSink bytes;
    // Encoded before the archive is opened: a row the writer refuses leaves the archive untouched.
    if (auto refused = SaveBanTable(removed, bytes)) {
        refused->path = path;
        return refused;
    }
    // Opened on descriptors like every ban file: a link planted in the
    // archive's folder reaches only what that folder's owner reaches.
    bool created = false;
    if (auto error = OpenForAppending(PathFromUtf8(path), fd_, created)) {
        error->reason = BecauseOf(Reason::Archive, {std::move(error->reason)});
        return error;
    }
    // Taken before the write, for CutBack: two 8-byte records take an 800-byte archive to 816, and
    // undoing them cuts it to 800 again.
    oldEnd_ = EndOf(fd_);
    if (oldEnd_ < 0) return ArchiveError(path, Reason::CannotFindEnd);
    if (!WriteAll(fd_, bytes.text.data(), bytes.text.size())) return ArchiveError(path, Reason::WriteFailed);
    if (!Sync(fd_)) return ArchiveError(path, Reason::SyncFailed);
    return std::nullopt;
}

}  // namespace qev::cli
