// Saving a table over a file that other programs may change while the table
// is being edited: the game server appends to it, qevban rewrites it. The one
// save the editor and qevban's edit loop share:
//
// - The file is opened through the descriptor walk and locked against other
//   savers. An error there is the save's error; nothing is then written, by
//   no other way.
// - Before anything is written, and again just before the new bytes take the
//   old ones' place, the file must still be what the caller expects (what it
//   read, or last saved). When it is not, the caller decides: overwrite it
//   anyway, save again once it has taken the change in (rows appended), or
//   stop with nothing written.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ban_file.h"
#include "ban_file_error.h"
#include "ban_table.h"
#include "file_io.h"
#include "file_save.h"
#include "opened_file.h"

namespace qev {

// What the caller makes of a file that is not what it expected.
enum class OnChange {
    Overwrite,  // replace it all the same
    SaveAgain,  // the table and the expectation now cover the change
    Stop,       // write nothing
};

class LockedSave {
public:
    // Opens and locks the file that path names, waiting up to waitSeconds for
    // another saver. A path that names no file gives a save that creates it
    // (through the same walk) and expects nothing to be there.
    static std::optional<BanFileError> Open(const std::filesystem::path& path, int waitSeconds,
                                            std::unique_ptr<LockedSave>& save);
    // Over a file already opened and locked (the one an edit read).
    explicit LockedSave(std::shared_ptr<OpenedFile> file) : file_(std::move(file)) {}

    // How the file differs from expected now (Other when it is missing but
    // was expected to exist, or exists but was not).
    FileChange ChangeSince(const ReadInfo& expected) const;

    // Writes table, then trailing as it is (a line a server is still
    // writing), over the file when, just before the replace, it is still
    // expected; otherwise writes nothing and change says how it differs.
    std::optional<BanFileError> SaveIfUnchanged(const BanTable& table, const std::string& shown,
                                                const ReadInfo& expected, FileChange& change,
                                                std::string_view trailing = {}, const SaveHooks& hooks = {});

    // The rows appended since read into rows, after the unfinished bytes a
    // last read left in pending, and read moved on over every byte. False,
    // with nothing read, while the last line or record is still being
    // written, unless giveUp: then what is unfinished stays in pending, to be
    // kept byte for byte at the end. False on an error too.
    bool ReadAppended(BanFileKind kind, ReadInfo& read, std::string& pending, BanRows& rows, bool giveUp,
                      std::optional<BanFileError>& error) const;

    // The file as it is now, as what to expect from here on.
    std::optional<BanFileError> TakeAsItIs(ReadInfo& expected) const;

    // Saves, asking decide whenever the file is not what expected says;
    // saved tells whether the table was written. Afterwards expected
    // describes the bytes written (their size and hash, the file's identity
    // with no time, so that the next check reads them again). notice hears
    // what became of a backup that an interrupted save left.
    std::optional<BanFileError> Save(const BanTable& table, const std::string& shown, ReadInfo& expected,
                                     const std::function<OnChange(FileChange)>& decide, bool& saved,
                                     const std::function<void(const std::string&)>& notice = {});

    const std::shared_ptr<OpenedFile>& File() const { return file_; }

private:
    LockedSave() = default;
    std::shared_ptr<OpenedFile> file_;  // none: the path named no file
    std::filesystem::path missing_;     // then the path to create
};

// The expectation of a file that is not there (a save creates it).
bool ExpectsNoFile(const ReadInfo& expected);

}  // namespace qev
