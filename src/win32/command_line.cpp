#include "command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "cell_text.h"

#ifndef QEV_VERSION
#define QEV_VERSION "unknown"
#endif

namespace qev {

EditorCommandLine ParseEditorCommandLine(const std::vector<std::wstring>& args) {
    EditorCommandLine line;
    for (const std::wstring& arg : args) {
        if (arg == L"--help" || arg == L"-h" || arg == L"-?" || arg == L"/?")
            line.help = true;
        else if (arg == L"--version" || arg == L"-v")
            line.version = true;
        else if (!line.file)
            line.file = arg;
    }
    return line;
}

std::vector<std::wstring> ProcessArguments() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> list;
    for (int i = 1; args && i < count; ++i) list.emplace_back(args[i]);
    LocalFree(args);
    return list;
}

std::wstring HelpText() {
    return Wide(
        "Usage: qev-ban-editor [FILE]\r\n\r\n"
        "Edit the ban files of the QEV anti-cheat as a table: the ban list qev_ban.dat "
        "or the ban log qev_ban.log. A path whose last character is t or T is a ban "
        "list, any other a ban log. See also qevban.exe for scripts.\r\n\r\n"
        "FILE\tThe ban file to open at start.\r\n"
        "--help\tThis help.\r\n"
        "--version\tThe version.");
}

std::wstring VersionText() {
    return Wide("qev-ban-editor " QEV_VERSION);
}

}  // namespace qev
