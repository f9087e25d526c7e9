/*
 * Turns an exception's message, read as Windows-1251 bytes, into box text.
 */
#include "exception_text.h"

#include "cell_text.h"

namespace qev {

QString WithFullStop(QString message) {
    // Compares character codes: a final letter gets a full stop, a final '.' or '!' none.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) message += QLatin1Char('.');
    return message;
}

QString ExceptionText(const std::exception& e) {
    return WithFullStop(CellText(e.what()));
}

}  // namespace qev
