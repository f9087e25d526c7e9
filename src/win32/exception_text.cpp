#include "exception_text.h"

#include "cell_text.h"

namespace qev {

std::wstring WithFullStop(std::wstring message) {
    if (!message.empty() && message.back() > L'.') message += L'.';
    return message;
}

std::wstring ExceptionText(const std::exception& e) {
    return WithFullStop(CellText(e.what()));
}

}  // namespace qev
