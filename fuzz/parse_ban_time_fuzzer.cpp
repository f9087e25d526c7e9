// Arbitrary text as a ban time, in two zones (the first byte chooses).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ban_time.h"
#include "fuzz_zone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    qev::fuzz::UseZone(data[0]);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const qev::BanTime t = qev::ParseBanTime(text);
    if (t < -1 || t > qev::kLastBanTime) __builtin_trap();
    // Whatever it reads, its text reads back to the same minute, unless the
    // text names the hour the clock repeats.
    if (t > 0) {
        const std::string shown = qev::BanTimeToText(t);
        const qev::BanTime back = qev::ParseBanTime(shown);
        if (back != t - t % 60 && qev::BanTimeToText(back) != shown) __builtin_trap();
    }
    return 0;
}
