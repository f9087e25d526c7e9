// qevban rewrite IN OUT
#include "ban_file.h"
#include "command_line.h"
#include "commands.h"
#include "table_loading.h"

namespace qev::cli {

int RunRewrite(std::span<const std::string> args, Console& console) {
    static const CommandSyntax kSyntax{"rewrite", {}, 2};
    CommandArguments parsed;
    if (auto status = ParseCommandArguments(kSyntax, args, parsed, console)) return *status;

    BanTable table;
    if (!LoadTableOrReport(parsed.operands[0], table, console)) return kExitError;
    // SaveBanFile checks every row before it creates anything.
    if (auto error = SaveBanFile(table, parsed.operands[1])) return ReportError(console, *error);
    return kExitSuccess;
}

}  // namespace qev::cli
