// The table of the qevban commands, and what is made from it beside
// dispatch: 'qevban --help' and the bash completion.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "command_line.h"

namespace qev::cli {

// Every command, in the order 'qevban --help' lists them.
std::span<const Command> Commands();
// The command of that name; nothing for a name that is no command.
const Command* FindCommand(std::string_view name);

// 'qevban --help': the program's help with the Commands list of the table.
std::string GeneralHelp();

// The bash completion script: the template with its @COMMANDS@,
// @COMMAND_OPTIONS@, @TEXT_OPTIONS@ and @PATH_OPTIONS@ filled from the table.
std::string BashCompletion(std::string_view script);

}  // namespace qev::cli
