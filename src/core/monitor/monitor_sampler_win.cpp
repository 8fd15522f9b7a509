/*
 * Fills the sampler's structures from Win32 calls; each reader returns false and leaves out
 * untouched when its call fails.
 */
#include "monitor/monitor_sampler.h"

#include <windows.h>

namespace quenra::monitor {

namespace {

std::uint64_t ticks(const FILETIME &time) {
    return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

bool readCpuTimes(CpuTimes &out) {
    FILETIME idle, kernel, user;
    if (!GetSystemTimes(&idle, &kernel, &user))
        return false;
    // Kernel time includes the idle time.
    out.idle = ticks(idle);
    // Kernel 900 with 700 of it idle, plus user 100, gives total 1000 and idle 700.
    out.total = ticks(kernel) + ticks(user);
    return true;
}

bool readMemory(MemoryFigures &out) {
    MEMORYSTATUSEX status;
    // The call fails unless dwLength is set first.
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return false;
    out.totalKB = status.ullTotalPhys / 1024;
    out.availableKB = status.ullAvailPhys / 1024;
    return true;
}

bool isFixedDisk(const fs::NativeString &rootPath, const std::string &, const std::string &) {
    // GetDriveTypeW wants a trailing backslash, so "C:" is completed on a copy.
    fs::NativeString root = rootPath;
    if (!root.empty() && root.back() != L'\\' && root.back() != L'/')
        root.push_back(L'\\');
    return GetDriveTypeW(root.c_str()) == DRIVE_FIXED;
}

} // namespace quenra::monitor
