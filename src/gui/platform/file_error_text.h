// The detail line of a file error for the window's message boxes: the
// error's own line in Russian, then in English, as every other text of the
// window is bilingual. Parts of the reason that have no Russian words here
// (a message of the system not listed) stay English in the Russian line too.
#pragma once

#include <QString>

#include "ban_file_error.h"

namespace qev {

// "<path>: строка 3, столбец 2: <причина>\r\n<path>: row 3, column 2: <reason>";
// the path is the error's own, as a native path.
QString FileErrorText(const BanFileError& error);

// The reason alone in Russian.
QString RussianReason(const std::string& reason);

}  // namespace qev
