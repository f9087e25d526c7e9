#include "qevban.h"

#include <iostream>
#include <span>

#include "command_table.h"
#include "console.h"
#include "table_loading.h"
#include "zone_model.h"

#ifndef QEV_VERSION
#define QEV_VERSION "unknown"
#endif

namespace qev::cli {
namespace {

int UnknownCommand(Console& console, const std::string& name) {
    return ReportError(console, "unknown command '" + name + "' (try 'qevban --help')");
}

int Dispatch(const std::vector<std::string>& args, Console& console) {
    if (args.empty()) return ReportError(console, "no command given (try 'qevban --help')");
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        if (args.size() == 1) {
            console.out << GeneralHelp();
            return kExitSuccess;
        }
        const Command* command = FindCommand(args[1]);
        if (command == nullptr) return UnknownCommand(console, args[1]);
        console.out << command->help;
        return kExitSuccess;
    }
    if (first == "--version") {
        console.out << "qevban " << QevbanVersion() << '\n';
        return kExitSuccess;
    }
    const Command* command = FindCommand(first);
    if (command == nullptr) return UnknownCommand(console, first);
    // The C library quietly takes a zone it lacks as UTC; every ban time
    // would then be off without a word.
    if (const auto zone = UnknownTimeZone())
        ReportWarning(console,
                      "TZ '" + *zone + "' is not a known time zone; using " + std::string(UnknownTimeZoneStandIn()));
    CommandArguments parsed;
    if (auto status = ParseCommandArguments(*command, std::span<const std::string>(args).subspan(1), parsed, console))
        return *status;
    if (auto status = ApplyFileOptions(*command, parsed, console)) return *status;
    return command->run(*command, parsed, console);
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
