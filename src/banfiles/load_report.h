// What a ban file reader read, and what it passed over without a row.
#pragma once

#include <cstdint>

#include "file_io.h"

namespace qev {

struct LoadReport {
    ReadInfo read;
    std::uint64_t trailingBytes = 0;    // ban list: bytes after the last whole record
    std::uint64_t linesWithoutRow = 0;  // ban log: lines that hold no complete first field
};

}  // namespace qev
