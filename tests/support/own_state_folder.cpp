// Every test program gets a state folder of its own, made inside the one
// the test run names (XDG_STATE_HOME), so that no test meets the backups and
// journals another one left behind; the programs it starts share it. It is
// removed when the program ends normally.
#ifndef _WIN32

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class OwnStateFolder {
public:
    OwnStateFolder() {
        const char* base = std::getenv("XDG_STATE_HOME");
        if (base == nullptr || base[0] != '/') return;
        std::error_code ec;
        std::filesystem::create_directories(base, ec);
        std::string folder = std::string(base) + "/program-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) return;
        path_ = folder;
        ::setenv("XDG_STATE_HOME", path_.c_str(), 1);
    }
    ~OwnStateFolder() {
        // A forked child that exits normally must not take its parent's folder.
        if (path_.empty() || ::getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    OwnStateFolder(const OwnStateFolder&) = delete;
    OwnStateFolder& operator=(const OwnStateFolder&) = delete;

private:
    std::string path_;
    pid_t owner_ = ::getpid();
};

const OwnStateFolder kOwnStateFolder;

}  // namespace

#endif
