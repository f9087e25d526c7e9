// qevban rewrite IN OUT [--kind list|log]
#include "ban_file.h"
#include "command_line.h"
#include "commands.h"
#include "table_loading.h"

namespace qev::cli {

int RunRewrite(std::span<const std::string> args, Console& console) {
    static const CommandSyntax kSyntax{"rewrite", {kKindOption}, 2};
    CommandArguments parsed;
    if (auto status = ParseCommandArguments(kSyntax, args, parsed, console)) return *status;
    std::optional<BanFileKind> kind;
    if (auto status = ParseKindOption(kSyntax, parsed, kind, console)) return *status;
    const std::string& target = parsed.operands[1];

    BanTable table;
    if (!LoadTableOrReport(parsed.operands[0], table, console, {.kind = kind})) return kExitError;
    // Every row is checked before anything is created or written.
    if (auto status = WriteTableOrReport(table, target, kind, console)) return *status;
    return kExitSuccess;
}

}  // namespace qev::cli
