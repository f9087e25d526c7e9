// Windows: a new file written beside the target takes its place through
// ReplaceFileW, which keeps the old file's ACL, attributes and creation time.
// Lines a server appended to the old file at the last moment are carried
// over. A file with other hard links, or in a folder the saver may not write
// to, is written in place instead, after its old bytes are copied to a backup
// in the user's own state folder (%LOCALAPPDATA%\qevban) with a journal that
// names the file (its id and creation time) and its old and new bytes; on a
// failure the backup is written back, and at the next save after a crash it
// is settled by what the file holds, as on Linux (save_journal.h), unless the
// journal is of an earlier file with the same id. The saver's lock is the
// opened file's (opened_file.cpp).
#include <windows.h>

#include <io.h>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "file_save.h"
#include "save_journal.h"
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
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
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

// Reads bytes of file from offset on into block; the count read, 0 at the
// end, nothing on an error.
std::optional<DWORD> ReadAt(HANDLE file, std::vector<char>& block, std::uint64_t offset, std::uint64_t most) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const auto want = static_cast<DWORD>(std::min<std::uint64_t>(block.size(), most));
    if (!ReadFile(file, block.data(), want, &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        return std::nullopt;
    }
    return got;
}

// The hash of the first bytes of file; nothing when it is shorter.
std::optional<std::uint64_t> HashOfFirst(HANDLE file, std::uint64_t bytes) {
    ContentHash hash;
    std::vector<char> block(1 << 20);
    for (std::uint64_t at = 0; at < bytes;) {
        const auto got = ReadAt(file, block, at, bytes - at);
        if (!got || *got == 0) return std::nullopt;
        hash.Feed(std::string_view(block.data(), *got));
        at += *got;
    }
    return hash.Value();
}

// Copies every byte of from to the end of to (from offset on); false when
// one could not be copied.
bool CopyFrom(HANDLE from, std::uint64_t offset, HANDLE to) {
    std::vector<char> block(1 << 20);
    HandleSink sink(to);
    for (;;) {
        const auto got = ReadAt(from, block, offset, block.size());
        if (!got) return false;
        if (*got == 0) return true;
        if (!sink.Write(std::string_view(block.data(), *got))) return false;
        offset += *got;
    }
}

std::uint64_t SizeOf(HANDLE file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

// The state folder of the saves in place: %LOCALAPPDATA%\qevban.
fs::path StateFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH + 1);
    const fs::path base = n > 0 && n <= MAX_PATH ? fs::path(folder) : fs::temp_directory_path();
    return base / L"qevban";
}

// The backup, its journal, and the file as a crash left it, of one save in
// place of one file. Their names start with the file's volume and index (a
// file that another took the place of since is not the one they were made
// for) and end in a stem of their own, so that a backup left alone is never
// written over by the next.
struct Backup {
    fs::path bytes, journal, found;
    save::Journal named;  // the file's identity and path, as the journal names it
};

// A file time (100 ns since 1601) in nanoseconds since 1970; nothing for 0,
// a time the file system does not keep.
std::optional<std::int64_t> Nanoseconds(std::uint64_t ticks) {
    constexpr std::uint64_t kTicksTo1970 = 116444736000000000;
    if (ticks == 0) return std::nullopt;
    return (static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(kTicksTo1970)) * 100;
}

std::optional<std::int64_t> Nanoseconds(const FILETIME& time) {
    return Nanoseconds((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

// The file's id, creation time and path as a journal names them, and the
// start of its backups' names (prefix).
std::optional<save::Journal> IdentityOf(const fs::path& target, HANDLE file, std::wstring& prefix) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
    save::Journal named;
    named.file.device = info.dwVolumeSerialNumber;
    named.file.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    named.file.birth = Nanoseconds(info.ftCreationTime);
    named.file.path = PathText(fs::absolute(target));
    wchar_t text[48];
    swprintf(text, 48, L"%08llx-%016llx-", static_cast<unsigned long long>(named.file.device),
             static_cast<unsigned long long>(named.file.inode));
    prefix = text;
    return named;
}

// When the file last changed (its data or what is known of it); 0 when the
// system does not say.
std::int64_t ChangeTimeOf(HANDLE file) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return 0;
    return Nanoseconds(static_cast<std::uint64_t>(basic.ChangeTime.QuadPart)).value_or(0);
}

Backup BackupNamed(const save::Journal& named, const std::wstring& stem) {
    const fs::path folder = StateFolder();
    return {folder / (stem + L".backup"), folder / (stem + L".journal"), folder / (stem + L".found"), named};
}

// A new backup of the file (file open on target).
std::optional<Backup> NewBackupOf(const fs::path& target, HANDLE file) {
    static std::random_device random;
    std::wstring prefix;
    const auto named = IdentityOf(target, file, prefix);
    if (!named) return std::nullopt;
    return BackupNamed(*named, prefix + std::to_wstring(random()));
}

// Writes the bytes of from over the file to (its size made theirs), flushed.
bool CopyOver(const fs::path& from, HANDLE to) {
    Handle in(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER zero{};
    return in.Ok() && SetFilePointerEx(to, zero, nullptr, FILE_BEGIN) && SetEndOfFile(to) && CopyFrom(in.h, 0, to) &&
           FlushFileBuffers(to);
}

// Writes text to a new file that takes path's place whole, flushed.
bool WriteWhole(const fs::path& path, const std::string& text) {
    fs::path temp = path;
    temp += L"-new";
    bool ok;
    {
        Handle out(OpenForWriting(temp, CREATE_ALWAYS));
        HandleSink sink(out.h);
        ok = out.Ok() && sink.Write(text) && FlushFileBuffers(out.h);
    }
    ok = ok && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

// The old bytes of file into a flushed backup, then the journal that names
// the file, its old bytes and the new ones (next).
std::optional<BanFileError> KeepBackup(HANDLE file, const std::string& shown, Backup& backup, save::BytesState next) {
    std::error_code ec;
    fs::create_directories(backup.bytes.parent_path(), ec);
    const auto oldHash = HashOfFirst(file, SizeOf(file));
    bool ok;
    {
        Handle copy(OpenForWriting(backup.bytes, CREATE_ALWAYS));
        if (!copy.Ok())
            return WriteError(shown, BecauseOf(Reason::NoBackupMadeInBecause, {SystemReason(GetLastError())},
                                               {PathText(backup.bytes.parent_path())}));
        ok = oldHash && CopyFrom(file, 0, copy.h) && FlushFileBuffers(copy.h);
        backup.named.old = {SizeOf(copy.h), oldHash.value_or(0)};
    }
    backup.named.next = next;
    if (!ok || !WriteWhole(backup.journal, save::JournalText(backup.named))) {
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

// Truncates file and appends the new bytes through a second handle that
// may only append: a line a server appends meanwhile lands between two of
// the writer's writes (each whole lines or records) instead of under one.
std::optional<BanFileError> WriteOver(HANDLE file, const std::string& shown, const ByteWriter& write) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
        return WriteError(shown, SystemReason(GetLastError()));
    Handle appending(
        ReOpenFile(file, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
    if (!appending.Ok()) return WriteError(shown, SystemReason(GetLastError()));
    return WriteInto(appending.h, shown, write);
}

std::optional<BanFileError> WriteInPlace(const fs::path& target, const std::string& shown, const ByteWriter& write,
                                         const SaveHooks& hooks) {
    Handle file(OpenForWriting(target, OPEN_EXISTING));
    std::optional<Backup> backup = file.Ok() ? NewBackupOf(target, file.h) : std::nullopt;
    if (!backup) return WriteError(shown, SystemReason(GetLastError()));
    if (auto error = KeepBackup(file.h, shown, *backup, save::Measure(write))) return error;
    if (hooks.beforeReplace)
        if (auto error = hooks.beforeReplace()) {
            DropBackup(*backup);
            return error;
        }
    auto error = WriteOver(file.h, shown, write);
    if (error && !CopyOver(backup->bytes, file.h)) {
        error->reason = BecauseOf(Reason::OldBytesKeptIn, {std::move(error->reason)}, {PathText(backup->bytes)});
        return error;
    }
    DropBackup(*backup);
    return error;
}

// After the replace: what a server appended to the old file (old) past the
// bytes the new file stands for (from) goes to the new file's end, until the
// old file stays as it is for one pause.
bool CarryLateLines(HANDLE old, std::uint64_t from, const fs::path& target) {
    Handle appending(INVALID_HANDLE_VALUE);
    for (int round = 0; round < 20; ++round) {
        const std::uint64_t size = SizeOf(old);
        if (size > from) {
            if (!appending.Ok())
                appending.h = CreateFileW(target.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
            if (!appending.Ok() || !CopyFrom(old, from, appending.h)) return false;
            from = size;
        } else if (round > 0) {
            break;
        }
        Sleep(2);
    }
    return !appending.Ok() || FlushFileBuffers(appending.h);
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

// A backup whose journal names this very file (file) and whose bytes are the
// ones the journal names; why not, otherwise.
std::optional<save::NotRestored> CheckBackup(HANDLE file, const Backup& backup, save::Journal& journal) {
    std::string text;
    FILETIME written{};
    {
        Handle in(
            CreateFileW(backup.journal.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        std::vector<char> block(64 << 10);
        const auto got = in.Ok() ? ReadAt(in.h, block, 0, block.size()) : std::nullopt;
        if (!got || !GetFileTime(in.h, nullptr, nullptr, &written))
            return save::LeftAlone("its journal cannot be read");
        text.assign(block.data(), *got);
    }
    const auto parsed = save::ParseJournal(text);
    if (!parsed) return save::LeftAlone("its journal cannot be read");
    journal = *parsed;
    const save::JournalFile which =
        save::WhichFile(journal, backup.named.file, ChangeTimeOf(file), Nanoseconds(written).value_or(0));
    if (which == save::JournalFile::Another)
        return save::LeftAlone("its journal names another file (" + journal.file.path + ")");
    if (which != save::JournalFile::Its) return save::NotRestored{which, {}};
    Handle bytes(CreateFileW(backup.bytes.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!bytes.Ok() || SizeOf(bytes.h) != journal.old.size ||
        HashOfFirst(bytes.h, journal.old.size) != journal.old.hash)
        return save::LeftAlone("its bytes are not the ones its journal names");
    return std::nullopt;
}

// Renames the journal and the backup of an earlier file so that no later
// run meets them, the backup first. The backup's new path, or nothing.
std::optional<std::string> SetAside(const Backup& backup) {
    fs::path aside;
    for (const fs::path& name : {backup.bytes, backup.journal}) {
        fs::path to = name;
        to += save::kSetAside;
        if (!MoveFileExW(name.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) && GetLastError() != ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        if (aside.empty()) aside = to;
    }
    return PathText(aside);
}

// Neither the old bytes nor the new: the file as found goes aside, the old
// bytes back in.
bool PutOldBytesBack(HANDLE file, const Backup& backup) {
    {
        Handle aside(OpenForWriting(backup.found, CREATE_NEW));
        if (!aside.Ok() || !CopyFrom(file, 0, aside.h) || !FlushFileBuffers(aside.h)) return false;
    }
    return CopyOver(backup.bytes, file);
}

}  // namespace

void RemoveTemporaryFileNow() noexcept {}

namespace {

// Settles one interrupted save of the file by what it holds.
std::optional<BanFileError> SettleBackup(HANDLE file, const Backup& backup, const std::string& shown,
                                         const std::function<void(const std::string&)>& notice) {
    const std::string backupText = PathText(backup.bytes);
    save::Journal journal;
    if (auto no = CheckBackup(file, backup, journal)) {
        const auto aside = no->SetAside() ? SetAside(backup) : std::nullopt;
        if (notice) notice(shown + ": " + save::NotRestoredText(*no, backupText, aside));
        return std::nullopt;
    }
    const save::SaveReached reached =
        save::WhatTheFileHolds(journal, [&](std::uint64_t bytes) { return HashOfFirst(file, bytes); });
    if (reached == save::SaveReached::Neither && !PutOldBytesBack(file, backup))
        return WriteError(shown,
                          BecauseOf(Reason::CutShortCannotWriteBack, {SystemReason(GetLastError())}, {backupText}));
    DropBackup(backup);
    if (notice)
        notice(shown + ": an earlier save was cut short; " +
               save::SettledText(reached, backupText, PathText(backup.found)));
    return std::nullopt;
}

}  // namespace

std::optional<BanFileError> RestoreInterruptedSave(const FileInFolder& where, const std::string& shown,
                                                   const std::function<void(const std::string&)>& notice) {
    const fs::path target = PathFromUtf8(where.PathText());
    Handle file(OpenForWriting(target, OPEN_EXISTING));
    std::wstring prefix;
    const auto named = file.Ok() ? IdentityOf(target, file.h, prefix) : std::nullopt;
    std::error_code ec;
    if (!named || !fs::is_directory(StateFolder(), ec)) return std::nullopt;
    std::vector<std::wstring> stems;
    for (const auto& entry : fs::directory_iterator(StateFolder(), ec)) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.rfind(prefix, 0) == 0 && entry.path().extension() == L".journal")
            stems.push_back(entry.path().stem().wstring());
    }
    for (const std::wstring& stem : stems)
        if (auto error = SettleBackup(file.h, BackupNamed(*named, stem), shown, notice)) return error;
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
    // Held open to read what a server appends to it at the last moment.
    Handle old(exists && hooks.keptUpTo
                   ? CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr)
                   : INVALID_HANDLE_VALUE);
    if (hooks.beforeReplace)
        if (auto error = hooks.beforeReplace()) return fail(*error);
    const DWORD attributes = exists ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
    const BOOL replaced =
        exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
               : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!replaced) return fail(WriteError(shown, SystemReason(GetLastError())));
    // ReplaceFileW keeps them; said again for the systems whose replace does not.
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(target.c_str(), attributes);
    if (old.Ok() && !CarryLateLines(old.h, hooks.keptUpTo(), target))
        return WriteError(shown, BecauseOf(Reason::LateLinesNotCarried, {SystemReason(GetLastError())}));
    return std::nullopt;
}

}  // namespace qev
