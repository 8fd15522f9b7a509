#pragma once

// The per-OS readings behind the monitor: plain C++ with no Qt types, so that the Windows
// backend builds with mingw-w64 too. Linux reads /proc; Windows asks GetSystemTimes,
// GlobalMemoryStatusEx and GetDriveTypeW. Nothing here starts a process.

#include "fs/native_path.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quenra::monitor {

// Processor time since boot in the system's own ticks, summed over all processors.
struct CpuTimes {
    std::uint64_t idle = 0;
    std::uint64_t total = 0;
};

struct MemoryFigures {
    std::uint64_t totalKB = 0;
    std::uint64_t availableKB = 0;
};

bool readCpuTimes(CpuTimes &out);
bool readMemory(MemoryFigures &out);

// Load in percent between two readings; negative when no time passed between them.
double loadBetween(const CpuTimes &before, const CpuTimes &after);

// Whether a mounted volume is a local fixed disk worth showing.
bool isFixedDisk(const fs::NativeString &rootPath, const std::string &device, const std::string &fsType);

#ifndef _WIN32
// The parsing halves of the Linux readers, for the text of /proc/stat and /proc/meminfo.
bool parseProcStat(std::string_view text, CpuTimes &out);
bool parseMeminfo(std::string_view text, MemoryFigures &out);
#endif

} // namespace quenra::monitor
