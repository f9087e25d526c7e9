/*
 * Resolves a path by hand, opening each folder relative to the one held before it, so that what
 * was checked is also what the next lookup goes through. Run keeps a queue of names still to
 * visit; a link puts its target's names at the front, and a folder is opened and pushed on the
 * stack. Before a name is used, FolderRefusal asks who else could change it, and the name left
 * when the queue is empty goes to Last, which judges the owner, type and mode. The first failure
 * ends the walk with a message. The checks compare owners with root and StartingUid().
 */
#include "trusted_path.h"

#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "acting_identity.h"
#include "error_reason_text.h"

namespace qev::store {
namespace {

// Bounds the links followed in one walk, so links that point at each other end in a refusal: the
// 41st is refused.
constexpr int kMostLinks = 40;

// The owners whose files and folders are trusted: root, and the account
// qevban acts as.
std::string TrustedOwners() {
    const uid_t trusted = StartingUid();
    return trusted == 0 ? "root" : "root or " + AccountName(trusted);
}

// Empty names are dropped, so doubled and trailing slashes vanish: "/a//b/" gives "a", "b", and
// "/" gives nothing.
std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string Joined(const std::vector<std::string>& folders) {
    std::string text;
    for (const std::string& name : folders) text += "/" + name;
    return text.empty() ? "/" : text;
}

// Owns the folder descriptors, hence no copying: a copy would close them twice. Once ToRoot has
// succeeded, fds_ holds one entry more than names_, as the root has no name; both must be pushed
// and popped together.
class Walk {
public:
    Walk(const std::string& path, TrustedKind kind, const std::string& what) : path_(path), kind_(kind) {
        prefix_ = what + " " + path + ": ";
    }
    ~Walk() {
        for (const int fd : fds_) ::close(fd);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    TrustedName Run();

private:
    TrustedName Refuse(const std::string& why) const { return {TrustedName::Result::Refused, prefix_ + why, "", -1}; }
    // Only ENOENT counts as Missing, at whichever name it occurs; every other error is a refusal.
    TrustedName Fail(int error, const std::string& doing) const {
        if (error == ENOENT) return {TrustedName::Result::Missing, prefix_ + "no such file", "", -1};
        return Refuse(doing + ": " + std::strerror(error));
    }
    bool ToRoot();
    std::optional<std::string> FolderRefusal(const struct stat& folder, const struct stat& entry) const;
    TrustedName Last(const std::string& name, const struct stat& entry);

    std::string path_;
    TrustedKind kind_;
    std::string prefix_;
    std::vector<int> fds_;            // the folders held, the root first
    std::vector<std::string> names_;  // their names below the root
};

// Drops every folder but the root, whose descriptor is opened on the first call and reused when an
// absolute link restarts the walk.
bool Walk::ToRoot() {
    while (fds_.size() > 1) {
        ::close(fds_.back());
        fds_.pop_back();
    }
    names_.clear();
    if (fds_.empty()) {
        const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return false;
        fds_.push_back(root);
    }
    return true;
}

// Why the folder held last may let someone else change the entry looked up.
std::optional<std::string> Walk::FolderRefusal(const struct stat& folder, const struct stat& entry) const {
    const std::string folderText = Joined(names_);
    const FolderWriters writers = WritersOfFolder(fds_.back(), folder, &entry, folderText);
    if (writers.unprovable)
        return "the folder " + folderText + ": " + ReasonText(*writers.unprovable, Language::English);
    // The acting account may write; the first other account listed decides the message, as the
    // folder's owner or as the owner of the name in a sticky folder.
    for (const uid_t account : writers.accounts) {
        if (account == StartingUid()) continue;
        if (account == folder.st_uid)
            return "the folder " + folderText + " is " + AccountName(account) + "'s, not " + TrustedOwners() +
                   "'s; chown root " + folderText + ", or keep the file in a folder of root's";
        return "in the sticky folder " + folderText + " the name is " + AccountName(account) + "'s, not " +
               TrustedOwners() + "'s";
    }
    return std::nullopt;
}

TrustedName Walk::Run() {
    std::deque<std::string> todo;
    std::string start = path_;
    if (!start.starts_with('/')) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) == nullptr) return Fail(errno, "the current folder");
        // The current folder's own path goes in front, so the folders leading to it are checked as
        // well.
        start = std::string(cwd) + "/" + start;
    }
    for (std::string& name : Split(start)) todo.push_back(std::move(name));
    if (!ToRoot()) return Fail(errno, "the root folder");
    int links = 0;
    while (!todo.empty()) {
        const std::string name = todo.front();
        todo.pop_front();
        if (name == ".") continue;
        // Links are already resolved here, so the parent is the real one: with a linked to /x/y,
        // "a/.." is /x. At the root it stays at the root.
        if (name == "..") {
            if (fds_.size() > 1) {
                ::close(fds_.back());
                fds_.pop_back();
                names_.pop_back();
            }
            continue;
        }
        struct stat folder {
        }, entry{};
        if (::fstat(fds_.back(), &folder) != 0) return Fail(errno, "the folder " + Joined(names_));
        if (::fstatat(fds_.back(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno, name);
        // Comes before the link is read, so the folder holding a link is judged like any other.
        if (auto why = FolderRefusal(folder, entry)) return Refuse(*why);
        if (S_ISLNK(entry.st_mode)) {
            if (++links > kMostLinks) return Refuse("too many links");
            std::string target(4096, '\0');
            const ssize_t length = ::readlinkat(fds_.back(), name.c_str(), target.data(), target.size());
            if (length < 0) return Fail(errno, "the link " + name);
            // readlinkat adds no terminator; its length alone says where the target ends.
            target.resize(static_cast<std::size_t>(length));
            std::vector<std::string> names = Split(target);
            // With "c" still to visit, a link to "x/y" makes the queue x, y, c. A relative target
            // goes on from the folder holding the link.
            todo.insert(todo.begin(), names.begin(), names.end());
            if (target.starts_with('/') && !ToRoot()) return Fail(errno, "the root folder");
            continue;
        }
        if (todo.empty()) return Last(name, entry);
        if (!S_ISDIR(entry.st_mode)) return Refuse(Joined(names_) + "/" + name + " is not a folder");
        // O_NOFOLLOW makes the open fail if the name has become a link since it was examined.
        const int fd = ::openat(fds_.back(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return Fail(errno, name);
        fds_.push_back(fd);
        names_.push_back(name);
    }
    // Reached when no ordinary name comes last: "/", or a path ending in "." or "..".
    return Refuse("it names a folder");
}

// The entry the path ends in: its owner and mode, and for a file or folder
// the very one opened.
TrustedName Walk::Last(const std::string& name, const struct stat& entry) {
    const bool socket = kind_ == TrustedKind::Socket, folder = kind_ == TrustedKind::Folder;
    const std::string resolved = names_.empty() ? "/" + name : Joined(names_) + "/" + name;
    const std::string fix =
        "; chown root " + path_ + (kind_ == TrustedKind::OptionFile ? "; chmod 600 " : "; chmod go-w ") + path_;
    if (socket ? !S_ISSOCK(entry.st_mode) : folder ? !S_ISDIR(entry.st_mode) : !S_ISREG(entry.st_mode))
        return Refuse(socket ? "not a socket" : folder ? "not a folder" : "not a regular file");
    if (entry.st_uid != 0 && entry.st_uid != StartingUid())
        return Refuse("its owner is " + AccountName(entry.st_uid) + ", not " + TrustedOwners() +
                      (socket ? "; name the server's own socket, in a folder only root can write" : fix));
    // A socket is never opened here and its mode bits are not judged; its owner and the folders
    // above it decide.
    if (socket) return {TrustedName::Result::Trusted, "", resolved, -1};
    if ((entry.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Refuse(std::string((entry.st_mode & S_IWOTH) ? "every account" : "its group") + " may write it" + fix);
    // O_NONBLOCK keeps the open from waiting should a FIFO have taken the name since the type was
    // checked.
    const int fd = ::openat(fds_.back(), name.c_str(),
                            (folder ? O_DIRECTORY : 0) | O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail(errno, "cannot open it");
    struct stat opened {};
    // Device and inode together identify a file, so a match shows that the owner and mode judged
    // above belong to the file now open.
    if (::fstat(fd, &opened) != 0 || opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino) {
        ::close(fd);
        return Refuse("it changed while it was opened");
    }
    // The open has then served only to show that the file can be read and is the one examined.
    if (kind_ == TrustedKind::TlsFile) ::close(fd);
    return {TrustedName::Result::Trusted, "", resolved, kind_ == TrustedKind::TlsFile ? -1 : fd};
}

}  // namespace

// The folders are closed when walk goes out of scope; the descriptor returned is not among them
// and stays open.
TrustedName WalkTrusted(const std::string& path, TrustedKind kind, const std::string& what) {
    Walk walk(path, kind, what);
    return walk.Run();
}

}  // namespace qev::store

#endif
