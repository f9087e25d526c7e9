// qevban: inspect, purge, convert, ban and unban in QEV ban files from
// scripts and cron.
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "file_save.h"
#include "qevban.h"
#include "windows_console.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

// Ctrl+C or a kill during a save: the temporary file goes, then the program
// ends by the signal as it would have without this handler.
extern "C" void EndOnSignal(int signal) {
    qev::RemoveTemporaryFileNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The arguments as UTF-8, whatever the system's code page: on Windows they
// come from the wide command line.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide != nullptr && i < count; ++i) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
        if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), bytes, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    LocalFree(wide);
    (void)argc;
    return args;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Bytes go out as they are: a CSV's CR LF must not become CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    std::ios::sync_with_stdio(false);
#ifdef _WIN32
    // A ban file read from "-" is bytes; text mode would drop the CR of each
    // CR LF and stop at the first 0x1A.
    _setmode(_fileno(stdin), _O_BINARY);
    // A console, though, gets text it can show in any code page.
    qev::cli::WriteConsolesAsUtf16();
#endif
    // A signal the caller ignores (nohup, a background job) stays ignored.
    auto handle = [](int s) {
        if (std::signal(s, EndOnSignal) == SIG_IGN) std::signal(s, SIG_IGN);
    };
    handle(SIGINT);
    handle(SIGTERM);
#ifdef SIGHUP
    handle(SIGHUP);
#endif
    const std::vector<std::string> args = Arguments(argc, argv);
    try {
        return qev::cli::RunQevban(args, std::cin, std::cout, std::cerr);
    } catch (const std::exception& e) {  // out of memory, say: still one line and status 2
        std::cerr << "qevban: " << e.what() << '\n';
        return 2;
    }
}
