#include "save_journal.h"

#include <charconv>
#include <sstream>

namespace qev::save {
namespace {

// Version 3: the file's birth time and generation. A journal of an earlier
// version reads as unreadable, and its backup is left alone.
constexpr const char* kJournalHead = "qevban backup journal 3";

// A value the system may not tell is written "-" where it did not.
template <typename Number>
void PutKnown(std::ostream& out, const std::optional<Number>& value) {
    if (value)
        out << *value;
    else
        out << '-';
}

template <typename Number>
bool GetKnown(std::istream& in, std::optional<Number>& value) {
    std::string word;
    if (!(in >> word)) return false;
    if (word == "-") return true;
    Number number{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error != std::errc() || end != word.data() + word.size()) return false;
    value = number;
    return true;
}

}  // namespace

std::string JournalText(const Journal& j) {
    std::ostringstream out;
    out << kJournalHead << "\ndevice " << j.file.device << "\ninode " << j.file.inode << "\nowner " << j.file.owner
        << "\nbirth ";
    PutKnown(out, j.file.birth);
    out << "\ngeneration ";
    PutKnown(out, j.file.generation);
    out << "\nold " << j.old.size << ' ' << j.old.hash << "\nnew " << j.next.size << ' ' << j.next.hash << "\npath "
        << j.file.path;
    return out.str();
}

std::optional<Journal> ParseJournal(const std::string& text) {
    std::istringstream in(text);
    std::string head, word;
    Journal j;
    std::getline(in, head);
    if (head != kJournalHead) return std::nullopt;
    auto field = [&](const char* name) { return in >> word && word == name; };
    if (!(field("device") && in >> j.file.device && field("inode") && in >> j.file.inode && field("owner") &&
          in >> j.file.owner && field("birth") && GetKnown(in, j.file.birth) && field("generation") &&
          GetKnown(in, j.file.generation) && field("old") && in >> j.old.size >> j.old.hash && field("new") &&
          in >> j.next.size >> j.next.hash && field("path") && in.get() == ' '))
        return std::nullopt;
    std::getline(in, j.file.path, '\0');
    return j;
}

JournalFile WhichFile(const Journal& journal, const FileIdentity& now, std::int64_t changed, std::int64_t written) {
    const FileIdentity& then = journal.file;
    if (then.device != now.device || then.inode != now.inode || then.owner != now.owner || then.path != now.path)
        return JournalFile::Another;
    const bool births = then.birth && now.birth;
    const bool generations = then.generation && now.generation;
    if ((births && *then.birth != *now.birth) || (generations && *then.generation != *now.generation))
        return JournalFile::Later;
    // A save in place changes its file after the journal too: where nothing
    // else can tell, its backup is set aside rather than written over a
    // file that may be another.
    if (!births && !generations && changed > written) return JournalFile::ChangedLater;
    return JournalFile::Its;
}

std::string NotRestoredText(const NotRestored& no, const std::string& backupText,
                            const std::optional<std::string>& aside) {
    std::string why = no.why;
    if (no.which == JournalFile::Later)
        why = "its journal is of an earlier file on the same inode";
    else if (no.which == JournalFile::ChangedLater)
        why =
            "the file changed after its journal was written, and its file system cannot tell a later file on the "
            "same inode from it";
    const std::string what = aside ? "was set aside as " + *aside : "was left alone";
    return "the backup " + backupText + " " + what + ", not restored: " + why;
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
