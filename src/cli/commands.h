// The qevban commands. Each takes the arguments after its name, writes to the
// console and returns the exit status.
#pragma once

#include <span>
#include <string>

#include "console.h"

namespace qev::cli {

int RunShow(std::span<const std::string> args, Console& console);
int RunFind(std::span<const std::string> args, Console& console);
int RunPurge(std::span<const std::string> args, Console& console);
int RunRewrite(std::span<const std::string> args, Console& console);
int RunExport(std::span<const std::string> args, Console& console);
int RunImport(std::span<const std::string> args, Console& console);
int RunBan(std::span<const std::string> args, Console& console);
int RunUnban(std::span<const std::string> args, Console& console);

}  // namespace qev::cli
