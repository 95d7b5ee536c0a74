#pragma once
// The resident memory of the benchmark process as the kernel counts it: what
// is resident now, the highest since the count was last started again, and
// starting it again.

#include <fstream>
#include <sstream>
#include <string>

namespace benchsupport
{

// A value of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when missing.
inline double StatusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) != 0)
            continue;
        std::istringstream value(line.substr(key.size() + 1));
        double kib = 0;
        value >> kib;
        return kib * 1024;
    }
    return 0;
}

// The high-water mark of the resident memory starts again from what is
// resident now.
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace benchsupport
