// Entry point: the main window with its hidden editor dialog, then the
// message loop until the main window closes. One optional argument names a
// ban file to open at once; --help and --version answer in a message box.
#include <windows.h>
#include <commctrl.h>

#include "Unit1.h"
#include "cell_text.h"
#include "command_line.h"
#include "exception_text.h"
#include "platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    const qev::EditorCommandLine line = qev::ParseEditorCommandLine(qev::ProcessArguments());
    if (line.help || line.version) {
        MessageBoxW(nullptr, (line.help ? qev::HelpText() : qev::VersionText()).c_str(),
                    qev::ApplicationTitle().c_str(), MB_OK);
        return 0;
    }
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // The platform outlives the handlers below, which need it to show an
    // exception.
    qev::Win32Platform platform;
    try {
        qev::TForm1 form(platform);
        form.quitOnDestroy = true;
        form.Create();
        ShowWindow(form.Handle(), show);
        UpdateWindow(form.Handle());
        if (line.file) form.OpenGivenFile(*line.file);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (form.TranslateKeys(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    } catch (const std::exception& e) {
        platform.ShowException(nullptr, qev::Wide(qev::ExceptionText(e)));
    } catch (...) {
        platform.ShowException(nullptr, std::wstring());
    }
    return 0;
}
