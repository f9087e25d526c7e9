#include "sqlite_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "ban_file_error.h"
#include "descriptor.h"
#include "error_reason_text.h"
#include "opened_file.h"
#include "store_error.h"

namespace qev::store {
namespace {

// The names SQLite gives a store's journals: the rollback journal, the
// write-ahead log and its index.
constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
    throw StoreError(StoreError::Code::Unreachable, path + ": " + why);
}

// A name of the store must be a regular file: SQLite would wait on a FIFO
// for ever, and read a device as a database.
void CheckRegular(const std::string& path, const struct stat& st) {
    if (S_ISREG(st.st_mode)) return;
    if (S_ISLNK(st.st_mode)) Refuse(path, "not a regular file (a symbolic link)");
    Refuse(path, ReasonText(NotRegularFileReason(st.st_mode, Reason::NotRegular), Language::English));
}

// In a sticky folder others may write, a journal name may belong to an
// account other than the store's: SQLite would take its bytes as the
// store's own.
void CheckJournalOwner(const HeldFolder& folder, const struct stat& folderStat, const struct stat& journal,
                       const ActingIdentity& acting, const std::string& path) {
    if (::geteuid() != 0 || StartingIdentity().switched || (folderStat.st_mode & S_ISVTX) == 0) return;
    const FolderWriters writers = WritersOfFolder(folder.fd, folderStat, &journal, folder.text);
    for (const uid_t account : writers.accounts)
        if (!acting.switched || account != acting.uid)
            Refuse(path,
                   ReasonText(Because(Reason::AnotherAccountMayChange, {std::to_string(account)}), Language::English) +
                       "; a store's journal is its owner's alone: remove it (rm " + path + ")");
}

}  // namespace

std::string OpenFailure(int error, const ActingIdentity& acting) {
    std::string text = SystemErrorText(error, Language::English);
    if ((error != EACCES && error != EPERM) || !acting.switched) return text;
    if (StartingIdentity().switched) return text + " for '" + ActingName(acting) + "' (--as)";
    return text + " for '" + ActingName(acting) +
           "', whom qevban acts as there; keep a store of root's in a folder only root may write";
}

SqliteFile FindSqliteFile(const std::string& path, bool readOnly) {
    FileInFolder where;
    if (auto error = WalkToFile(std::filesystem::path(path), BanFileError::Kind::CannotOpen, where))
        throw StoreError(StoreError::Code::Unreachable, error->Message());
    const HeldFolder& folder = *where.folder;
    SqliteFile file{JoinedPath(folder.text, where.name), folder.acting};
    // "file:" would make a URI of a name in the current folder.
    if (file.name.front() != '/') file.name = "./" + file.name;
    struct stat folderStat, named;
    if (::fstat(folder.fd, &folderStat) != 0) Refuse(path, SystemErrorText(errno, Language::English));
    if (!folder.StatAt(where.name, named, AT_SYMLINK_NOFOLLOW)) {
        if (errno != ENOENT) Refuse(path, OpenFailure(errno, file.acting));
        if (readOnly) throw StoreError(StoreError::Code::Unreachable, "no store at " + path);
    } else {
        CheckRegular(path, named);
    }
    for (const char* suffix : kJournalSuffixes) {
        const std::string journalPath = JoinedPath(folder.text, where.name + suffix);
        struct stat journal;
        if (!folder.StatAt(where.name + suffix, journal, AT_SYMLINK_NOFOLLOW)) {
            if (errno != ENOENT) Refuse(journalPath, OpenFailure(errno, file.acting));
            continue;
        }
        CheckRegular(journalPath, journal);
        CheckJournalOwner(folder, folderStat, journal, file.acting, journalPath);
    }
    return file;
}

}  // namespace qev::store
