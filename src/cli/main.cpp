// qevban: inspect, purge and convert QEV ban files from scripts and cron.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "qevban.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return qev::cli::RunQevban(args, std::cout, std::cerr);
    } catch (const std::exception& e) {  // out of memory, say: still one line and status 2
        std::cerr << "qevban: " << e.what() << '\n';
        return 2;
    }
}
