// The two errors that the table and the number conversion raise. Their
// messages are the ones users of the editor know; callers catch them at the
// edge of a command and show them, never letting them cross the event loop.
#pragma once

#include <stdexcept>
#include <string>

namespace qev {

// A sub-item position outside 0 .. SubItems count - 1.
class EStringListError : public std::runtime_error {
public:
    explicit EStringListError(int index);
    EStringListError(const std::string& message, int index) : std::runtime_error(message), index_(index) {}
    int Index() const { return index_; }

private:
    int index_;
};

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
