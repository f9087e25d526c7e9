// Who a file operation acts as. Run as root, a ban file often lives in a
// folder that the game server's account may write. Whatever root does by
// name there, that account can redirect (a planted link, a swapped name), so
// root takes that account's identity for everything it does in such a folder:
// the file system then lets a planted link reach only what the account could
// reach anyway. Run as anyone else, nothing is switched.
//
// The trust rule, run as root: a folder nobody but root can write is used as
// root. Otherwise root acts as the folder's owner only when the owner is
// provably the one account that can write it (it has a passwd entry, no
// group may write the folder, no access-list entry grants write); in a
// sticky folder the owner of the name stands in for the folder's writers.
// Every other folder is refused, with the fix in the message.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "error_reason.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace qev {

struct ActingIdentity {
    bool switched = false;  // false: the process's own identity
#ifndef _WIN32
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
#endif
};

#ifndef _WIN32
// Who besides root may change names in a folder: the accounts that provably
// can, or why that cannot be told (a group or every account may write it).
struct FolderWriters {
    std::set<uid_t> accounts;
    std::optional<ErrorReason> unprovable;
};

// The writers of the folder held by fd (its fstat folder) as far as the
// entry looked up in it goes (its lstat; nothing when there is none). Reads
// the mode bits and the folder's POSIX access list.
FolderWriters WritersOfFolder(int fd, const struct stat& folder, const struct stat* entry,
                              const std::string& folderText);

// Narrows acting for a lookup in a folder (fd, its fstat) and, in a sticky
// folder, for the entry looked at (its lstat, or nothing). Returns why the
// folder is refused, with the fix; nothing when acting is right for it.
std::optional<ErrorReason> NarrowIdentityForFolder(int fd, const struct stat& folder, const struct stat* entry,
                                                   const std::string& folderText, ActingIdentity& acting);
#endif

// --as ACCOUNT: every file of the command is reached as ACCOUNT (a name or a
// uid with a passwd entry) and no folder is judged; "" goes back to the
// process's own identity. Returns why it cannot be.
std::optional<ErrorReason> ChooseAccount(const std::string& account);
// The identity a walk starts with: the chosen account's, else the process's.
const ActingIdentity& StartingIdentity();
#ifndef _WIN32
// Its uid: the chosen account's, else the process's effective one.
uid_t StartingUid();
// An account for messages, in quotes ("'nobody'"), or "uid N" without a
// passwd entry.
std::string AccountName(uid_t uid);
#endif

// While it lives, the process acts as acting says on the file system (on
// Linux the file system identity of the thread and the groups; elsewhere the
// effective identity). Restores the process's own identity when it goes.
class ActingAs {
public:
    explicit ActingAs(const ActingIdentity& acting);
    ~ActingAs();
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

private:
    bool switched_ = false;
#ifndef _WIN32
    std::vector<gid_t> groups_;
    uid_t previousUid_ = 0;
    gid_t previousGid_ = 0;
#endif
};

// The account name of acting, for messages ("uid 65534" when it has none).
std::string ActingName(const ActingIdentity& acting);

}  // namespace qev
