// The detail line of a file error for the windows' message boxes: the
// error's own line in Russian, then in English, as every other text of the
// windows is bilingual.
#pragma once

#include <string>

#include "ban_file_error.h"

namespace qev {

// "<path>: строка 3, столбец 2: <причина>\r\n<path>: row 3, column 2: <reason>";
// the path is the error's own, with the system's separators.
std::string FileErrorText(const BanFileError& error);

}  // namespace qev
