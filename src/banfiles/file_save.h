// Saving a file so that the program that owns it never notices more than the
// new bytes. The one way every save of the editor and of qevban goes:
//
// - The path is walked on descriptors (opened_file.h): each link is followed,
//   as the owner of the folder that holds it when run as root, and the real
//   file in its real folder is replaced; a link stays a link. Everything
//   after the walk happens inside the held folder, never by a second lookup
//   of a name.
// - A regular file is replaced by a new file written beside it and renamed
//   over it. The new file is created 0600 with O_EXCL|O_NOFOLLOW under a
//   short name, given the old file's owner, group, mode and extended
//   attributes (ACLs among them) through its descriptor, synced, checked to
//   be still ours, renamed, and then the folder is synced. Lines a server
//   appended to the old file after the last check are carried over.
// - When that cannot keep the file what it was (the saver may not give it its
//   owner or group or an attribute, it has other hard links, or its folder is
//   not writable while the file is), the file is written in place instead:
//   its old bytes are first copied to a synced backup in the saver's own
//   state folder (save_backup.h; no backup, no write), then it is truncated
//   and the new bytes are appended, whole lines or records at a time, so
//   that a server's line written meanwhile lands between two of them rather
//   than under one; then it is synced and the backup removed. On a failure
//   the backup is written back; after a crash, the next save or edit
//   settles it first.
// - A device, FIFO or socket is written to directly, as a stream; the node
//   stays as it is.
// On any failure the file keeps its old bytes and no temporary file is left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "ban_file_error.h"
#include "file_io.h"
#include "opened_file.h"

namespace qev {

using ByteWriter = std::function<std::optional<BanFileError>(ByteSink&)>;

struct SaveHooks {
    // Runs when the new bytes are written and synced, just before they take
    // the old file's place (the rename, or the truncation in place). An error
    // cancels the save: the file keeps its old bytes.
    std::function<std::optional<BanFileError>()> beforeReplace;
    // How many of the old file's bytes the new bytes stand for (what
    // beforeReplace found unchanged). A replacing save carries whatever a
    // server appends to the old file past them, until the new file has taken
    // its place, over to the new file's end. Unset: nothing is carried.
    std::function<std::uint64_t()> keptUpTo;
    // Hears what the save did besides saving (a backup of an interrupted
    // save restored), one line each.
    std::function<void(const std::string&)> notice;
};

std::optional<BanFileError> SaveFile(const std::filesystem::path& target, const ByteWriter& write,
                                     const SaveHooks& hooks = {});
// Saves to a name in a folder already walked to (the Where() of a file a
// read kept open); shown names the file in errors.
std::optional<BanFileError> SaveFile(const FileInFolder& where, const std::string& shown, const ByteWriter& write,
                                     const SaveHooks& hooks = {});

// When an earlier save in place was cut short (a crash, a kill), its backup
// still holds the old bytes: writes them back over the file, removes the
// backup, and says so through notice. Nothing to do is no error.
std::optional<BanFileError> RestoreInterruptedSave(const FileInFolder& where, const std::string& shown,
                                                   const std::function<void(const std::string&)>& notice);

// For a signal handler: removes the temporary file that a save is writing,
// if any. Async-signal-safe.
void RemoveTemporaryFileNow() noexcept;

}  // namespace qev
