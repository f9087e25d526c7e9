#include "exception_text.h"

#include "cp1251.h"

namespace qev {

std::string WithFullStop(std::string message) {
    // Every byte of a character past U+007F is above '.', as the character is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

std::string ExceptionText(const std::exception& e) {
    return WithFullStop(Cp1251ToUtf8(e.what()));
}

}  // namespace qev
