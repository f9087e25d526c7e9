// Loaded with LD_PRELOAD into a process under test, it makes the N-th call of
// one file function fail, as a full disk or a failing device would:
//   QEV_FAIL_CALL=write:3    the third write() to a file fails with ENOSPC
// Functions: write, fwrite, fflush, fsync, fdatasync, rename. Only writes
// and flushes of regular files count, so the process can still report what
// happened and its toolkit can still wake itself up.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
    if (IsRegularFile(fd) && FailNow("write", ENOSPC)) return -1;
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
    if (FailNow("rename", EIO)) return -1;
    return real(from, to);
}

}  // extern "C"
