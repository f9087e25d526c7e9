// Windows has neither owners to keep nor links to follow here: a new file
// beside the target replaces it.
#include <io.h>
#include <cerrno>
#include <cstdio>
#include <random>

#include "file_save.h"
#include "save_support.h"

namespace qev {
namespace {

namespace fs = std::filesystem;
using save::WriteError;

class StdioSink : public ByteSink {
public:
    explicit StdioSink(std::FILE* file) : file_(file) {}
    bool Write(std::string_view bytes) override {
        if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) return true;
        error = errno;
        return false;
    }
    int error = 0;

private:
    std::FILE* file_;
};

std::string TemporaryName() {
    static std::random_device random;
    return ".qevban-tmp-" + std::to_string(random() % 1000000000u);
}

}  // namespace

void RemoveTemporaryFileNow() noexcept {}

std::optional<BanFileError> RestoreInterruptedSave(const FileInFolder&, const std::string&,
                                                   const std::function<void(const std::string&)>&) {
    return std::nullopt;
}

std::optional<BanFileError> SaveFile(const FileInFolder& where, const std::string& shown, const ByteWriter& write,
                                     const SaveHooks& hooks) {
    const fs::path target = PathFromUtf8(where.PathText());
    std::error_code ec;
    if (fs::is_directory(target, ec)) return WriteError(shown, "is a folder, not a file");
    fs::path temp;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 16 && file == nullptr; ++attempt) {
        temp = target.parent_path() / fs::path(TemporaryName());
        errno = 0;
        file = _wfopen(temp.c_str(), L"wbx");
        if (file == nullptr && errno != EEXIST) break;
    }
    if (file == nullptr) return WriteError(shown, ErrnoText(errno != 0 ? errno : EIO));
    auto fail = [&](BanFileError error) {
        if (file != nullptr) std::fclose(file);
        fs::remove(temp, ec);
        return error;
    };
    StdioSink sink(file);
    if (auto error = save::WriteAll(write, sink, shown)) return fail(*error);
    if (std::fflush(file) != 0 || _commit(_fileno(file)) != 0) return fail(WriteError(shown, ErrnoText(errno)));
    const int closed = std::fclose(file);
    file = nullptr;
    if (closed != 0) return fail(WriteError(shown, ErrnoText(errno)));
    if (hooks.beforeReplace)
        if (auto error = hooks.beforeReplace()) return fail(*error);
    fs::rename(temp, target, ec);
    if (ec) return fail(WriteError(shown, ec.message()));
    return std::nullopt;
}

}  // namespace qev
