// A stand-in for code someone wants root to run: a shared library that, as
// soon as it is loaded, creates the file QEV_PLUGIN_MARKER names. The
// client library would load it as an authentication plugin from an option
// file's plugin-dir, by its default-auth or a server's switch to it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void Mark() {
    if (const char* path = std::getenv("QEV_PLUGIN_MARKER")) {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
}

}  // namespace
