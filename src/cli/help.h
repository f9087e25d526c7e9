// The help texts of qevban and of each of its commands.
#pragma once

#include <string_view>

namespace qev::cli {

std::string_view GeneralHelp();
// The help of a command; the general help for a name that is no command.
std::string_view CommandHelp(std::string_view command);

}  // namespace qev::cli
