#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qev {
namespace {

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    std::wstring wideMode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

class FileSink : public ByteSink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    bool Write(std::string_view bytes) override {
        if (bytes.empty()) return true;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) return true;
        error = errno;
        return false;
    }
    int error = 0;

private:
    std::FILE* file_;
};

BanFileError Error(BanFileError::Kind kind, const std::filesystem::path& path, std::string reason) {
    BanFileError e;
    e.kind = kind;
    e.path = PathText(path);
    e.reason = std::move(reason);
    return e;
}

}  // namespace

bool BufferedSink::Write(std::string_view bytes) {
    if (failed_) return false;
    if (buffer_.size() + bytes.size() > kBlock && !Flush()) return false;
    if (bytes.size() >= kBlock) {
        failed_ = !target_.Write(bytes);
        return !failed_;
    }
    buffer_.append(bytes);
    return true;
}

bool BufferedSink::Flush() {
    if (failed_) return false;
    if (!buffer_.empty()) failed_ = !target_.Write(buffer_);
    buffer_.clear();
    return !failed_;
}

std::string PathText(const std::filesystem::path& path) {
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::optional<BanFileError> ReadFileBlocks(const std::filesystem::path& path,
                                           const std::function<void(std::string_view)>& onBlock) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return Error(BanFileError::Kind::CannotOpen, path, "is a folder, not a file");
    errno = 0;
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) return Error(BanFileError::Kind::CannotOpen, path, ErrnoText(errno != 0 ? errno : ENOENT));
    std::vector<char> block(1 << 20);
    std::optional<BanFileError> failure;
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file);
        if (got > 0) onBlock(std::string_view(block.data(), got));
        if (got < block.size()) {
            if (std::ferror(file))
                failure = Error(BanFileError::Kind::CannotRead, path, ErrnoText(errno != 0 ? errno : EIO));
            break;
        }
    }
    std::fclose(file);
    return failure;
}

std::optional<BanFileError> ReplaceFileAtomically(const std::filesystem::path& target,
                                                  const std::function<std::optional<BanFileError>(ByteSink&)>& write) {
    std::error_code ec;
    const auto targetStatus = std::filesystem::status(target, ec);
    if (std::filesystem::is_directory(targetStatus))
        return Error(BanFileError::Kind::CannotWrite, target, "is a folder, not a file");

    std::random_device random;
    std::filesystem::path temp;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 16 && file == nullptr; ++attempt) {
        temp = target;
        temp += ".tmp-" + std::to_string(random() % 1000000000u);
        errno = 0;
        file = OpenFile(temp, "wbx");  // x: fails if the name is taken
        if (file == nullptr && errno != EEXIST) break;
    }
    if (file == nullptr) return Error(BanFileError::Kind::CannotWrite, target, ErrnoText(errno != 0 ? errno : EIO));

    auto fail = [&](std::optional<BanFileError> error) {
        if (file != nullptr) std::fclose(file);
        std::filesystem::remove(temp, ec);
        if (error->path.empty()) error->path = PathText(target);
        return error;
    };

#ifndef _WIN32
    // Keep the owner too, so that a save by root (a cron job, say) leaves the
    // file to whoever owned it. Only root may give a file away; for anyone
    // else the new file stays their own, like any file they create.
    struct stat old;
    if (::stat(target.c_str(), &old) == 0) {
        [[maybe_unused]] const int given = ::fchown(fileno(file), old.st_uid, old.st_gid);
    }
#endif
    FileSink sink(file);
    if (auto error = write(sink)) {
        if (error->kind == BanFileError::Kind::CannotWrite && sink.error != 0) error->reason = ErrnoText(sink.error);
        return fail(error);
    }
    errno = 0;
    if (std::fflush(file) != 0) return fail(Error(BanFileError::Kind::CannotWrite, target, ErrnoText(errno)));
#ifndef _WIN32
    if (::fsync(fileno(file)) != 0) return fail(Error(BanFileError::Kind::CannotWrite, target, ErrnoText(errno)));
#endif
    const int closed = std::fclose(file);
    file = nullptr;
    if (closed != 0) return fail(Error(BanFileError::Kind::CannotWrite, target, ErrnoText(errno)));

    if (std::filesystem::exists(targetStatus)) {
        std::filesystem::permissions(temp, targetStatus.permissions(), ec);
        if (ec) return fail(Error(BanFileError::Kind::CannotWrite, target, ec.message()));
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) return fail(Error(BanFileError::Kind::CannotWrite, target, ec.message()));
    return std::nullopt;
}

}  // namespace qev
