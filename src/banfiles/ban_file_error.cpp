/*
 * Builds the error value and renders it as one line of text; a refused row starts without a path,
 * which SaveBanFile adds later.
 */
#include "ban_file_error.h"

#include "error_reason_text.h"

namespace qev {

std::string BanFileError::Message() const {
    std::string text;
    if (!path.empty()) text += path + ": ";
    // Other kinds leave row and column at 0, so the position is printed for refused rows alone.
    if (kind == Kind::RefusedRow) text += "row " + std::to_string(row) + ", column " + std::to_string(column) + ": ";
    text += ReasonText(reason, Language::English);
    return text;
}

BanFileError BanFileError::RefusedRowError(int row, int column, Reason why) {
    BanFileError e;
    e.kind = Kind::RefusedRow;
    e.row = row;
    e.column = column;
    // The path stays empty, and Message then leaves out its prefix.
    e.reason = Because(why);
    return e;
}

BanFileError BanFileError::WriteFailed() {
    BanFileError e;
    e.kind = Kind::CannotWrite;
    e.reason = Because(Reason::WriteFailed);
    return e;
}

BanFileError BanFileError::Failed(Kind kind, std::string path, ErrorReason why) {
    BanFileError e;
    e.kind = kind;
    e.path = std::move(path);
    e.reason = std::move(why);
    return e;
}

}  // namespace qev
