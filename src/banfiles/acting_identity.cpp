#include "acting_identity.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

#ifndef _WIN32
#include "access_list.h"
#include "errno_text.h"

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
std::optional<ErrorReason> ChooseAccount(const std::string& account) {
    if (account.empty()) return std::nullopt;
    return Because(Reason::NoAccountsOnWindows, {account});
}
const ActingIdentity& StartingIdentity() {
    static const ActingIdentity own;
    return own;
}

#else

// Names in quotes: an account called "nobody" must not read as no one.
std::string AccountName(uid_t uid) {
    if (const struct passwd* account = ::getpwuid(uid)) return "'" + std::string(account->pw_name) + "'";
    return "uid " + std::to_string(uid);
}

namespace {

ActingIdentity chosen;

// Names in quotes: an account called "nobody" must not read as no one.
std::string GroupName(gid_t gid) {
    if (const struct group* group = ::getgrgid(gid)) return "'" + std::string(group->gr_name) + "'";
    return "gid " + std::to_string(gid);
}

// How to fix a folder that cannot be trusted: make it root's or one
// account's alone, or run qevban as the account that should act.
ErrorReason Fix(const std::string& change, const std::string& folderText) {
    return Because(Reason::FixFolder, {change, folderText});
}

// The identity of an account with a passwd entry (its groups with it);
// nothing without one.
std::optional<ActingIdentity> IdentityOfAccount(uid_t uid) {
    const struct passwd* account = ::getpwuid(uid);
    if (account == nullptr) return std::nullopt;
    ActingIdentity acting;
    acting.switched = true;
    acting.uid = uid;
    acting.gid = account->pw_gid;
    const std::string name = account->pw_name;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    while (::getgrouplist(name.c_str(), acting.gid, groups.data(), &count) < 0)
        groups.resize(static_cast<std::size_t>(count *= 2));
    groups.resize(static_cast<std::size_t>(count));
    acting.groups = groups;
    return acting;
}

// Why a folder whose group bits let write (the mode's group, or an access
// list's mask) is not one account's alone; nothing when it is.
std::optional<ErrorReason> GroupWritableFolder(int fd, const struct stat& folder, const std::string& folderText) {
    const auto entries = acl::ReadAccessList(fd);
    if (!entries) return SystemError(errno, Reason::AccessListUnreadable);
    bool groupWrites = entries->empty();  // no list: the mode's group bits
    for (const acl::Entry& entry : *entries) {
        const bool writes = (entry.permissions & acl::kWrite) != 0;
        if (entry.tag == acl::kGroupObj) groupWrites = writes;
        if (writes && entry.tag == acl::kGroup)
            return BecauseOf(Reason::AccessListLetsGroupWrite, {Fix("setfacl -b", folderText)}, {GroupName(entry.id)});
        if (writes && entry.tag == acl::kUser && entry.id != 0)
            return BecauseOf(Reason::AccessListLetsAccountWrite, {Fix("setfacl -b", folderText)},
                             {AccountName(entry.id)});
    }
    if (groupWrites)
        return BecauseOf(Reason::GroupMayWrite, {Fix("chmod g-w", folderText)}, {GroupName(folder.st_gid)});
    return std::nullopt;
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

FolderWriters WritersOfFolder(int fd, const struct stat& folder, const struct stat* entry,
                              const std::string& folderText) {
    FolderWriters writers;
    // An owner may always give itself write access.
    if (folder.st_uid != 0) writers.accounts.insert(folder.st_uid);
    if ((folder.st_mode & S_ISVTX) != 0) {
        // Only the owner of a name (or of the folder) may rename or remove it.
        if (entry != nullptr && entry->st_uid != 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            writers.accounts.insert(entry->st_uid);
        return writers;
    }
    if ((folder.st_mode & S_IWOTH) != 0)
        writers.unprovable = BecauseOf(Reason::EveryAccountMayWrite, {Fix("chmod o-w", folderText)});
    // With an access list the group bits are its mask: nothing named gets
    // write without them.
    else if ((folder.st_mode & S_IWGRP) != 0)
        writers.unprovable = GroupWritableFolder(fd, folder, folderText);
    return writers;
}

std::optional<ErrorReason> NarrowIdentityForFolder(int fd, const struct stat& folder, const struct stat* entry,
                                                   const std::string& folderText, ActingIdentity& acting) {
    if (::geteuid() != 0 || chosen.switched) return std::nullopt;
    const FolderWriters writers = WritersOfFolder(fd, folder, entry, folderText);
    if (writers.unprovable) return writers.unprovable;
    if (writers.accounts.empty()) return std::nullopt;
    if (writers.accounts.size() > 1 || (acting.switched && acting.uid != *writers.accounts.begin()))
        return BecauseOf(
            Reason::SeveralAccountsMayWrite, {Fix("chown", folderText)},
            {AccountName(*writers.accounts.begin()),
             writers.accounts.size() > 1 ? AccountName(*writers.accounts.rbegin()) : AccountName(acting.uid)});
    const uid_t owner = *writers.accounts.begin();
    if (acting.switched) return std::nullopt;
    const auto identity = IdentityOfAccount(owner);
    // In a sticky folder the one who may change the name can be its owner
    // rather than the folder's.
    if (!identity)
        return Because(owner == folder.st_uid ? Reason::OwnerHasNoPasswdEntry : Reason::NameOwnerHasNoPasswdEntry,
                       {std::to_string(owner)});
    acting = *identity;
    return std::nullopt;
}

std::optional<ErrorReason> ChooseAccount(const std::string& account) {
    chosen = ActingIdentity{};
    if (account.empty()) return std::nullopt;
    const struct passwd* entry = ::getpwnam(account.c_str());
    if (entry == nullptr && !account.empty() && account.find_first_not_of("0123456789") == std::string::npos)
        entry = ::getpwuid(static_cast<uid_t>(std::stoul(account)));
    if (entry == nullptr) return Because(Reason::NoSuchAccount, {account});
    const uid_t uid = entry->pw_uid;
    if (uid == ::geteuid()) return std::nullopt;
    if (::geteuid() != 0) return Because(Reason::OnlyRootActsAsAnother, {account});
    chosen = *IdentityOfAccount(uid);
    return std::nullopt;
}

const ActingIdentity& StartingIdentity() {
    return chosen;
}

uid_t StartingUid() {
    return chosen.switched ? chosen.uid : ::geteuid();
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
