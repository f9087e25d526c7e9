#include "qevban.h"

#include <iostream>
#include <span>

#include "commands.h"
#include "console.h"
#include "help.h"
#include "zone_model.h"

#ifndef QEV_VERSION
#define QEV_VERSION "unknown"
#endif

namespace qev::cli {
namespace {

using CommandFunction = int (*)(std::span<const std::string>, Console&);

struct NamedCommand {
    std::string_view name;
    CommandFunction run;
};

constexpr NamedCommand kCommands[] = {
    {"show", RunShow},     {"find", RunFind},     {"purge", RunPurge}, {"rewrite", RunRewrite},
    {"export", RunExport}, {"import", RunImport}, {"ban", RunBan},     {"unban", RunUnban},
};

CommandFunction FindCommand(std::string_view name) {
    for (const NamedCommand& command : kCommands)
        if (command.name == name) return command.run;
    return nullptr;
}

int Dispatch(const std::vector<std::string>& args, Console& console) {
    if (args.empty()) return ReportError(console, "no command given (try 'qevban --help')");
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        if (args.size() > 1 && FindCommand(args[1]) == nullptr)
            return ReportError(console, "unknown command '" + args[1] + "' (try 'qevban --help')");
        console.out << (args.size() > 1 ? CommandHelp(args[1]) : GeneralHelp());
        return kExitSuccess;
    }
    if (first == "--version") {
        console.out << "qevban " << QevbanVersion() << '\n';
        return kExitSuccess;
    }
    const CommandFunction run = FindCommand(first);
    if (run == nullptr) return ReportError(console, "unknown command '" + first + "' (try 'qevban --help')");
    // The C library quietly takes a zone it lacks as UTC; every ban time
    // would then be off without a word.
    if (const auto zone = UnknownTimeZone())
        ReportWarning(console, "TZ '" + *zone + "' is not a known time zone; using UTC");
    return run(std::span<const std::string>(args).subspan(1), console);
}

}  // namespace

std::string_view QevbanVersion() {
    return QEV_VERSION;
}

int RunQevban(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return RunQevban(args, std::cin, out, err);
}

int RunQevban(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    Console console{out, err, &in};
    const int status = Dispatch(args, console);
    out.flush();
    // Output that did not arrive (a full disk, a closed pipe) must not pass
    // for success in a script.
    // A command that already failed has said so in its own line.
    if (!out && status != kExitError) return ReportError(console, "standard output: write failed");
    return status;
}

}  // namespace qev::cli
