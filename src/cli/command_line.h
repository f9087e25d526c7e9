// The arguments of one qevban command: options ("--json", "--now 5" or
// "--now=5") anywhere among the operands, "--" ending the options, and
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

struct OptionSyntax {
    std::string_view name;  // with the dashes: "--output"
    bool takesValue = false;
};

struct CommandSyntax {
    std::string_view name;  // "purge"
    std::vector<OptionSyntax> options;
    std::size_t operands = 0;  // exactly this many
};

struct CommandArguments {
    std::vector<std::string> operands;
    std::set<std::string, std::less<>> flags;
    std::map<std::string, std::string, std::less<>> values;

    bool Has(std::string_view flag) const { return flags.contains(flag); }
    std::optional<std::string> Value(std::string_view option) const;
};

// Fills parsed and returns nothing when the command should run. Otherwise
// returns the exit status the command ends with: 0 after printing its help,
// kExitError after reporting a usage error.
std::optional<int> ParseCommandArguments(const CommandSyntax& syntax, std::span<const std::string> args,
                                         CommandArguments& parsed, Console& console);

}  // namespace qev::cli
