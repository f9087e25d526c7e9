// The few things every read and save does with descriptors: hold one and
// close it once, tell whether two stats name one file, read and write whole
// blocks across interrupted calls, and say a system error in words.
#pragma once

#ifndef _WIN32

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "errno_text.h"
#include "error_reason.h"

namespace qev {

// One open descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Gives the descriptor up to the caller, who closes it.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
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

inline bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes all of bytes at the descriptor's offset (or its end, with
// O_APPEND); false with errno set when the system takes no more.
inline bool WriteFully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads up to size bytes at offset; 0 at the end, -1 with errno.
inline ssize_t ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Why a file of this mode is not read or written: a folder, or not a
// regular file, in the words the caller gives (the hint of "-").
inline ErrorReason NotRegularFileReason(mode_t mode, Reason notRegular) {
    if (S_ISDIR(mode)) return Because(Reason::IsFolder);
    const Reason what = S_ISFIFO(mode) ? Reason::AFifo : S_ISSOCK(mode) ? Reason::ASocket : Reason::ADevice;
    return BecauseOf(notRegular, {Because(what)});
}

}  // namespace qev

#endif
