/*
 * Turns a save's journal into text and back, and judges from hashes what an interrupted save left
 * in the file. Measure gives a size and hash in the form a journal holds, WhatTheFileHolds
 * compares such pairs with the file's leading bytes, and SettledText words the outcome.
 * JournalText and ParseJournal must keep the same field order, as the parser accepts no other.
 */
#include "save_journal.h"

#include <sstream>

namespace qev::save {
namespace {

// Version 2: the hash of four lanes. A journal of version 1 reads as
// unreadable, and its backup is left alone.
constexpr const char* kJournalHead = "qevban backup journal 2";

}  // namespace

std::string JournalText(const Journal& j) {
    std::ostringstream out;
    out << kJournalHead << "\ndevice " << j.device << "\ninode " << j.inode << "\nowner " << j.owner << "\nold "
        << j.old.size << ' ' << j.old.hash << "\nnew " << j.next.size << ' ' << j.next.hash << "\npath " << j.path;
    return out.str();
}

std::optional<Journal> ParseJournal(const std::string& text) {
    std::istringstream in(text);
    std::string head, word;
    Journal j;
    std::getline(in, head);
    if (head != kJournalHead) return std::nullopt;
    auto field = [&](const char* name) { return in >> word && word == name; };
    if (!(field("device") && in >> j.device && field("inode") && in >> j.inode && field("owner") && in >> j.owner &&
          field("old") && in >> j.old.size >> j.old.hash && field("new") && in >> j.next.size >> j.next.hash &&
          field("path") && in.get() == ' '))
        return std::nullopt;
    // The path comes last and is read up to a NUL or the end, so spaces and newlines in it
    // survive.
    std::getline(in, j.path, '\0');
    return j;
}

BytesState Measure(const ByteWriter& write) {
    HashingSink sink;
    (void)write(sink);
    return {sink.size, sink.hash.Value()};
}

SaveReached WhatTheFileHolds(const Journal& journal,
                             const std::function<std::optional<std::uint64_t>(std::uint64_t)>& hashOfFirst) {
    // The new bytes are tried first: if 100 old bytes gained 20 at the end, the finished file
    // matches both states, and testing the old ones first would call it not begun. A file too
    // short gives nothing, which equals no hash.
    if (hashOfFirst(journal.next.size) == journal.next.hash) return SaveReached::NewBytes;
    if (hashOfFirst(journal.old.size) == journal.old.hash) return SaveReached::OldBytes;
    return SaveReached::Neither;
}

std::string SettledText(SaveReached reached, const std::string& backupText, const std::string& found) {
    switch (reached) {
        case SaveReached::NewBytes: return "it had written the new bytes; its backup " + backupText + " was removed";
        case SaveReached::OldBytes: return "it had not begun to write; its backup " + backupText + " was removed";
        case SaveReached::Neither: break;
    }
    return "its old bytes were restored from the backup " + backupText + "; the file as it was found is kept in " +
           found;
}

}  // namespace qev::save
