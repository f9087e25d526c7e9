// The backup of a file that is written in place, and what the next run does
// with one that a crash left behind.
//
// A backup lives only in the saver's own state folder, never beside the
// file: $XDG_STATE_HOME/qevban, else /var/lib/qevban for root and
// ~/.local/state/qevban for anyone else, made 0700. That folder and every
// folder above it must be writable by the saver (or root) alone, or no
// backup is made there (and nothing is written in place). Beside each
// backup, NAME.backup, a journal NAME.journal names the file (device, inode,
// owner, the path as opened, its birth time and generation where the file
// system tells them) and its old and new size and hash; the journal is
// written last, so a backup without one is no backup.
//
// After a crash the next run looks at what the file holds: the new bytes
// (the save finished: the backup goes, whatever was appended stays), the old
// bytes (it never began: the backup goes), or neither (the old bytes are put
// back, and the file as it was found is kept as NAME.found beside the
// backup, named in the notice). A backup whose journal, owner or bytes do
// not check out is never restored; the notice says so. One whose journal is
// of an earlier file on the same inode (save_journal.h) is set aside as
// NAME.backup.set-aside, its journal likewise, so that no later run meets
// them again.
#pragma once

#ifndef _WIN32

#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ban_file_error.h"
#include "descriptor.h"
#include "opened_file.h"
#include "save_journal.h"

namespace qev::save {

class Backup {
public:
    // Copies the file (open as fd, st its fstat) into the state folder and
    // writes the journal that says next is to be written over it. Returns
    // why no backup could be made.
    std::optional<ErrorReason> Make(const FileInFolder& where, int fd, const struct stat& st, BytesState next);
    int Fd() const { return file_.Get(); }
    const std::string& Text() const { return text_; }
    // The file holds what it should: the journal and the backup go.
    void Remove();

private:
    Descriptor folder_;
    Descriptor file_;
    std::string stem_;
    std::string text_;
};

// While it lives, the signals that end a program wait: a file written in
// place must not be left half-written.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t before_;
};

// Opens (with create, makes 0700) the saver's state folder, walking from /
// on descriptors; -1 with why (text: its path) when it is missing or not the
// saver's alone.
int OpenStateFolder(bool create, std::string& text, ErrorReason& why);

// Opens name in folder with flags when it is a regular file of this
// account's own, mode 0600 or less, with one link; -1 with why.
int OpenOwn(int folder, const std::string& name, int flags, std::string& why);

// Copies from's bytes over to's and syncs them; false with errno.
bool CopyBytes(int from, int to);

// The size and hash of the first bytes of fd; nothing when it is shorter.
std::optional<std::uint64_t> HashOfFirst(int fd, std::uint64_t bytes);

}  // namespace qev::save

#endif
