// The journal kept beside the backup of a file written in place: which file,
// what it held and what it was to hold. After a crash, the file's bytes
// measured against it tell how far the save came; its identity tells whether
// the file is still the one it was written for, not a later file that was
// given the same inode (or file index).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "file_save.h"

namespace qev::save {

// Bytes known by their size and hash (ContentHash).
struct BytesState {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
};

// A file as the system knows it. Times are nanoseconds since 1970.
struct FileIdentity {
    // Device and inode (on Windows, the volume's serial number and the file
    // index) and its owner's uid (0 on Windows).
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t owner = 0;
    // When the file was made (statx's btime; on Windows its creation time),
    // and the file system's generation number of the inode: nothing where
    // the system does not tell.
    std::optional<std::int64_t> birth;
    std::optional<std::uint64_t> generation;
    std::string path;  // as it was opened
};

struct Journal {
    FileIdentity file;
    BytesState old;
    BytesState next;
};

std::string JournalText(const Journal& journal);
// Nothing when the text is not a whole journal of this version.
std::optional<Journal> ParseJournal(const std::string& text);

// Whether a file is the one a journal was written for.
enum class JournalFile {
    Its,           // the very file
    Another,       // another device, inode, owner or path
    Later,         // a later file on the same inode: born another time, or of another generation
    ChangedLater,  // neither is known on both sides, and the file changed after the journal was written
};

// now: the file as it is; changed: its change time (ctime); written: the
// journal's own modification time. Where journal and file both know the
// birth time, or both the generation, a difference tells a later file;
// where neither is known on both sides, a file changed after the journal
// was written is not taken as its file.
JournalFile WhichFile(const Journal& journal, const FileIdentity& now, std::int64_t changed, std::int64_t written);

// Why a backup is not restored: its journal is of an earlier file on the
// same inode (which: Later or ChangedLater), and then it is set aside; or it
// is left alone (which: Another), since its journal names another file or
// something else does not check out (why).
struct NotRestored {
    JournalFile which = JournalFile::Another;
    std::string why;  // for one left alone
    bool SetAside() const { return which == JournalFile::Later || which == JournalFile::ChangedLater; }
};

inline NotRestored LeftAlone(std::string why) {
    return {JournalFile::Another, std::move(why)};
}

// What the notice of a backup not restored says after "SHOWN: "; aside: the
// path it was set aside as, nothing when it was not.
std::string NotRestoredText(const NotRestored& no, const std::string& backupText,
                            const std::optional<std::string>& aside);

// The suffix of a journal's and its backup's names once set aside: no later
// run meets them again.
inline constexpr const char* kSetAside = ".set-aside";

// The new bytes' size and hash: the writer runs once without keeping them.
BytesState Measure(const ByteWriter& write);

// How far a save in place came, by what the file holds now.
enum class SaveReached {
    NewBytes,  // finished: whatever follows them was appended since
    OldBytes,  // never began writing
    Neither,   // cut short while writing
};

// hashOfFirst(n): the hash of the file's first n bytes, nothing when it is
// shorter.
SaveReached WhatTheFileHolds(const Journal& journal,
                             const std::function<std::optional<std::uint64_t>(std::uint64_t)>& hashOfFirst);

// What the notice of a settled save says after "an earlier save was cut
// short; " (found: where the file as it was found is kept, for Neither).
std::string SettledText(SaveReached reached, const std::string& backupText, const std::string& found);

}  // namespace qev::save
