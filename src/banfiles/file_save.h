// Saving a file so that the program that owns it never notices more than the
// new bytes. The one way every save of the editor and of qevban goes:
//
// - Links are followed, each link in the path: the real file in its real
//   folder is replaced, and a link stays a link.
// - A regular file is replaced by a new file written beside it and renamed
//   over it. The new file is created 0600 with O_EXCL|O_NOFOLLOW, given the
//   old file's owner, group and mode through its descriptor (never by path),
//   synced, renamed, and then the folder is synced.
// - When that cannot keep the file what it was (the saver may not give it its
//   owner or group, it has other hard links, or its folder is not writable
//   while the file is), the file is written in place instead: its old bytes
//   are kept first, then it is truncated, written and synced; on any failure
//   the old bytes are written back.
// - A device, FIFO or socket is written to directly, as a stream; the node
//   stays as it is.
// On any failure the file keeps its old bytes and no temporary file is left.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "ban_file_error.h"
#include "file_io.h"

namespace qev {

using ByteWriter = std::function<std::optional<BanFileError>(ByteSink&)>;

struct SaveHooks {
    // Runs when the new bytes are written and synced, just before they take
    // the old file's place (the rename, or the truncation in place). An error
    // cancels the save: the file keeps its old bytes.
    std::function<std::optional<BanFileError>()> beforeReplace;
};

std::optional<BanFileError> SaveFile(const std::filesystem::path& target, const ByteWriter& write,
                                     const SaveHooks& hooks = {});

// The file a path finally names: every link followed, the folder made
// absolute. A missing file in an existing folder is fine.
std::optional<BanFileError> ResolveSavePath(const std::filesystem::path& target, std::filesystem::path& real);

// For a signal handler: removes the temporary file that a save is writing,
// if any. Async-signal-safe.
void RemoveTemporaryFileNow() noexcept;

}  // namespace qev
