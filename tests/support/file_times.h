// A file's creation and last write times on Windows, read and put back.
// Windows keeps a file's creation time across writes, and the journal of a
// save in place names it; Wine gives the last write time for it. A test that
// writes a file over as a crash left it puts the times back as they were
// when the journal was written, as Windows would have kept the creation time.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <filesystem>

namespace qev::test {

struct FileTimes {
    FILETIME created{};
    FILETIME written{};
};

// Reads (or, with set, writes) the file's times; false when it cannot.
inline bool FileTimesOf(const std::filesystem::path& path, FileTimes& times, bool set) {
    HANDLE file =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL ok = set ? SetFileTime(file, &times.created, nullptr, &times.written)
                        : GetFileTime(file, &times.created, nullptr, &times.written);
    CloseHandle(file);
    return ok != 0;
}

}  // namespace qev::test

#endif
