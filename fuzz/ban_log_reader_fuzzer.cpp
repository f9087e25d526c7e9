// Arbitrary bytes as a ban log, fed in two blocks split where the first byte
// says, so that lines and markers also cross block boundaries.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ban_log_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
    qev::BanLogParser parser;
    parser.Feed(bytes.substr(0, split));
    parser.Feed(bytes.substr(split));
    const qev::BanRows rows = parser.Finish();
    for (const qev::BanRow& row : rows.rows)
        for (int k = 0; k < row.CellCount(); ++k)
            if (row.Cell(k).find('\n') != std::string_view::npos) __builtin_trap();  // a field never holds LF
    return 0;
}
