// What a qevban command is, and its arguments: options ("--json", "--now 5"
// or "--now=5") anywhere among the operands, "--" ending the options, and
// "--help" answered with the command's help text.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

namespace qev::cli {

// What follows an option; the bash completion offers values by it.
enum class OptionValue {
    None,  // a flag: "--dry-run"
    Text,  // a number or free text: "--now 5", "--name Bob"
    Path,  // a file name: "--output OUT"
    Kind,  // "list" or "log"
};

struct OptionSyntax {
    std::string_view name;  // with the dashes: "--output"
    OptionValue value = OptionValue::None;
    bool TakesValue() const { return value != OptionValue::None; }
};

struct CommandArguments {
    std::vector<std::string> operands;
    std::set<std::string, std::less<>> flags;
    std::map<std::string, std::string, std::less<>> values;

    bool Has(std::string_view flag) const { return flags.contains(flag); }
    std::optional<std::string> Value(std::string_view option) const;
};

struct Command;
// Runs a command on its parsed arguments and returns the exit status.
using CommandFunction = int (*)(const Command& command, const CommandArguments& parsed, Console& console);

// One qevban command: all that dispatch, 'qevban --help', the command's own
// help, its usage errors and the bash completion know of it. The commands
// are listed once, in command_table.cpp.
struct Command {
    std::string_view name;  // "purge"
    // Its entry in the Commands list of 'qevban --help'; a line too long for
    // the terminal is broken by hand, the next indented by 6 spaces.
    std::string_view synopsis;
    std::string_view summary;  // what it does, after the synopsis in that list
    std::vector<OptionSyntax> options;
    std::size_t operands = 0;   // exactly this many (at least, with moreOperands)
    bool moreOperands = false;  // "merge OUT IN...": any number after the last
    std::string_view help;      // 'qevban purge --help'
    CommandFunction run = nullptr;
};

// Fills parsed and returns nothing when the command should run. Otherwise
// returns the exit status the command ends with: 0 after printing its help,
// kExitError after reporting a usage error.
std::optional<int> ParseCommandArguments(const Command& command, std::span<const std::string> args,
                                         CommandArguments& parsed, Console& console);

// Reports "COMMAND: what (try 'qevban COMMAND --help')" and returns kExitError.
int UsageError(const Command& command, std::string_view what, Console& console);

}  // namespace qev::cli
