// Windows: a new file written beside the target takes its place through
// ReplaceFileW, which keeps the old file's ACL, attributes and creation time.
// A file with other hard links, or in a folder the saver may not write to, is
// written in place instead, after its old bytes are copied to a backup in the
// user's own state folder (%LOCALAPPDATA%\qevban) with a journal naming the
// file; on a failure, and at the next save after a crash, the backup is
// written back. The saver's lock is the opened file's (opened_file.cpp).
#include <windows.h>

#include <io.h>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "file_save.h"
#include "save_support.h"

namespace qev {
namespace {

namespace fs = std::filesystem;
using save::WriteError;

class HandleSink : public ByteSink {
public:
    explicit HandleSink(HANDLE file) : file_(file) {}
    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            if (!WriteFile(file_, bytes.data(), chunk, &written, nullptr)) {
                failure = GetLastError();
                error = EIO;
                return false;
            }
            bytes.remove_prefix(written);
        }
        return true;
    }
    int error = 0;
    DWORD failure = 0;

private:
    HANDLE file_;
};

// A handle closed when it goes.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Ok() const { return h != INVALID_HANDLE_VALUE; }
};

ErrorReason SystemReason(DWORD error) {
    switch (error) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_UNABLE_TO_REMOVE_REPLACED: return Because(Reason::OpenElsewhereNoReplace);
        case ERROR_ACCESS_DENIED: return SystemError(EACCES);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return SystemError(ENOSPC);
        default: return Because(Reason::SystemSaid, {std::system_category().message(static_cast<int>(error))});
    }
}

HANDLE OpenForWriting(const fs::path& path, DWORD disposition) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs write into file and flushes it to the disk.
std::optional<BanFileError> WriteInto(HANDLE file, const std::string& shown, const ByteWriter& write) {
    HandleSink sink(file);
    if (auto error = save::WriteAll(write, sink, shown)) {
        if (sink.failure != 0) error->reason = SystemReason(sink.failure);
        return error;
    }
    if (!FlushFileBuffers(file)) return WriteError(shown, SystemReason(GetLastError()));
    return std::nullopt;
}

// The state folder of the saves in place: %LOCALAPPDATA%\qevban.
fs::path StateFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH + 1);
    const fs::path base = n > 0 && n <= MAX_PATH ? fs::path(folder) : fs::temp_directory_path();
    return base / L"qevban";
}

// The backup and the journal of a save in place of target, named by a hash
// of its full path.
struct Backup {
    fs::path bytes, journal;
};

Backup BackupOf(const fs::path& target) {
    std::uint64_t hash = 1469598103934665603ull;
    for (wchar_t c : fs::absolute(target).wstring()) hash = (hash ^ static_cast<std::uint64_t>(towlower(c))) * 1099511628211ull;
    wchar_t name[32];
    swprintf(name, 32, L"%016llx", static_cast<unsigned long long>(hash));
    const fs::path folder = StateFolder();
    return {folder / (std::wstring(name) + L".backup"), folder / (std::wstring(name) + L".journal")};
}

// Writes the bytes of from over the file to (its size made theirs), flushed.
bool CopyOver(const fs::path& from, HANDLE to) {
    std::FILE* in = _wfopen(from.c_str(), L"rb");
    if (!in) return false;
    bool ok = SetFilePointer(to, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    std::vector<char> block(1 << 20);
    HandleSink sink(to);
    for (std::size_t got; ok && (got = std::fread(block.data(), 1, block.size(), in)) > 0;)
        ok = sink.Write(std::string_view(block.data(), got));
    std::fclose(in);
    return ok && SetEndOfFile(to) && FlushFileBuffers(to);
}

// The old bytes of target into a flushed backup, then the journal naming it.
std::optional<BanFileError> KeepBackup(const fs::path& target, const std::string& shown, const Backup& backup) {
    std::error_code ec;
    fs::create_directories(backup.bytes.parent_path(), ec);
    Handle copy(OpenForWriting(backup.bytes, CREATE_ALWAYS));
    std::FILE* in = copy.Ok() ? _wfopen(target.c_str(), L"rb") : nullptr;
    if (!in)
        return WriteError(shown, BecauseOf(Reason::NoBackupMadeInBecause, {SystemReason(GetLastError())},
                                           {PathText(backup.bytes.parent_path())}));
    std::vector<char> block(1 << 20);
    HandleSink sink(copy.h);
    bool ok = true;
    for (std::size_t got; ok && (got = std::fread(block.data(), 1, block.size(), in)) > 0;)
        ok = sink.Write(std::string_view(block.data(), got));
    std::fclose(in);
    Handle journal(ok && FlushFileBuffers(copy.h) ? OpenForWriting(backup.journal, CREATE_ALWAYS) : INVALID_HANDLE_VALUE);
    HandleSink note(journal.h);
    if (!journal.Ok() || !note.Write(PathText(fs::absolute(target)) + "\r\n") || !FlushFileBuffers(journal.h)) {
        fs::remove(backup.bytes, ec);
        return WriteError(shown, Because(Reason::NoBackupMadeIn, {PathText(backup.bytes.parent_path())}));
    }
    return std::nullopt;
}

void DropBackup(const Backup& backup) {
    std::error_code ec;
    fs::remove(backup.journal, ec);  // first: without it the backup means nothing
    fs::remove(backup.bytes, ec);
}

std::optional<BanFileError> WriteInPlace(const fs::path& target, const std::string& shown, const ByteWriter& write,
                                         const SaveHooks& hooks) {
    const Backup backup = BackupOf(target);
    if (auto error = KeepBackup(target, shown, backup)) return error;
    if (hooks.beforeReplace)
        if (auto error = hooks.beforeReplace()) {
            DropBackup(backup);
            return error;
        }
    Handle file(OpenForWriting(target, OPEN_EXISTING));
    if (!file.Ok()) {
        const DWORD why = GetLastError();
        DropBackup(backup);
        return WriteError(shown, SystemReason(why));
    }
    auto error = SetEndOfFile(file.h) ? WriteInto(file.h, shown, write) : WriteError(shown, SystemReason(GetLastError()));
    if (!error && !SetEndOfFile(file.h)) error = WriteError(shown, SystemReason(GetLastError()));
    if (error && !CopyOver(backup.bytes, file.h)) {
        error->reason = BecauseOf(Reason::OldBytesKeptIn, {std::move(error->reason)}, {PathText(backup.bytes)});
        return error;
    }
    DropBackup(backup);
    return error;
}

std::string TemporaryName() {
    static std::random_device random;
    return ".qevban-tmp-" + std::to_string(random() % 1000000000u);
}

// Why the file is written in place rather than replaced, or nothing.
std::optional<ErrorReason> InPlaceReason(const fs::path& target) {
    Handle file(CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (file.Ok() && GetFileInformationByHandle(file.h, &info) && info.nNumberOfLinks > 1)
        return Because(Reason::OtherHardLinks);
    return std::nullopt;
}

}  // namespace

void RemoveTemporaryFileNow() noexcept {}

std::optional<BanFileError> RestoreInterruptedSave(const FileInFolder& where, const std::string& shown,
                                                   const std::function<void(const std::string&)>& notice) {
    const fs::path target = PathFromUtf8(where.PathText());
    const Backup backup = BackupOf(target);
    std::error_code ec;
    if (!fs::exists(backup.journal, ec)) return std::nullopt;
    Handle file(OpenForWriting(target, OPEN_EXISTING));
    if (!file.Ok() || !CopyOver(backup.bytes, file.h))
        return WriteError(shown, BecauseOf(Reason::CutShortCannotWriteBack, {SystemReason(GetLastError())},
                                           {PathText(backup.bytes)}));
    DropBackup(backup);
    if (notice)
        notice(shown + ": an earlier save was cut short; its old bytes were restored from the backup " +
               PathText(backup.bytes));
    return std::nullopt;
}

std::optional<BanFileError> SaveFile(const FileInFolder& where, const std::string& shown, const ByteWriter& write,
                                     const SaveHooks& hooks) {
    const fs::path target = PathFromUtf8(where.PathText());
    std::error_code ec;
    if (fs::is_directory(target, ec)) return WriteError(shown, Reason::IsFolder);
    if (auto error = RestoreInterruptedSave(where, shown, hooks.notice)) return error;
    const bool exists = fs::exists(target, ec);
    if (exists && InPlaceReason(target)) return WriteInPlace(target, shown, write, hooks);
    fs::path temp;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temp = target.parent_path() / fs::path(TemporaryName());
        created = OpenForWriting(temp, CREATE_NEW);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (created == INVALID_HANDLE_VALUE) {
        // A folder the saver may not write to, around a file it may.
        if (exists && GetLastError() == ERROR_ACCESS_DENIED) return WriteInPlace(target, shown, write, hooks);
        return WriteError(shown, SystemReason(GetLastError()));
    }
    auto fail = [&](BanFileError error) {
        fs::remove(temp, ec);
        return error;
    };
    {
        Handle file(created);
        if (auto error = WriteInto(file.h, shown, write)) return fail(*error);
    }
    if (hooks.beforeReplace)
        if (auto error = hooks.beforeReplace()) return fail(*error);
    const DWORD attributes = exists ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
    const BOOL replaced = exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                                nullptr, nullptr)
                                 : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!replaced) return fail(WriteError(shown, SystemReason(GetLastError())));
    // ReplaceFileW keeps them; said again for the systems whose replace does not.
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(target.c_str(), attributes);
    return std::nullopt;
}

}  // namespace qev
