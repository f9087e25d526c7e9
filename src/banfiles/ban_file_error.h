// What went wrong with a ban file, and where: the one error value that the
// readers, the writers and the atomic save hand back to the window and qevban.
#pragma once

#include <string>

#include "error_reason.h"

namespace qev {

struct BanFileError {
    enum class Kind {
        CannotOpen,   // the file could not be opened (missing, no permission, a folder)
        CannotRead,   // reading failed part-way
        CannotWrite,  // creating, writing or replacing the file failed
        RefusedRow,   // a row the writer cannot store in the format
    };
    Kind kind = Kind::CannotOpen;
    std::string path;    // UTF-8 (or the system's byte form); empty when not known
    int row = 0;         // RefusedRow: the row, counted from 1
    int column = 0;      // RefusedRow: the column, counted from 1 (1 is the row's caption)
    ErrorReason reason;  // why, as a code and its values: ENOENT, "the field holds a line feed"

    // qevban's line: "<path>: row 3, column 2: <reason>" (parts left out when empty).
    std::string Message() const;

    static BanFileError RefusedRowError(int row, int column, Reason why);
    static BanFileError WriteFailed();  // a sink that took no more bytes
    static BanFileError Failed(Kind kind, std::string path, ErrorReason why);
};

}  // namespace qev
