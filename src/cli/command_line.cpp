#include "command_line.h"

#include <algorithm>

#include "help.h"

namespace qev::cli {
namespace {

int UsageError(const CommandSyntax& syntax, const std::string& what, Console& console) {
    return ReportError(
        console, std::string(syntax.name) + ": " + what + " (try 'qevban " + std::string(syntax.name) + " --help')");
}

}  // namespace

std::optional<std::string> CommandArguments::Value(std::string_view option) const {
    const auto found = values.find(option);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

std::optional<int> ParseCommandArguments(const CommandSyntax& syntax, std::span<const std::string> args,
                                         CommandArguments& parsed, Console& console) {
    // --help wins over every other mistake on the line.
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            console.out << CommandHelp(syntax.name);
            return kExitSuccess;
        }
    }
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const auto option = std::find_if(syntax.options.begin(), syntax.options.end(),
                                         [&](const OptionSyntax& o) { return o.name == name; });
        if (option == syntax.options.end()) return UsageError(syntax, "unknown option '" + name + "'", console);
        if (!option->takesValue) {
            if (equals != std::string::npos) return UsageError(syntax, name + " takes no value", console);
            parsed.flags.insert(name);
        } else if (equals != std::string::npos) {
            parsed.values[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            parsed.values[name] = args[++i];
        } else {
            return UsageError(syntax, name + " needs a value", console);
        }
    }
    if (parsed.operands.size() != syntax.operands) {
        const std::string expected =
            std::to_string(syntax.operands) + (syntax.operands == 1 ? " operand" : " operands");
        return UsageError(syntax, "expected " + expected + ", got " + std::to_string(parsed.operands.size()), console);
    }
    return std::nullopt;
}

}  // namespace qev::cli
