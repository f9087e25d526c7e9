#include "acting_identity.h"

#include <cstdlib>
#include <set>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/fsuid.h>
#endif
#endif

namespace qev {

#ifdef _WIN32

ActingAs::ActingAs(const ActingIdentity&) {}
ActingAs::~ActingAs() = default;
std::string ActingName(const ActingIdentity&) {
    return "this account";
}

#else

namespace {

// Every account whose primary or supplementary group gid is.
std::set<uid_t> AccountsOfGroup(gid_t gid) {
    std::set<uid_t> accounts;
    if (const struct group* group = ::getgrgid(gid)) {
        std::vector<std::string> members;
        for (char** name = group->gr_mem; name != nullptr && *name != nullptr; ++name) members.emplace_back(*name);
        for (const std::string& name : members)
            if (const struct passwd* account = ::getpwnam(name.c_str())) accounts.insert(account->pw_uid);
    }
    ::setpwent();
    while (const struct passwd* account = ::getpwent())
        if (account->pw_gid == gid) accounts.insert(account->pw_uid);
    ::endpwent();
    return accounts;
}

ActingIdentity IdentityOfAccount(uid_t uid, gid_t folderGroup) {
    ActingIdentity acting;
    acting.switched = true;
    acting.uid = uid;
    acting.gid = folderGroup;
    acting.groups = {folderGroup};
    const struct passwd* account = ::getpwuid(uid);
    if (account == nullptr) return acting;
    acting.gid = account->pw_gid;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    while (::getgrouplist(account->pw_name, account->pw_gid, groups.data(), &count) < 0)
        groups.resize(static_cast<std::size_t>(count *= 2));
    groups.resize(static_cast<std::size_t>(count));
    acting.groups = groups;
    return acting;
}

// The accounts besides root that may change names in the folder; anyone
// (more than one account) when the folder is writable by all without the
// sticky bit.
std::set<uid_t> FolderWriters(const struct stat& folder, const struct stat* entry, bool& anyone) {
    std::set<uid_t> writers;
    anyone = false;
    // An owner may always give itself write access.
    writers.insert(folder.st_uid);
    const bool othersMayWrite = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if ((folder.st_mode & S_ISVTX) != 0) {
        // In a sticky folder only the owner of a name may rename or remove it.
        if (othersMayWrite && entry != nullptr) writers.insert(entry->st_uid);
    } else {
        if ((folder.st_mode & S_IWGRP) != 0 && folder.st_gid != 0)
            for (uid_t uid : AccountsOfGroup(folder.st_gid)) writers.insert(uid);
        anyone = (folder.st_mode & S_IWOTH) != 0;
    }
    writers.erase(0);
    return writers;
}

std::vector<gid_t> CurrentGroups() {
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0) groups.resize(static_cast<std::size_t>(::getgroups(count, groups.data())));
    return groups;
}

// The file system identity now: on Linux the thread's fsuid and fsgid.
struct FsIdentity {
    uid_t uid;
    gid_t gid;
};

FsIdentity CurrentFsIdentity() {
#ifdef __linux__
    return {static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))),
            static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1)))};
#else
    return {::geteuid(), ::getegid()};
#endif
}

// Acting as root by mistake is what this is all for: a switch that does not
// take ends the program instead.
void SetFsIdentity(const FsIdentity& to, const std::vector<gid_t>& groups) {
#ifdef __linux__
    if (::setgroups(groups.size(), groups.data()) != 0) std::abort();
    ::setfsgid(to.gid);
    ::setfsuid(to.uid);
    const FsIdentity now = CurrentFsIdentity();
    if (now.uid != to.uid || now.gid != to.gid) std::abort();
#else
    if (::geteuid() != 0 && ::seteuid(0) != 0) std::abort();
    if (::setgroups(static_cast<int>(groups.size()), groups.data()) != 0 || ::setegid(to.gid) != 0 ||
        ::seteuid(to.uid) != 0)
        std::abort();
#endif
}

}  // namespace

std::optional<std::string> NarrowIdentityForFolder(const struct stat& folder, const struct stat* entry,
                                                   ActingIdentity& acting) {
    if (::geteuid() != 0) return std::nullopt;
    bool anyone = false;
    const std::set<uid_t> writers = FolderWriters(folder, entry, anyone);
    if (anyone) return "every account may change names in it; there is no single owner to act as";
    if (writers.empty()) return std::nullopt;
    if (writers.size() > 1 || (acting.switched && acting.uid != *writers.begin()))
        return "more than one account may change names in it; there is no single owner to act as";
    if (!acting.switched) acting = IdentityOfAccount(*writers.begin(), folder.st_gid);
    return std::nullopt;
}

ActingAs::ActingAs(const ActingIdentity& acting) {
    if (!acting.switched) return;
    const FsIdentity before = CurrentFsIdentity();
    if (before.uid == acting.uid && before.gid == acting.gid) return;
    groups_ = CurrentGroups();
    previousUid_ = before.uid;
    previousGid_ = before.gid;
    SetFsIdentity({acting.uid, acting.gid}, acting.groups);
    switched_ = true;
}

ActingAs::~ActingAs() {
    if (switched_) SetFsIdentity({previousUid_, previousGid_}, groups_);
}

std::string ActingName(const ActingIdentity& acting) {
    if (!acting.switched) return "this account";
    if (const struct passwd* account = ::getpwuid(acting.uid)) return account->pw_name;
    return "uid " + std::to_string(acting.uid);
}

#endif

}  // namespace qev
