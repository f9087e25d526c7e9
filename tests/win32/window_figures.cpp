#include "window_figures.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "Unit1.h"
#include "platform.h"
#include "resource_ids.h"
#include "test_support.h"

namespace qev::test {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void DrawNow(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// A key pressed in the list, as the list takes it: the seconds until it was
// taken, and until what it changed was drawn.
std::pair<double, double> KeySeconds(TForm1& form, UINT key) {
    SetFocus(form.ListView1);
    const auto start = Clock::now();
    SendMessageW(form.ListView1, WM_KEYDOWN, key, 1);
    SendMessageW(form.ListView1, WM_KEYUP, key, 1u << 30 | 1u << 31 | 1);
    const double taken = Since(start);
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return {taken, Since(start)};
}

double CommandSeconds(TForm1& form, int id) {
    const auto start = Clock::now();
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    DrawNow(form.Handle());
    return Since(start);
}

// The dialog being timed: the moment Edit was given, the seconds until the
// dialog showed drawn, and the button that then closes it.
struct EditorTiming {
    TForm2* editor = nullptr;
    Clock::time_point start;
    double shown = -1;
    HWND closeWith = nullptr;
} timing;

// A thread timer inside the dialog's own loop: its messages come after the
// dialog's paints.
void CALLBACK DialogShown(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!IsWindowVisible(timing.editor->Handle())) return;
    KillTimer(nullptr, timer);
    DrawNow(timing.editor->Handle());
    timing.shown = Since(timing.start);
    SendMessageW(timing.closeWith, BM_CLICK, 0, 0);
}

// Edit on the selected row: the seconds until the dialog shows drawn; then
// button (OK or Cancel) closes it.
double EditorSeconds(TForm1& form, HWND button) {
    timing = {&form.Form2(), Clock::now(), -1, button};
    SetTimer(nullptr, 0, 1, DialogShown);
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(IDM_N1, 0), 0);
    DrawNow(form.Handle());
    return timing.shown;
}

}  // namespace

void PrintListFigures(TForm1& form, double corePurge) {
    const int rows = ListView_GetItemCount(form.ListView1);
    // The slowest of five of each, End and Home in turn.
    std::pair<double, double> end{}, home{};
    const auto slowest = [](std::pair<double, double>& worst, std::pair<double, double> seconds) {
        worst = {std::max(worst.first, seconds.first), std::max(worst.second, seconds.second)};
    };
    for (int i = 0; i < 5; ++i) {
        slowest(end, KeySeconds(form, VK_END));
        slowest(home, KeySeconds(form, VK_HOME));
    }
    const int atHome = ListView_GetNextItem(form.ListView1, -1, LVNI_SELECTED);
    KeySeconds(form, VK_END);
    const int atEnd = ListView_GetNextItem(form.ListView1, -1, LVNI_SELECTED);
    KeySeconds(form, VK_HOME);
    std::printf(
        "End %.3f s (row %d of %d), Home %.3f s (row %d), goal 0.1 s each: the slowest of 5, drawn; "
        "taken before the drawing %.3f and %.3f s\n",
        end.second, atEnd, rows, home.second, atHome, end.first, home.first);
    const double purge = CommandSeconds(form, IDM_DELETEOLD1);
    const int left = ListView_GetItemCount(form.ListView1);
    const double undo = CommandSeconds(form, IDM_UNDO1);
    std::printf("Delete old %.3f s (%d -> %d rows), goal 1 s; the core's purge %.3f s; its undo %.3f s (%d rows)\n",
                purge, rows, left, corePurge, undo, ListView_GetItemCount(form.ListView1));
}

int PrintEditorFigures() {
    TempDir dir;
    const auto path = dir / "huge.log";
    {
        std::ofstream out(path, std::ios::binary);
        const std::string field(10 * 1000 * 1000, 'x');
        for (int i = 0; i < 50; ++i)
            out << "_!ya_!za" << (i == 10 ? field : "Player" + std::to_string(i))
                << "_!zb_!za1_!zb_!za05 Mar 2030 14:30:00_!zb_!za60_!zb_!za10.0.0.1_!zb_!zar_!zb_!zaa_!zb_!yb\r\n";
    }
    QuietPlatform platform;
    TForm1 form(platform);
    form.Create();
    ShowWindow(form.Handle(), SW_SHOW);
    if (!form.OpenFile(path.wstring())) return 1;
    DrawNow(form.Handle());
    form.Document().Select(10);
    // Shown twice: closed by Cancel, then by OK, which writes the row back.
    const double first = EditorSeconds(form, form.Form2().BitBtn2);
    const double again = EditorSeconds(form, form.Form2().BitBtn1);
    std::printf("editor on a 10 MB cell: shown and drawn %.3f s, again %.3f s, goal 1 s%s\n", first, again,
                platform.shown ? " (a message was shown)" : "");
    return first < 0 || again < 0 ? 1 : 0;
}

}  // namespace qev::test
