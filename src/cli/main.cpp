// qevban: inspect, purge and convert QEV ban files from scripts and cron.
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "file_save.h"
#include "qevban.h"

namespace {

// Ctrl+C or a kill during a save: the temporary file goes, then the program
// ends by the signal as it would have without this handler.
extern "C" void EndOnSignal(int signal) {
    qev::RemoveTemporaryFileNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // A signal the caller ignores (nohup, a background job) stays ignored.
    auto handle = [](int s) {
        if (std::signal(s, EndOnSignal) == SIG_IGN) std::signal(s, SIG_IGN);
    };
    handle(SIGINT);
    handle(SIGTERM);
#ifdef SIGHUP
    handle(SIGHUP);
#endif
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return qev::cli::RunQevban(args, std::cout, std::cerr);
    } catch (const std::exception& e) {  // out of memory, say: still one line and status 2
        std::cerr << "qevban: " << e.what() << '\n';
        return 2;
    }
}
