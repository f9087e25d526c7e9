// Plain file access for the readers and writers: chunked binary reading with
// clear errors, what a read saw of the file, and byte sinks for the writers.
// Saving a file is file_save.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ban_file_error.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace qev {

// Where a writer's bytes go. Write returns false when the bytes could not be
// taken; the writer then stops and reports a write error.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Write(std::string_view bytes) = 0;
};

class StringSink : public ByteSink {
public:
    bool Write(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    std::string text;
};

// Collects small writes and hands them on in large blocks.
class BufferedSink : public ByteSink {
public:
    explicit BufferedSink(ByteSink& target) : target_(target) { buffer_.reserve(kBlock); }
    bool Write(std::string_view bytes) override;
    bool Flush();

private:
    static constexpr std::size_t kBlock = 1 << 16;
    ByteSink& target_;
    std::string buffer_;
    bool failed_ = false;
};

// The path as text for messages (UTF-8).
std::string PathText(const std::filesystem::path& path);
// The path that UTF-8 text names, on every system (on Windows a plain
// std::string would be read in the system's code page).
std::filesystem::path PathFromUtf8(std::string_view utf8);

// Enough of a file to tell whether another program has changed or replaced
// it since we looked: the same device and inode, size and modification time.
// (On Windows the volume's serial number and the file index.)
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool regular = true;  // a plain file, not a FIFO or a device

    bool operator==(const FileIdentity&) const = default;
    bool SameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

// The identity of the file that path names (links followed); nothing when
// there is no such file.
std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path);

#ifndef _WIN32
// The identity that a stat of the file gives.
FileIdentity IdentityOfStat(const struct stat& st);
#endif

// A hash of bytes fed in order, in pieces of any size; equal bytes give equal
// hashes however they are cut. Four independent lanes, each taking every
// fourth 8-byte word, so that a large file hashes at the speed of memory.
class ContentHash {
public:
    void Feed(std::string_view bytes);
    std::uint64_t Value() const;

private:
    static constexpr std::size_t kStripe = 32;  // one word for each lane
    void FeedStripe(const char* stripe);

    std::uint64_t lanes_[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                               0x27D4EB2F165667C5ull};
    char pending_[kStripe] = {};
    std::size_t pendingBytes_ = 0;
    std::uint64_t total_ = 0;
};

// Takes the bytes a writer gives only to count and hash them.
class HashingSink : public ByteSink {
public:
    bool Write(std::string_view bytes) override {
        hash.Feed(bytes);
        size += bytes.size();
        return true;
    }
    ContentHash hash;
    std::uint64_t size = 0;
};

class OpenedFile;

// What one read saw: the file as it was opened, and the bytes taken.
struct ReadInfo {
    FileIdentity identity;
    std::uint64_t bytes = 0;
    std::uint64_t hash = 0;  // of the bytes taken; only when asked for
    ContentHash hashState;   // the hash so far, for a read that goes on
    // The file read, still open: later checks look at this very file.
    std::shared_ptr<const OpenedFile> file;
};

// The hash of the first `bytes` bytes of path, as ReadFileBlocks computes
// it; nothing when the file is shorter or cannot be read.
std::optional<std::uint64_t> HashFilePrefix(const std::filesystem::path& path, std::uint64_t bytes);

// How a file differs from what a read (with its hash) saw.
enum class FileChange {
    None,      // the same bytes
    Appended,  // the same file, grown, and its first bytes are the ones read
    Other,     // replaced, shrunk, rewritten or gone
};
// Looks at the file the read kept open (and at the name in its folder) when
// there is one, else at path.
FileChange ChangeSinceRead(const std::filesystem::path& path, const ReadInfo& read);

// Reads the whole file in blocks, in order; onBlock sees every byte once. A
// FIFO is read to its end; a character or block device is refused, since it
// may never end. The file is opened as opened_file.h says (links walked
// under the folders' owners) and kept open in info->file. Errors name the
// path: a missing file, no permission, a folder, a device, a read error, a
// file past the read limit. With info, says what the read saw (the hash only
// when wantHash).
std::optional<BanFileError> ReadFileBlocks(const std::filesystem::path& path,
                                           const std::function<void(std::string_view)>& onBlock,
                                           ReadInfo* info = nullptr, bool wantHash = false);
// The same from a file already open (path names it in errors).
// With room, blocks are read straight into the places it gives.
std::optional<BanFileError> ReadFileBlocks(const std::shared_ptr<const OpenedFile>& file,
                                           const std::filesystem::path& path,
                                           const std::function<void(std::string_view)>& onBlock, ReadInfo* info,
                                           bool wantHash,
                                           const std::function<std::pair<char*, std::size_t>()>* room = nullptr);
// Opens path for reading as ReadFileBlocks does, unless file is already open.
std::optional<BanFileError> OpenForReading(const std::filesystem::path& path, std::shared_ptr<const OpenedFile>& file);

}  // namespace qev
