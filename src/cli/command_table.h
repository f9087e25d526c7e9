// The table of the qevban commands, and what is made from it beside
// dispatch: 'qevban --help' and the bash, zsh and fish completions.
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

// The shell completions (completion_scripts.cpp): each template with its
// placeholders filled from the table.
// bash: @COMMANDS@, @COMMAND_OPTIONS@, @TEXT_OPTIONS@ and @PATH_OPTIONS@.
std::string BashCompletion(std::string_view script);
// zsh: @COMMANDS@ (name:summary items) and @COMMAND_ARGUMENTS@ (a case
// branch of _arguments per command).
std::string ZshCompletion(std::string_view script);
// fish: @COMMANDS@ (the names) and @COMMAND_COMPLETIONS@ (complete lines).
std::string FishCompletion(std::string_view script);

}  // namespace qev::cli
