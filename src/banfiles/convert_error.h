// The error of a number conversion (StrToInt): a text that is no signed
// 32-bit decimal number. Its message is the one users of the editor know;
// callers catch it at the edge of a command and show it.
#pragma once

#include <stdexcept>
#include <string>

namespace qev {

// A text that StrToInt cannot read as a signed 32-bit decimal number.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& text);
    EConvertError(const std::string& message, const std::string& text) : std::runtime_error(message), text_(text) {}
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace qev
