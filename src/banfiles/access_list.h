// A file's POSIX access list as the kernel stores it in the extended
// attribute system.posix_acl_access: a 4-byte version (2), then 8-byte
// entries of tag (2 bytes), permissions (2) and id (4), little-endian.
#pragma once

#ifndef _WIN32

#include <cstdint>
#include <optional>
#include <vector>

namespace qev::acl {

inline constexpr std::uint16_t kUserObj = 0x01;   // the owner
inline constexpr std::uint16_t kUser = 0x02;      // a named account
inline constexpr std::uint16_t kGroupObj = 0x04;  // the owning group
inline constexpr std::uint16_t kGroup = 0x08;     // a named group
inline constexpr std::uint16_t kMask = 0x10;      // the most a named entry or the group gets
inline constexpr std::uint16_t kOther = 0x20;     // everyone else
inline constexpr std::uint16_t kWrite = 0x02;

struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t permissions = 0;
    std::uint32_t id = 0;
};

// The entries of the access list of the file held by fd (which may be an
// O_PATH descriptor); none when it has no list beyond its mode. Nothing,
// with errno set, when the list cannot be read.
std::optional<std::vector<Entry>> ReadAccessList(int fd);

}  // namespace qev::acl

#endif
