// The generated ban files of the benchmarks: a ban list with ends near 2021,
// one with ends spread over 25 years, and a realistic ban log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "ban_time.h"
#include "test_support.h"

namespace bench {

namespace fs = std::filesystem;

inline void MakeBanList(const fs::path& path, int rows) {
    std::mt19937 random(1);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(rows) * 8);
    for (int i = 0; i < rows; ++i)
        bytes += qev::test::ListRecord(static_cast<std::uint32_t>(random()),
                                  28000000 + static_cast<std::int32_t>(random() % 3000000));
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Ends spread evenly over 25 years from 2010, so that the zone's offsets of
// every one of those years are in use.
inline void MakeSpreadBanList(const fs::path& path, int rows) {
    std::mt19937 random(3);
    constexpr std::int32_t k2010 = 21038400, kYears25 = 25 * 525960;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(rows) * 8);
    for (int i = 0; i < rows; ++i)
        bytes += qev::test::ListRecord(static_cast<std::uint32_t>(random() % 700000),
                                  k2010 + static_cast<std::int32_t>(random() % kYears25));
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A realistic ban log: 30% of the ids repeat an earlier one, 30% of the bans
// have ended by now.
inline void MakeBanLog(const fs::path& path, int rows, qev::BanTime now) {
    std::mt19937 random(2);
    std::ofstream out(path, std::ios::binary);
    std::string bytes;
    const char* reasons[] = {"aimbot", "wallhack detected by QEV", "speedhack", "abuse of game bugs on server"};
    for (int i = 0; i < rows; ++i) {
        const int id = random() % 10 < 3 ? static_cast<int>(random() % (i + 1)) : i;
        const bool ended = random() % 10 < 3;
        const qev::BanTime date = now - (ended ? 86400 * 30 : 3600) - static_cast<qev::BanTime>(random() % 86400);
        const std::string fields[] = {"Player" + std::to_string(random() % 100000),
                                      std::to_string(1000000000 + id),
                                      qev::BanTimeToText(date),
                                      ended ? "1440" : "525600",
                                      std::to_string(random() % 256) + ".168.1." + std::to_string(random() % 256),
                                      reasons[random() % 4],
                                      "admin" + std::to_string(random() % 10)};
        bytes += "_!ya";
        for (const auto& f : fields) bytes += "_!za" + f + "_!zb";
        bytes += "_!yb\r\n";
        if (bytes.size() >= (std::size_t{1} << 26) || i + 1 == rows) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.clear();
        }
    }
}

}  // namespace bench
