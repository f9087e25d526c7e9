/*
 * Turns the words after a command's name into operands, flags and option values, checked against
 * the syntax in that command's Command entry. One pass looks for a help request, a second sorts
 * the words, and the operands are counted last. Mistakes go through UsageError, whose status ends
 * the command.
 */
#include "command_line.h"

#include <algorithm>

namespace qev::cli {

int UsageError(const Command& command, std::string_view what, Console& console) {
    const std::string name(command.name);
    return ReportError(console, name + ": " + std::string(what) + " (try 'qevban " + name + " --help')");
}

std::optional<std::string> CommandArguments::Value(std::string_view option) const {
    const auto found = values.find(option);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

std::optional<int> ParseCommandArguments(const Command& command, std::span<const std::string> args,
                                         CommandArguments& parsed, Console& console) {
    // --help wins over every other mistake on the line.
    for (const std::string& arg : args) {
        // Words after "--" are operands, so a "--help" there asks for nothing.
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            console.out << command.help;
            return kExitSuccess;
        }
    }
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is an operand: it names a standard stream.
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Only the first "=" splits: "--name=a=b" gives the value "a=b". Without one, equals is
        // npos and substr takes the whole word.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const auto option = std::find_if(command.options.begin(), command.options.end(),
                                         [&](const OptionSyntax& o) { return o.name == name; });
        if (option == command.options.end()) return UsageError(command, "unknown option '" + name + "'", console);
        if (!option->TakesValue()) {
            if (equals != std::string::npos) return UsageError(command, name + " takes no value", console);
            parsed.flags.insert(name);
        } else if (equals != std::string::npos) {
            parsed.values[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, so "--output -" works; a repeated
            // option keeps its last value.
            parsed.values[name] = args[++i];
        } else {
            return UsageError(command, name + " needs a value", console);
        }
    }
    // Counted only now, since options may stand between operands.
    const bool tooFew = parsed.operands.size() < command.operands;
    if (tooFew || (parsed.operands.size() > command.operands && !command.moreOperands)) {
        const std::string expected = (command.moreOperands ? "at least " : "") + std::to_string(command.operands) +
                                     (command.operands == 1 ? " operand" : " operands");
        return UsageError(command, "expected " + expected + ", got " + std::to_string(parsed.operands.size()), console);
    }
    return std::nullopt;
}

}  // namespace qev::cli
