// --archive FILE of purge and unban: the rows an edit removes are appended
// to FILE in the ban file's own kind (a ban log line or an 8-byte ban list
// record each), and synced, before the edited file replaces the old one. So
// a purge loses nothing for good, and the archive can be grepped or shown
// like any ban file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ban_file.h"
#include "ban_file_error.h"
#include "ban_table.h"
#include "command_line.h"

namespace qev::cli {

inline constexpr OptionSyntax kArchiveOption{"--archive", OptionValue::Path};

// Owning copies of the flagged rows of table, in order.
std::vector<BanRow> FlaggedRows(const BanTable& table, const std::vector<bool>& flags);

// One append to an archive. Until Keep() it can be taken back: when the
// save it was made for fails (or is tried again on a file that grew), the
// archive is cut back to its old end, so that no row is archived twice.
class ArchiveAppend {
public:
    ArchiveAppend() = default;
    ArchiveAppend(const ArchiveAppend&) = delete;
    ArchiveAppend& operator=(const ArchiveAppend&) = delete;
    ~ArchiveAppend();  // takes the append back unless kept

    // Appends rows, written as the table they came from is written, to the
    // file at path (created when missing) and syncs it. The archive's name
    // must not imply the other kind (as for any write; --kind overrides).
    std::optional<BanFileError> Append(const std::string& path, const BanTable& from, std::optional<BanFileKind> kind,
                                       std::vector<BanRow> rows);
    void Keep() { kept_ = true; }

private:
    int fd_ = -1;
    long long oldEnd_ = 0;
    bool kept_ = false;
};

}  // namespace qev::cli
