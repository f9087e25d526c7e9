/*
 * Puts GuardedOpen in the place of the unix VFS's "open" entry, keeping the entry found there in
 * systemOpen for the guard to call.
 */
#include "sqlite_open_guard.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qev::store {
namespace {

using OpenCall = int (*)(const char*, int, int);

OpenCall systemOpen = nullptr;

int GuardedOpen(const char* name, int flags, int mode) {
    const int fd = systemOpen(name, flags | O_NONBLOCK, mode);
    if (fd < 0) return fd;
    struct stat st;
    const bool usable = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ||
                                                  (S_ISCHR(st.st_mode) && std::strcmp(name, "/dev/urandom") == 0));
    if (!usable) {
        ::close(fd);
        // Set after close, which may change errno.
        errno = ENXIO;
        return -1;
    }
    if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool Install() {
    sqlite3_vfs* vfs = sqlite3_vfs_find(kGuardedVfs);
    if (vfs == nullptr || vfs->iVersion < 3 || vfs->xGetSystemCall == nullptr) return false;
    systemOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
    return systemOpen != nullptr &&
           vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&GuardedOpen)) == SQLITE_OK;
}

}  // namespace

bool GuardSqliteOpens() {
    // Install must run once only: a second run would read GuardedOpen back as systemOpen, and the
    // guard would then call itself without end. A function's static is initialised once, even with
    // several threads calling.
    static const bool installed = Install();
    return installed;
}

}  // namespace qev::store
