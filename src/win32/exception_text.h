// The text the exception box shows for an error that ended a command: its
// message with a full stop appended when the last character sorts after ".".
#pragma once

#include <exception>
#include <string>

namespace qev {

std::wstring WithFullStop(std::wstring message);
// The message of e (Windows-1251 bytes, as the table's errors carry cell
// texts in them), with the full stop rule applied.
std::wstring ExceptionText(const std::exception& e);

}  // namespace qev
