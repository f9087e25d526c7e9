// The qevban commands, as the command table runs them: each takes its entry
// and the arguments after its name parsed by that entry, writes to the
// console and returns the exit status.
#pragma once

#include "command_line.h"
#include "console.h"

namespace qev::cli {

int RunShow(const Command& command, const CommandArguments& parsed, Console& console);
int RunFind(const Command& command, const CommandArguments& parsed, Console& console);
int RunPurge(const Command& command, const CommandArguments& parsed, Console& console);
int RunMerge(const Command& command, const CommandArguments& parsed, Console& console);
int RunRewrite(const Command& command, const CommandArguments& parsed, Console& console);
int RunExport(const Command& command, const CommandArguments& parsed, Console& console);
int RunImport(const Command& command, const CommandArguments& parsed, Console& console);
int RunBan(const Command& command, const CommandArguments& parsed, Console& console);
int RunUnban(const Command& command, const CommandArguments& parsed, Console& console);
int RunSync(const Command& command, const CommandArguments& parsed, Console& console);
int RunHistory(const Command& command, const CommandArguments& parsed, Console& console);

}  // namespace qev::cli
