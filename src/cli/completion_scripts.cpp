// The shell completions of qevban, filled from the command table at build
// time: each shell's template in completion/ with its placeholders replaced.
#include <algorithm>
#include <stdexcept>

#include "command_table.h"

namespace qev::cli {
namespace {

// Where the placeholder stands in script; a placeholder the script lacks is
// a fault of the build, not of a user.
std::size_t Find(const std::string& script, std::string_view placeholder) {
    const std::size_t at = script.find(placeholder);
    if (at == std::string::npos) throw std::runtime_error("the completion script has no " + std::string(placeholder));
    return at;
}

void Fill(std::string& script, std::string_view placeholder, const std::string& text) {
    script.replace(Find(script, placeholder), placeholder.size(), text);
}

// Lines filled in at a placeholder stand one under the other, indented as
// the placeholder is.
std::string IndentOf(const std::string& script, std::string_view placeholder) {
    const std::size_t at = Find(script, placeholder);
    const std::size_t lineStart = script.rfind('\n', at) + 1;
    return script.substr(lineStart, at - lineStart);
}

std::string JoinLines(const std::vector<std::string>& lines, const std::string& indent) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n" + indent) + line;
    return text;
}

// The options of every command whose value is of this sort, once each, as a
// bash case pattern: "--now | --column".
std::string OptionPattern(OptionValue value) {
    std::vector<std::string_view> names;
    for (const Command& command : Commands())
        for (const OptionSyntax& option : command.options)
            if (option.value == value && std::find(names.begin(), names.end(), option.name) == names.end())
                names.push_back(option.name);
    std::string pattern;
    for (std::string_view name : names) pattern += (pattern.empty() ? "" : " | ") + std::string(name);
    return pattern;
}

std::string CommandNames() {
    std::string names;
    for (const Command& command : Commands()) names += (names.empty() ? "" : " ") + std::string(command.name);
    return names;
}

// Text in single quotes for zsh and bash ('it'\''s'); fish escapes \' itself.
std::string ShellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
std::string FishQuoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// One option as _arguments takes it: "--json", "--now=:value: ",
// "--output=:file:_files", "--kind=:kind:(list log)".
std::string ZshOptionSpec(const OptionSyntax& option) {
    const std::string name(option.name);
    switch (option.value) {
        case OptionValue::None: return name;
        case OptionValue::Text: return name + "=:" + name.substr(2) + ": ";
        case OptionValue::Path: return name + "=:file:_files";
        case OptionValue::Kind: return name + "=:kind:(list log)";
    }
    return name;
}

// The colons of a zsh description are escaped: "name:what it does".
std::string ZshDescribed(std::string_view name, std::string_view summary) {
    std::string item(name);
    item += ':';
    for (char c : summary) item += c == ':' ? std::string("\\:") : std::string(1, c);
    return ShellQuoted(item);
}

}  // namespace

std::string BashCompletion(std::string_view script) {
    std::string filled(script);
    const std::string indent = IndentOf(filled, "@COMMAND_OPTIONS@");
    std::vector<std::string> cases;
    for (const Command& command : Commands()) {
        std::string options;
        for (const OptionSyntax& option : command.options)
            options += (options.empty() ? "" : " ") + std::string(option.name);
        cases.push_back(std::string(command.name) + ") options=\"" + options + "\" ;;");
    }
    Fill(filled, "@COMMANDS@", CommandNames());
    Fill(filled, "@COMMAND_OPTIONS@", JoinLines(cases, indent));
    Fill(filled, "@TEXT_OPTIONS@", OptionPattern(OptionValue::Text));
    Fill(filled, "@PATH_OPTIONS@", OptionPattern(OptionValue::Path));
    return filled;
}

std::string ZshCompletion(std::string_view script) {
    std::string filled(script);
    std::vector<std::string> described;
    for (const Command& command : Commands()) described.push_back(ZshDescribed(command.name, command.summary));
    const std::string caseIndent = IndentOf(filled, "@COMMAND_ARGUMENTS@");
    std::vector<std::string> cases;
    for (const Command& command : Commands()) {
        std::string line = std::string(command.name) + ") _arguments";
        for (const OptionSyntax& option : command.options) line += " " + ShellQuoted(ZshOptionSpec(option));
        cases.push_back(line + " '--help' '*:file:_files' ;;");
    }
    Fill(filled, "@COMMANDS@", JoinLines(described, IndentOf(filled, "@COMMANDS@")));
    Fill(filled, "@COMMAND_ARGUMENTS@", JoinLines(cases, caseIndent));
    return filled;
}

std::string FishCompletion(std::string_view script) {
    std::string filled(script);
    std::vector<std::string> lines;
    for (const Command& command : Commands()) {
        const std::string name(command.name);
        const std::string when = "-n " + FishQuoted("__fish_seen_subcommand_from " + name);
        lines.push_back("complete -c qevban -n __fish_use_subcommand -a " + name + " -d " +
                        FishQuoted(command.summary));
        lines.push_back("complete -c qevban " + when + " -F");
        for (const OptionSyntax& option : command.options) {
            // A long option by its name after "--", a short one (-v) by its letter.
            const bool shortOption = !option.name.starts_with("--");
            std::string line = "complete -c qevban " + when + (shortOption ? " -s " : " -l ") +
                               std::string(option.name.substr(shortOption ? 1 : 2));
            if (option.value == OptionValue::Text) line += " -x";
            if (option.value == OptionValue::Path) line += " -r -F";
            if (option.value == OptionValue::Kind) line += " -x -a 'list log'";
            lines.push_back(line);
        }
        lines.push_back("complete -c qevban " + when + " -l help");
    }
    Fill(filled, "@COMMANDS@", CommandNames());
    Fill(filled, "@COMMAND_COMPLETIONS@", JoinLines(lines, IndentOf(filled, "@COMMAND_COMPLETIONS@")));
    return filled;
}

}  // namespace qev::cli
