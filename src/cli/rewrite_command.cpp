// qevban rewrite: load a ban file and write its table to another.
// Its options, operands and help are its entry in command_table.cpp.
#include "ban_file.h"
#include "command_line.h"
#include "commands.h"
#include "table_loading.h"

namespace qev::cli {

int RunRewrite(const Command& command, const CommandArguments& parsed, Console& console) {
    std::optional<BanFileKind> kind;
    if (auto status = ParseKindOption(command, parsed, kind, console)) return *status;
    const std::string& target = parsed.operands[1];

    BanTable table;
    if (!LoadTableOrReport(parsed.operands[0], table, console, {.kind = kind})) return kExitError;
    // Every row is checked before anything is created or written.
    if (auto refused = OverwritesBanFile(target, parsed.operands[0], false, kind))
        return ReportError(console, *refused);
    if (auto status = WriteTableOrReport(table, target, kind, console)) return *status;
    return kExitSuccess;
}

}  // namespace qev::cli
