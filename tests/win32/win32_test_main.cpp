// The Windows window's test program, run under Wine. Besides its tests it
// has two modes that print or write what a person looks at:
//   win32_tests --screenshot=FILE.png   the window on the example ban log,
//                                       as the screen shows it
//   win32_tests --figures ROWS          Open to the first painted rows of a
//                                       generated ban log of ROWS lines (wall
//                                       and CPU time), beside the file read
//                                       into fresh memory and the core's own
//                                       load, and the peak memory (one size a
//                                       process); then End, Home and Delete
//                                       old on it, and the editor dialog on
//                                       a cell of 10 MB
//   win32_tests --probe-window          the row count and first cell of the
//                                       editor's window in another process
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Unit1.h"
#include "ban_file.h"
#include "bench_files.h"
#include "platform.h"
#include "png_file.h"
#include "purge_old_entries.h"
#include "test_support.h"
#include "window_figures.h"
#include "window_fixture.h"
#include "window_probe.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void ShowNow(qev::TForm1& form) {
    ShowWindow(form.Handle(), SW_SHOW);
    SetForegroundWindow(form.Handle());
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

int Screenshot(const fs::path& out) {
    qev::test::TempDir dir;
    const fs::path log = dir / "qev_ban.log";
    fs::copy_file(qev::test::ExampleFile("qev_ban.log"), log);
    qev::Win32Platform platform;
    qev::TForm1 form(platform);
    form.Create();
    ShowNow(form);
    if (!form.OpenFile(log.wstring())) return 1;
    form.Document().Select(2);
    // Let the window manager and the server catch up before the picture.
    for (int i = 0; i < 20; ++i) {
        ShowNow(form);
        Sleep(50);
    }
    if (!qev::test::SaveWindowPicture(form.Handle(), out)) {
        std::fprintf(stderr, "no picture of the window could be taken\n");
        return 1;
    }
    std::printf("%s\n", out.string().c_str());
    return 0;
}

// The process's CPU time so far (all threads, user and kernel), in seconds.
double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    const auto seconds = [](const FILETIME& t) {
        return static_cast<double>(std::uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// The floor of any load: the file's bytes read into memory not touched
// before, as one block; seconds of wall time, or below 0 on a failure.
double ReadIntoFreshMemory(const fs::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    const auto start = Clock::now();
    const auto bytes = static_cast<std::size_t>(size.QuadPart);
    const std::unique_ptr<char[]> block(new char[bytes]);
    std::size_t done = 0;
    DWORD got = 0;
    while (done < bytes) {
        const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes - done, std::size_t{1} << 30));
        if (!ReadFile(file, block.get() + done, want, &got, nullptr) || got == 0) break;
        done += got;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    CloseHandle(file);
    return done == bytes ? seconds : -1;
}

int Figures(int rows) {
    qev::test::TempDir dir;
    const fs::path log = dir / "qev_ban.log";
    bench::MakeBanLog(log, rows, static_cast<qev::BanTime>(std::time(nullptr)));
    const double floor = ReadIntoFreshMemory(log);
    // The core's own load of the same file, for comparison.
    const auto loading = Clock::now();
    double corePurge = 0;
    {
        qev::BanTable table;
        if (qev::LoadBanFile(log, table)) return 1;
        const auto purging = Clock::now();
        qev::PurgeOldEntries(table, static_cast<qev::BanTime>(std::time(nullptr)));
        corePurge = std::chrono::duration<double>(Clock::now() - purging).count();
    }
    const double loaded = std::chrono::duration<double>(Clock::now() - loading).count() - corePurge;
    qev::test::QuietPlatform platform;
    qev::TForm1 form(platform);
    form.Create();
    ShowNow(form);
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = Clock::now();
    if (!form.OpenFile(log.wstring())) return 1;
    const double opened = std::chrono::duration<double>(Clock::now() - start).count();
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const double painted = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::printf(
        "%d rows: file read into fresh memory %.2f s, core load %.2f s, document open %.2f s, open to first paint "
        "%.2f s (CPU %.2f s), peak memory %.0f MiB, %d rows listed\n",
        rows, floor, loaded, opened, painted, cpu, static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0),
        ListView_GetItemCount(form.ListView1));
    qev::test::PrintListFigures(form, corePurge);
    return qev::test::PrintEditorFigures();
}

}  // namespace

int main(int argc, char** argv) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (argc == 2 && std::string(argv[1]).rfind("--screenshot=", 0) == 0)
        return Screenshot(fs::path(std::string(argv[1]).substr(13)));
    if (argc == 2 && std::string(argv[1]) == "--probe-window") return qev::test::ProbeEditorWindow(60);
    if (argc == 3 && std::string(argv[1]) == "--figures") return Figures(std::atoi(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
