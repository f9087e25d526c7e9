#include "ban_file_error.h"

namespace qev {

std::string BanFileError::Message() const {
    std::string text;
    if (!path.empty()) text += path + ": ";
    if (kind == Kind::RefusedRow) text += "row " + std::to_string(row) + ", column " + std::to_string(column) + ": ";
    text += reason;
    return text;
}

}  // namespace qev
