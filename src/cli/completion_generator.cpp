// Writes qevban's shell completions at build time:
//   qevban-completion TEMPLATE OUTPUT
// fills the template's placeholders from the command table; the template's
// name (qevban.bash.in, qevban.zsh.in, qevban.fish.in) says the shell.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "command_table.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: qevban-completion TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "qevban-completion: cannot read " << argv[1] << '\n';
        return 1;
    }
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string filled;
    try {
        const std::string name = argv[1];
        if (name.ends_with(".zsh.in"))
            filled = qev::cli::ZshCompletion(script);
        else if (name.ends_with(".fish.in"))
            filled = qev::cli::FishCompletion(script);
        else
            filled = qev::cli::BashCompletion(script);
    } catch (const std::exception& e) {
        std::cerr << "qevban-completion: " << argv[1] << ": " << e.what() << '\n';
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << filled;
    out.close();
    if (!out) {
        // No half-written script for the next build to take as done.
        std::remove(argv[2]);
        std::cerr << "qevban-completion: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
