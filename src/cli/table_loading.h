// Loading the ban file a command names, as the editor's Open loads it.
#pragma once

#include <string>

#include "ban_table.h"
#include "console.h"

namespace qev::cli {

// Column widths only matter to the editor's view; qevban has none.
inline constexpr int kNoViewWidth = 0;

// Loads path with the reader its last character chooses. On failure reports
// the error and returns false; the table is then unchanged.
bool LoadTableOrReport(const std::string& path, BanTable& table, Console& console);

}  // namespace qev::cli
