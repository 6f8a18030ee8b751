// How long the process has been running: the wall time since it was started (to the system
// clock's tick) and the CPU time of all its threads. The game reports its first frame shown in
// these terms, and bench/startup.sh's one-quad program reports its own alike.
#pragma once

#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

namespace vx::desktop {

struct SinceLaunch {
    double wallMs = 0;  // 0 where the system does not say when the process started
    double cpuMs = 0;
};

inline SinceLaunch sinceLaunch() {
    SinceLaunch since;
    timespec now{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) == 0) since.cpuMs = double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    // The start time is field 22 of /proc/self/stat, in clock ticks since boot; the name in
    // field 2 may hold spaces, so the count starts after its closing parenthesis.
    std::ifstream file("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int i = 3; i < 22; ++i) fields >> field;
    unsigned long long startTicks = 0;
    timespec boot{};
    if (fields >> startTicks && clock_gettime(CLOCK_BOOTTIME, &boot) == 0)
        since.wallMs = (double(boot.tv_sec) + double(boot.tv_nsec) / 1e9 - double(startTicks) / double(sysconf(_SC_CLK_TCK))) * 1e3;
    return since;
}

// "first frame shown 212 ms after launch, 148 ms CPU"
inline std::string firstFrameShown(SinceLaunch since = sinceLaunch()) {
    std::ostringstream line;
    line.setf(std::ios::fixed);
    line.precision(0);
    line << "first frame shown " << since.wallMs << " ms after launch, " << since.cpuMs << " ms CPU";
    return line.str();
}

}  // namespace vx::desktop
