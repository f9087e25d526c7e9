/*
 * Waits for the editor's window in another process, prints its row count and first cell, and then
 * asks it to close. The cell's text needs a detour through the other process's memory, because the
 * list follows the pointers it is given in its own address space.
 */
#include "window_probe.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "cell_text.h"

namespace qev::test {
namespace {

// The text of a cell of a list in another process: the item and its text
// room are placed in that process's memory.
std::wstring RemoteCellText(HWND list, int row, int column) {
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return {};
    constexpr int kRoom = 512;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kRoom * sizeof(wchar_t), MEM_COMMIT,
                                  PAGE_READWRITE);
    std::wstring text(kRoom, L'\0');
    if (remote) {
        LVITEMW item{};
        item.iSubItem = column;
        item.cchTextMax = kRoom;
        // The text room follows the item in the same block. This address is valid only in the
        // other process, so it is read back with ReadProcessMemory.
        item.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + sizeof(LVITEMW));
        WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
        const auto n = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote));
        ReadProcessMemory(process, item.pszText, text.data(), kRoom * sizeof(wchar_t), nullptr);
        text.resize(static_cast<std::size_t>(n));
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return text;
}

}  // namespace

int ProbeEditorWindow(int seconds) {
    // Ten tries a second: 60 seconds make 600 tries. The pause is in the loop header, so continue
    // waits too.
    for (int tries = 0; tries < seconds * 10; ++tries, Sleep(100)) {
        HWND form = FindWindowW(L"TForm1", nullptr);
        HWND list = form ? FindWindowExW(form, nullptr, WC_LISTVIEWW, nullptr) : nullptr;
        const int rows = list ? ListView_GetItemCount(list) : 0;
        // A window whose list is still empty counts as not ready.
        if (rows == 0) continue;
        std::printf("%d rows, first cell %s\n", rows, Utf8(RemoteCellText(list, 0, 0)).c_str());
        // Posted rather than sent, so the probe does not wait for the window to close.
        PostMessageW(form, WM_CLOSE, 0, 0);
        return 0;
    }
    std::fprintf(stderr, "no editor window with rows came in %d s\n", seconds);
    return 1;
}

}  // namespace qev::test
