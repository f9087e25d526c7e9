// Plain file access for the readers and writers: chunked binary reading with
// clear errors, byte sinks for the writers, and an atomic replace of a file
// (write a temporary file beside it, then rename it over the target).
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ban_file_error.h"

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

// Reads the whole file in blocks, in order; onBlock sees every byte once.
// Errors name the path: a missing file, no permission, a folder, a read error.
std::optional<BanFileError> ReadFileBlocks(const std::filesystem::path& path,
                                           const std::function<void(std::string_view)>& onBlock);

// Writes a new file beside target with write(), then renames it over target,
// which keeps its permissions. On any failure the target keeps its old bytes
// and the temporary file is removed.
std::optional<BanFileError> ReplaceFileAtomically(const std::filesystem::path& target,
                                                  const std::function<std::optional<BanFileError>(ByteSink&)>& write);

}  // namespace qev
