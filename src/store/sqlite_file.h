// Where a SQLite store's file is, found as every file qevban touches as
// root is found: its path walked one name at a time on descriptors, every
// link followed under the identity the folders on the way call for
// (opened_file.h, acting_identity.h). A folder nobody but root may write is
// used as root; otherwise the store is opened as the folder's one proven
// owner, who then makes its -journal, -wal and -shm too; any other folder
// is refused with its fix. --as chooses the account instead.
//
// SQLite opens files by name, so it is given the name the walk ended at:
// no link on the way (it opens with SQLITE_OPEN_NOFOLLOW, which refuses
// one planted later) and never a URI. The store and each of its journal
// names that exists must be a regular file before SQLite opens anything.
#pragma once

#include <string>

#include "acting_identity.h"

namespace qev::store {

struct SqliteFile {
    std::string name;       // what SQLite is given
    ActingIdentity acting;  // who opens it and its journals
};

// Finds the store that path names; throws StoreError naming path and why,
// with the fix. readOnly: a store that is not there is "no store at PATH".
SqliteFile FindSqliteFile(const std::string& path, bool readOnly);

// The words for an errno value met opening the store as acting; a refused
// permission also says whom qevban acted as, and where a store of root's
// belongs.
std::string OpenFailure(int error, const ActingIdentity& acting);

}  // namespace qev::store
