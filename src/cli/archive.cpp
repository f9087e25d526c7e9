#include "archive.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "ban_file.h"
#include "file_io.h"
#include "table_loading.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qev::cli {
namespace {

BanFileError ArchiveError(const std::string& path, const std::string& what) {
    BanFileError error;
    error.kind = BanFileError::Kind::CannotWrite;
    error.path = path;
    error.reason = "archive: " + what + ": " + std::strerror(errno);
    return error;
}

#ifdef _WIN32
int OpenForAppend(const std::filesystem::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long long EndOf(int fd) {
    return _lseeki64(fd, 0, SEEK_END);
}
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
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
int OpenForAppend(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}
long long EndOf(int fd) {
    return ::lseek(fd, 0, SEEK_END);
}
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t chunk = ::write(fd, data, size);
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
        BanFileError error;
        error.kind = BanFileError::Kind::CannotWrite;
        error.reason = "--archive " + *wrong;
        return error;
    }
    BanTable removed;
    BanRows packed;
    packed.rows = std::move(rows);
    removed.Assign(from.Columns(), std::move(packed));
    StringSink bytes;
    if (auto refused = SaveBanTable(removed, bytes)) {
        refused->path = path;
        return refused;
    }
    const std::filesystem::path file = PathFromUtf8(path);
    const bool existed = std::filesystem::exists(file);
    fd_ = OpenForAppend(file);
    if (fd_ < 0) return ArchiveError(path, "cannot open it");
    oldEnd_ = EndOf(fd_);
    if (oldEnd_ < 0) return ArchiveError(path, "cannot find its end");
    if (!WriteAll(fd_, bytes.text.data(), bytes.text.size())) return ArchiveError(path, "write failed");
    if (!Sync(fd_)) return ArchiveError(path, "sync failed");
#ifndef _WIN32
    // A new archive's name must last as long as its rows.
    if (!existed) {
        const std::filesystem::path folder = std::filesystem::absolute(file).parent_path();
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0 || ::fsync(dir) != 0) {
            if (dir >= 0) ::close(dir);
            return ArchiveError(path, "cannot sync its folder");
        }
        ::close(dir);
    }
#else
    (void)existed;
#endif
    return std::nullopt;
}

}  // namespace qev::cli
