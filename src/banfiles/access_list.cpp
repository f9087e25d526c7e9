/*
 * Fetches the raw attribute, checks its shape and decodes it into entries. ReadAccessList drives
 * this: ReadAttribute fills the buffer and Little assembles each number regardless of the host's
 * byte order. A failed system call's errno is left untouched for the caller.
 */
#include "access_list.h"

#ifndef _WIN32

#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace qev::acl {
namespace {

constexpr const char* kAttribute = "system.posix_acl_access";
constexpr std::size_t kHeader = 4;
constexpr std::size_t kEntrySize = 8;

std::uint32_t Little(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    // Starts at the highest byte: 02 00 00 00 gives 2. More than 4 bytes would overflow the
    // result.
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// The attribute's value; an O_PATH descriptor is read through its link in
// /proc, as the kernel refuses attribute calls on it.
ssize_t ReadAttribute(int fd, std::vector<unsigned char>& value) {
    ssize_t size = ::fgetxattr(fd, kAttribute, value.data(), value.size());
    if (size < 0 && errno == EBADF) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        size = ::getxattr(path, kAttribute, value.data(), value.size());
    }
    return size;
}

}  // namespace

std::optional<std::vector<Entry>> ReadAccessList(int fd) {
    std::vector<unsigned char> value(1024);
    // ERANGE means the buffer is too small, so it grows from 1024 to 4096 and so on.
    ssize_t size;
    while ((size = ReadAttribute(fd, value)) < 0 && errno == ERANGE) value.resize(value.size() * 4);
    if (size < 0) {
        if (errno == ENODATA || errno == ENOTSUP) return std::vector<Entry>{};
        return std::nullopt;
    }
    const auto bytes = static_cast<std::size_t>(size);
    // The length test comes first because the unsigned subtraction would wrap below 4 bytes. 28
    // bytes hold three entries: 4 + 3 * 8.
    if (bytes < kHeader || (bytes - kHeader) % kEntrySize != 0 || Little(value.data(), 4) != 2) {
        // The read itself succeeded, so errno must be set here.
        errno = EINVAL;
        return std::nullopt;
    }
    std::vector<Entry> entries;
    for (std::size_t at = kHeader; at < bytes; at += kEntrySize) {
        const unsigned char* e = value.data() + at;
        entries.push_back({static_cast<std::uint16_t>(Little(e, 2)), static_cast<std::uint16_t>(Little(e + 2, 2)),
                           Little(e + 4, 4)});
    }
    return entries;
}

}  // namespace qev::acl

#endif
