// The journal kept beside the backup of a file written in place: which file,
// what it held and what it was to hold. After a crash, the file's bytes
// measured against it tell how far the save came.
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

struct Journal {
    // The file as the system knows it: device and inode (on Windows, the
    // volume's serial number and the file index) and its owner's uid.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t owner = 0;
    BytesState old;
    BytesState next;
    std::string path;  // as it was opened
};

std::string JournalText(const Journal& journal);
std::optional<Journal> ParseJournal(const std::string& text);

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
