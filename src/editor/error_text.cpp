/*
 * Words a file error in both languages from one record, joined by a line break. The position is
 * added only for a refused row; other kinds go straight from path to reason.
 */
#include "error_text.h"

#include "error_reason_text.h"

namespace qev {
namespace {

std::string NativePath(std::string path) {
#ifdef _WIN32
    for (char& c : path)
        if (c == '/') c = '\\';
#endif
    return path;
}

// "<path>: row 3, column 2: <reason>" in one language.
std::string ErrorLine(const BanFileError& error, Language language) {
    // An error without a path starts directly with its position or reason, with no leading colon.
    std::string text = error.path.empty() ? std::string() : NativePath(error.path) + ": ";
    if (error.kind == BanFileError::Kind::RefusedRow) {
        const bool russian = language == Language::Russian;
        text += (russian ? "строка " : "row ") + std::to_string(error.row) + (russian ? ", столбец " : ", column ") +
                std::to_string(error.column) + ": ";
    }
    return text + ReasonText(error.reason, language);
}

}  // namespace

std::string FileErrorText(const BanFileError& error) {
    return ErrorLine(error, Language::Russian) + "\r\n" + ErrorLine(error, Language::English);
}

}  // namespace qev
