// Arbitrary bytes as a ban list, in UTC or a zone with daylight-saving time.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ban_list_file.h"
#include "fuzz_zone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0) qev::fuzz::UseZone(data[size - 1]);
    const qev::BanRows rows = qev::ParseBanList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (rows.rows.size() != size / 8) __builtin_trap();
    for (const qev::BanRow& row : rows.rows)
        if (row.CellCount() != 2 || row.Caption().size() < 10) __builtin_trap();
    return 0;
}
