// What a benchmark reads of its own process: resident memory from
// /proc/self/status and the wall and CPU clocks.
#pragma once

#include <time.h>

#include <chrono>
#include <fstream>
#include <string>

namespace bench {

// A "Vm...:" figure of /proc/self/status in KiB (VmRSS now, VmHWM the peak);
// 0 where there is none.
inline long StatusKib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return 0;
}

// The seconds of wall and CPU time (user + system, all threads) since it was made.
class Stopwatch {
public:
    double Wall() const { return std::chrono::duration<double>(Clock::now() - wall_).count(); }
    double Cpu() const { return CpuNow() - cpu_; }

private:
    using Clock = std::chrono::steady_clock;
    static double CpuNow() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
    Clock::time_point wall_ = Clock::now();
    double cpu_ = CpuNow();
};

}  // namespace bench
