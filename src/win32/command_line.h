// The editor's command line: one optional FILE to open at start, --help and
// --version answered in a message box (a window program has no console).
// Any other argument is the file (.\--help opens a file of that name).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qev {

struct EditorCommandLine {
    bool help = false;
    bool version = false;
    std::optional<std::wstring> file;
};

// args without the program's own name.
EditorCommandLine ParseEditorCommandLine(const std::vector<std::wstring>& args);
// The arguments of this process, without the program's own name.
std::vector<std::wstring> ProcessArguments();

std::wstring HelpText();
std::wstring VersionText();

}  // namespace qev
