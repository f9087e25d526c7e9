// Small helpers shared by the tests and the benchmarks: a temporary folder
// per test, files written and read as raw bytes, a scoped local time zone,
// and the bytes of ban list records and ban log lines.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <stdlib.h>
#endif

namespace qev::test {

class TempDir {
public:
    // A new folder that no other test has: made by this call, never found.
    TempDir() {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
#ifdef _WIN32
        std::random_device random;
        do path_ = base / ("qev-test-" + std::to_string(random()));
        while (!std::filesystem::create_directory(path_));
#else
        std::string name = (base / "qev-test-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr)
            throw std::filesystem::filesystem_error("mkdtemp", base, std::error_code(errno, std::generic_category()));
        path_ = name;
        // As a folder made by create_directories was: others may look in.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                std::filesystem::perms::group_exec |
                                                std::filesystem::perms::others_read |
                                                std::filesystem::perms::others_exec);
#endif
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const {
        return path_;
    }
    std::filesystem::path operator/(const std::string& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

// One 8-byte ban list record: the id, then the minutes, little-endian.
inline std::string ListRecord(std::uint32_t id, std::int32_t minutes) {
    std::string record(8, '\0');
    const auto m = static_cast<std::uint32_t>(minutes);
    for (int i = 0; i < 4; ++i) {
        record[static_cast<std::size_t>(i)] = static_cast<char>((id >> (8 * i)) & 0xFF);
        record[static_cast<std::size_t>(4 + i)] = static_cast<char>((m >> (8 * i)) & 0xFF);
    }
    return record;
}

// One ban log line as the anti-cheat writes it, with the given fields.
inline std::string LogLine(const std::vector<std::string>& fields) {
    std::string line = "_!ya";
    for (const std::string& field : fields) line += "_!za" + field + "_!zb";
    return line + "_!yb\r\n";
}

// A server's ban log line for name and id, with a fixed date, address,
// reason and admin, lasting minutes.
inline std::string ServerLogLine(const std::string& name, const std::string& id,
                                 const std::string& minutes = "99999999") {
    return LogLine({name, id, "05 Mar 2021 14:30:00", minutes, "10.0.0.1", "reason", "admin"});
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Zones with summer time for TZ. The Windows runtime reads only rules of
// three-letter names (a zone name gives a warning and the zone set in
// Windows), so there the nearest rule stands in, its summer time on US dates.
#ifdef _WIN32
inline constexpr const char* kBerlinZone = "CET-1CEST";
inline constexpr const char* kNewYorkZone = "EST5EDT";
#else
inline constexpr const char* kBerlinZone = "Europe/Berlin";
inline constexpr const char* kNewYorkZone = "America/New_York";
#endif

// Sets TZ for the lifetime of the object and restores the previous zone.
class ScopedZone {
public:
    explicit ScopedZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        Set(tz);
    }
    ~ScopedZone() { old_ ? Set(old_->c_str()) : Unset(); }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    static void Set(const char* tz) {
#ifdef _WIN32
        _putenv_s("TZ", tz);
        _tzset();
#else
        setenv("TZ", tz, 1);
        tzset();
#endif
    }
    static void Unset() {
#ifdef _WIN32
        _putenv_s("TZ", "");
        _tzset();
#else
        unsetenv("TZ");
        tzset();
#endif
    }
    std::optional<std::string> old_;
};

// One entry of a POSIX access list: tag, permissions (rwx as 7) and id.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id = 0xFFFFFFFF;  // none, for the owner, group, mask and others
};

// The access list as the kernel stores it in system.posix_acl_access: a
// version, then tag, permissions and id of each entry, little-endian, in
// the order of their tags.
inline std::string AclBytes(const std::vector<AclEntry>& entries) {
    std::string acl("\x02\0\0\0", 4);
    for (const AclEntry& e : entries) {
        for (int i = 0; i < 2; ++i) acl += static_cast<char>(e.tag >> (8 * i));
        for (int i = 0; i < 2; ++i) acl += static_cast<char>(e.permissions >> (8 * i));
        for (int i = 0; i < 4; ++i) acl += static_cast<char>(e.id >> (8 * i));
    }
    return acl;
}

}  // namespace qev::test
