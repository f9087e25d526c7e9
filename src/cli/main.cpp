// qevban: inspect, purge and convert QEV ban files from scripts and cron.
#include <iostream>
#include <string>
#include <vector>

#include "qevban.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qev::cli::RunQevban(args, std::cout, std::cerr);
}
