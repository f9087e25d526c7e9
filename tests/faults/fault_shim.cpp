// Loaded with LD_PRELOAD into a process under test, it makes the N-th call of
// one file function fail, as a full disk or a failing device would:
//   QEV_FAIL_CALL=write:3    the third write() to a file fails with ENOSPC
// Functions: write, fwrite, fflush, fsync, fdatasync, rename (and renameat).
// Only writes and flushes of regular files count, so the process can still
// report what happened and its toolkit can still wake itself up.
//
// It can also act, as another program would, at the N-th call (and the ones
// after it, QEV_ACT_TIMES in all, default 1) of write, fsync, rename or openat:
//   QEV_ACT_CALL=fsync:1 QEV_ACT=swap QEV_ACT_ARG=VICTIM
//       puts a link to VICTIM in place of the file being synced
//   QEV_ACT=append QEV_ACT_ARG=FILE QEV_ACT_TEXT=TEXT   appends TEXT to FILE
//   QEV_ACT=swapname QEV_ACT_ARG=VICTIM QEV_ACT_TEXT=PATH
//       puts a link to VICTIM in place of PATH (the file being saved), as
//       the account that owns its folder would just before the rename
//   QEV_ACT=overwrite QEV_ACT_ARG=FILE QEV_ACT_TEXT=TEXT   writes TEXT over
//       the first bytes of FILE, its size kept (a same-size rewrite)
//   QEV_ACT=signal          sends the process SIGTERM
//   QEV_ACT=kill            kills the process (SIGKILL), as a crash would
//   QEV_ACT=trace           (any QEV_ACT_CALL) prints each fsync, rename and
//       creating openat to standard error, in order: "fsync file",
//       "fsync folder", "rename", "create excl" or "create"
//   QEV_ACT=mode            prints "mode NNN" of the file to standard error
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct FailPlan {
    char name[32] = {};
    long call = 0;  // 0: fail nothing
};

const FailPlan& Plan() {
    static const FailPlan plan = [] {
        FailPlan p;
        const char* failSetting = std::getenv("QEV_FAIL_CALL");
        const char* colon = failSetting ? std::strchr(failSetting, ':') : nullptr;
        if (colon && static_cast<std::size_t>(colon - failSetting) < sizeof p.name) {
            std::memcpy(p.name, failSetting, static_cast<std::size_t>(colon - failSetting));
            p.call = std::strtol(colon + 1, nullptr, 10);
        }
        return p;
    }();
    return plan;
}

std::atomic<long> calls{0};

// Counts a call of name; true when this is the one to fail.
bool FailNow(const char* name, int error) {
    const FailPlan& plan = Plan();
    if (plan.call <= 0 || std::strcmp(plan.name, name) != 0) return false;
    if (calls.fetch_add(1) + 1 != plan.call) return false;
    errno = error;
    return true;
}

template <typename F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct ActPlan {
    char call[32] = {};
    long first = 0;  // 0: no action
    long times = 1;
};

const ActPlan& Acts() {
    static const ActPlan plan = [] {
        ActPlan p;
        const char* setting = std::getenv("QEV_ACT_CALL");
        const char* colon = setting ? std::strchr(setting, ':') : nullptr;
        if (colon && static_cast<std::size_t>(colon - setting) < sizeof p.call) {
            std::memcpy(p.call, setting, static_cast<std::size_t>(colon - setting));
            p.first = std::strtol(colon + 1, nullptr, 10);
        }
        if (const char* times = std::getenv("QEV_ACT_TIMES")) p.times = std::strtol(times, nullptr, 10);
        return p;
    }();
    return plan;
}

std::atomic<long> actCalls{0};

void WriteAll(int fd, const char* text, std::size_t size) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    while (size > 0) {
        const ssize_t n = real(fd, text, size);
        if (n <= 0) return;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Acts on the file behind fd (or -1) when this call of name is one to act on.
bool Tracing() {
    static const bool tracing = [] {
        const char* act = std::getenv("QEV_ACT");
        return act != nullptr && std::strcmp(act, "trace") == 0;
    }();
    return tracing;
}

void Trace(const char* line) {
    if (!Tracing()) return;
    const int saved = errno;
    WriteAll(STDERR_FILENO, line, std::strlen(line));
    WriteAll(STDERR_FILENO, "\n", 1);
    errno = saved;
}

void MaybeAct(const char* name, int fd) {
    if (Tracing()) {
        struct stat st;
        if (std::strcmp(name, "fsync") == 0)
            Trace(fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? "fsync folder" : "fsync file");
        else if (std::strcmp(name, "rename") == 0)
            Trace("rename");
        return;
    }
    const ActPlan& plan = Acts();
    if (plan.first <= 0 || std::strcmp(plan.call, name) != 0) return;
    const long call = actCalls.fetch_add(1) + 1;
    if (call < plan.first || call >= plan.first + plan.times) return;
    const char* act = std::getenv("QEV_ACT");
    const char* arg = std::getenv("QEV_ACT_ARG");
    if (act == nullptr) return;
    const int saved = errno;
    if (std::strcmp(act, "swap") == 0 && arg != nullptr && fd >= 0) {
        char link[64], path[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, path, sizeof path - 1);
        if (n > 0) {
            path[n] = '\0';
            unlink(path);
            symlink(arg, path);
        }
    } else if (std::strcmp(act, "append") == 0 && arg != nullptr) {
        const char* text = std::getenv("QEV_ACT_TEXT");
        const int out = open(arg, O_WRONLY | O_APPEND | O_CLOEXEC);
        if (out >= 0 && text != nullptr) WriteAll(out, text, std::strlen(text));
        if (out >= 0) close(out);
    } else if (std::strcmp(act, "overwrite") == 0 && arg != nullptr) {
        const char* text = std::getenv("QEV_ACT_TEXT");
        const int out = open(arg, O_WRONLY | O_CLOEXEC);
        if (out >= 0 && text != nullptr) pwrite(out, text, std::strlen(text), 0);
        if (out >= 0) close(out);
    } else if (std::strcmp(act, "swapname") == 0 && arg != nullptr) {
        if (const char* path = std::getenv("QEV_ACT_TEXT")) {
            unlink(path);
            symlink(arg, path);
        }
    } else if (std::strcmp(act, "signal") == 0) {
        kill(getpid(), SIGTERM);
    } else if (std::strcmp(act, "kill") == 0) {
        kill(getpid(), SIGKILL);
    } else if (std::strcmp(act, "mode") == 0 && fd >= 0) {
        struct stat st;
        char line[64];
        if (fstat(fd, &st) == 0) {
            const int length = std::snprintf(line, sizeof line, "mode %o\n", static_cast<unsigned>(st.st_mode & 07777));
            WriteAll(STDERR_FILENO, line, static_cast<std::size_t>(length));
        }
    }
    errno = saved;
}

// Only calls on regular files count: the terminal, pipes and the event
// descriptors of a GUI toolkit are written to all the time.
bool IsRegularFile(int fd) {
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool IsRegularFile(FILE* stream) {
    return stream != nullptr && IsRegularFile(fileno(stream));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    if (IsRegularFile(fd)) {
        MaybeAct("write", fd);
        if (FailNow("write", ENOSPC)) return -1;
    }
    return real(fd, data, size);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    static const auto real = Real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    if (IsRegularFile(stream) && FailNow("fwrite", ENOSPC)) return 0;
    return real(data, size, count, stream);
}

int fflush(FILE* stream) {
    static const auto real = Real<int (*)(FILE*)>("fflush");
    if (IsRegularFile(stream) && FailNow("fflush", ENOSPC)) return EOF;
    return real(stream);
}

int fsync(int fd) {
    static const auto real = Real<int (*)(int)>("fsync");
    MaybeAct("fsync", fd);
    if (FailNow("fsync", EIO)) return -1;
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = Real<int (*)(int)>("fdatasync");
    if (FailNow("fdatasync", EIO)) return -1;
    return real(fd);
}

int rename(const char* from, const char* to) {
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    MaybeAct("rename", -1);
    if (FailNow("rename", EIO)) return -1;
    return real(from, to);
}

int openat(int folder, const char* path, int flags, ...) {
    static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, unsigned));
        va_end(args);
        Trace((flags & O_EXCL) != 0 ? "create excl" : "create");
    }
    MaybeAct("openat", -1);
    return real(folder, path, flags, mode);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    MaybeAct("rename", -1);
    if (FailNow("rename", EIO)) return -1;
    return real(fromFolder, from, toFolder, to);
}

}  // extern "C"
