/*
 * Reads files in blocks, hashes their bytes, identifies them and gathers small writes into large
 * ones. A read opens the file once, passes its blocks to the caller and leaves in ReadInfo what it
 * saw along with the open file, which ChangeSinceRead later uses to compare. The hash does not
 * depend on how the bytes were cut, so results from different block sizes can be compared.
 * BufferedSink holds bytes back, so its user must call Flush at the end and check the result.
 */
#include "file_io.h"

#include "opened_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace qev {
namespace {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    std::wstring wideMode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace

#ifndef _WIN32
// Shared with IdentifyFile, so identities taken from a path and from a stat made elsewhere compare
// field by field.
FileIdentity IdentityOfStat(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
#ifdef __APPLE__
    id.modifiedNs = std::int64_t{st.st_mtimespec.tv_sec} * 1000000000 + st.st_mtimespec.tv_nsec;
#else
    // The seconds are widened before the multiplication, which would overflow a 32-bit time_t.
    id.modifiedNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
#endif
    id.regular = S_ISREG(st.st_mode);
    return id;
}
#endif

bool BufferedSink::Write(std::string_view bytes) {
    if (failed_) return false;
    // Held bytes go out before newer ones, which keeps the order. With 65,000 held and 1,000
    // arriving, 66,000 exceeds the block of 65,536, so the 65,000 are written first and the 1,000
    // kept.
    if (buffer_.size() + bytes.size() > kBlock && !Flush()) return false;
    if (bytes.size() >= kBlock) {
        // The buffer is empty by now, so a large piece can go straight to the target without a
        // copy.
        failed_ = !target_.Write(bytes);
        return !failed_;
    }
    buffer_.append(bytes);
    return true;
}

bool BufferedSink::Flush() {
    if (failed_) return false;
    if (!buffer_.empty()) failed_ = !target_.Write(buffer_);
    // Emptied even after a failure: failed_ stays set and refuses all later writes, so the bytes
    // are not tried again.
    buffer_.clear();
    return !failed_;
}

std::string PathText(const std::filesystem::path& path) {
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    // The char8_t string is what tells the path constructor that the text is UTF-8.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
#ifdef _WIN32
    // The volume and the file index play the device and the inode.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    // Closed before the result is checked, so that no return leaves the handle open.
    CloseHandle(file);
    if (!known) return std::nullopt;
    FileIdentity id;
    id.device = info.dwVolumeSerialNumber;
    // Widened first, since shifting a 32-bit value by 32 is undefined. High 1 and low 2 give
    // 4294967298.
    id.inode = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    id.size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    id.modifiedNs = static_cast<std::int64_t>(std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 |
                                              info.ftLastWriteTime.dwLowDateTime) *
                    100;
    id.regular = disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return id;
#else
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
#endif
}

namespace {

constexpr std::uint64_t kHashPrime = 0x100000001B3ull;

std::uint64_t WordAt(const char* bytes) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, bytes, 8);
    } else {
        // Builds the little-endian value from the last byte down, so that the hash is the same on
        // every machine.
        for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return word;
}

std::uint64_t Step(std::uint64_t state, std::uint64_t word) {
    state = (state ^ word) * kHashPrime;
    // Multiplication carries changes only upwards; the shift brings high bits back down to the low
    // ones.
    return state ^ (state >> 29);
}

}  // namespace

void ContentHash::FeedStripe(const char* stripe) {
    for (int lane = 0; lane < 4; ++lane) lanes_[lane] = Step(lanes_[lane], WordAt(stripe + 8 * lane));
}

// Between calls fewer than 32 bytes are pending. With 10 pending and 50 arriving, 22 complete the
// stripe and the other 28 wait.
void ContentHash::Feed(std::string_view bytes) {
    total_ += bytes.size();
    if (pendingBytes_ > 0) {
        const std::size_t take = std::min(bytes.size(), kStripe - pendingBytes_);
        std::memcpy(pending_ + pendingBytes_, bytes.data(), take);
        pendingBytes_ += take;
        bytes.remove_prefix(take);
        if (pendingBytes_ < kStripe) return;
        FeedStripe(pending_);
        pendingBytes_ = 0;
    }
    for (; bytes.size() >= kStripe; bytes.remove_prefix(kStripe)) FeedStripe(bytes.data());
    std::memcpy(pending_, bytes.data(), bytes.size());
    pendingBytes_ = bytes.size();
}

std::uint64_t ContentHash::Value() const {
    // The length goes in because the tail is padded with zeros: without it, "a" and "a" followed
    // by a zero byte would hash alike.
    std::uint64_t h = total_ * 0x9E3779B97F4A7C15ull;
    for (std::uint64_t lane : lanes_) h = Step(h, lane);
    char tail[kStripe + 8] = {};
    std::memcpy(tail, pending_, pendingBytes_);
    for (std::size_t at = 0; at < pendingBytes_; at += 8) h = Step(h, WordAt(tail + at));
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 31);
}

std::optional<std::uint64_t> HashFilePrefix(const std::filesystem::path& path, std::uint64_t bytes) {
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) return std::nullopt;
    std::vector<char> block(1 << 20);
    ContentHash hash;
    std::uint64_t left = bytes;
    while (left > 0) {
        const std::size_t want = left < block.size() ? static_cast<std::size_t>(left) : block.size();
        const std::size_t got = std::fread(block.data(), 1, want, file);
        hash.Feed(std::string_view(block.data(), got));
        left -= got;
        // A short read is the end of the file or an error. Either leaves bytes outstanding, so the
        // caller gets nothing instead of the hash of a shorter prefix.
        if (got < want) break;
    }
    std::fclose(file);
    if (left > 0) return std::nullopt;
    return hash.Value();
}

FileChange ChangeSinceRead(const std::filesystem::path& path, const ReadInfo& read) {
    if (read.file) return read.file->ChangeSince(read);
    // The one check there is, on the file the name holds now.
    std::shared_ptr<OpenedFile> file;
    // Any failure to open counts as Other, so a file that is gone or unreadable is never reported
    // as unchanged.
    if (OpenedFile::Open(path, {}, file)) return FileChange::Other;
    return file->ChangeSince(read);
}

std::optional<BanFileError> OpenForReading(const std::filesystem::path& path, std::shared_ptr<const OpenedFile>& file) {
    if (file) return std::nullopt;
    std::shared_ptr<OpenedFile> opened;
    if (auto error = OpenedFile::Open(path, {}, opened)) return error;
    // Set only on success; after an error the caller's pointer is still empty.
    file = std::move(opened);
    return std::nullopt;
}

std::optional<BanFileError> ReadFileBlocks(const std::shared_ptr<const OpenedFile>& file,
                                           const std::filesystem::path& path,
                                           const std::function<void(std::string_view)>& onBlock, ReadInfo* info,
                                           bool wantHash, const std::function<std::pair<char*, std::size_t>()>* room) {
    ReadInfo seen;
    auto failure = file->Read(0, onBlock, &seen, wantHash, nullptr, room);
    if (failure) failure->path = PathText(path);
    seen.file = file;
    // Filled in after a failed read too, so the caller can see how far it got.
    if (info != nullptr) *info = std::move(seen);
    return failure;
}

std::optional<BanFileError> ReadFileBlocks(const std::filesystem::path& path,
                                           const std::function<void(std::string_view)>& onBlock, ReadInfo* info,
                                           bool wantHash) {
    std::shared_ptr<const OpenedFile> file;
    if (auto error = OpenForReading(path, file)) return error;
    return ReadFileBlocks(file, path, onBlock, info, wantHash);
}

}  // namespace qev
