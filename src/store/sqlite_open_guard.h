// Every file SQLite opens in this process is opened without waiting and
// must turn out a regular file or a folder (the folder of a journal, opened
// to sync it) or the system's random source: a FIFO planted under a
// store's or a journal's name after it was checked is refused, not waited
// on. Installed through the unix VFS's own system call table.
#pragma once

namespace qev::store {

// The VFS the guard is installed in, which every store is opened with.
inline constexpr const char* kGuardedVfs = "unix";

// Installs the guard once; false when this SQLite lets no system call be
// replaced (no store is opened then).
bool GuardSqliteOpens();

}  // namespace qev::store
