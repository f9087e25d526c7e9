// The embedded store: one SQLite database file, for the server instances
// of one machine. Writers take the database's write lock at Begin (BEGIN
// IMMEDIATE) and wait up to a minute for it; the journal is a WAL, so
// readers never wait.
#pragma once

#include <memory>
#include <string>

#include "store.h"

namespace qev::store {

// The store at path (sqlite_file.h says how it is found and who opens it).
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, Access access);

}  // namespace qev::store
