// qevban, the command-line companion of the ban editor: the whole program
// behind an entry point that tests can call in-process.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qev::cli {

// The version that --version prints.
std::string_view QevbanVersion();

// Runs one command line (without the program name) and returns the exit
// status: 0 success, 1 find found nothing or unban no row, 2 any error. "-"
// as an input reads in.
int RunQevban(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
// The same with std::cin as standard input.
int RunQevban(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qev::cli
