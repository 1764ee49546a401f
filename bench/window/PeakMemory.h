#pragma once
// The peak memory of this process so far (VmHWM), for the benchmark probes that print it.

#include <fstream>
#include <string>

// In KiB; 0 where the system does not say.
inline long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}
