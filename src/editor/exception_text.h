// The text the exception box shows for an error that ended a command: its
// message with a full stop appended when the last character sorts after ".".
// UTF-8, as every text the document gives its windows.
#pragma once

#include <exception>
#include <string>

namespace qev {

std::string WithFullStop(std::string message);
// The message of e (Windows-1251 bytes, as the table's errors carry cell
// texts in them), in UTF-8, with the full stop rule applied.
std::string ExceptionText(const std::exception& e);

}  // namespace qev
