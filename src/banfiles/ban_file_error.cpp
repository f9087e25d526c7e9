#include "ban_file_error.h"

namespace qev {

std::string BanFileError::Message() const {
    std::string text;
    if (!path.empty()) text += path + ": ";
    if (kind == Kind::RefusedRow) text += "row " + std::to_string(row) + ", column " + std::to_string(column) + ": ";
    text += reason;
    return text;
}

BanFileError BanFileError::RefusedRowError(int row, int column, std::string reason) {
    BanFileError e;
    e.kind = Kind::RefusedRow;
    e.row = row;
    e.column = column;
    e.reason = std::move(reason);
    return e;
}

BanFileError BanFileError::WriteFailed() {
    BanFileError e;
    e.kind = Kind::CannotWrite;
    e.reason = "write failed";
    return e;
}

}  // namespace qev
