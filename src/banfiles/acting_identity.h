// Who a file operation acts as. Run as root, a ban file often lives in a
// folder that the game server's account may write. Whatever root does by
// name there, that account can redirect (a planted link, a swapped name), so
// root takes that account's identity for everything it does in such a folder:
// the file system then lets a planted link reach only what the account could
// reach anyway. Run as anyone else, nothing is switched.
#pragma once

#include <optional>
#include <string>
#include <vector>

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
// Narrows acting for a lookup in a folder (its fstat) and, in a sticky folder,
// for the entry looked at (its lstat, or nothing when there is none). The one
// account besides root that may change names in the folder is the one to act
// as. Returns why not, when a second account may change them too (there is
// no single owner to act as).
std::optional<std::string> NarrowIdentityForFolder(const struct stat& folder, const struct stat* entry,
                                                   ActingIdentity& acting);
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
