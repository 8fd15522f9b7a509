#include "monitor/monitor_sampler.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace quenra::monitor {

namespace {

// Reads the start of a small /proc file; its first lines are all the readers need.
std::string readHead(const char *path, std::size_t limit) {
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    text.resize(limit);
    std::size_t used = 0;
    while (used < limit) {
        const ssize_t n = ::read(fd, text.data() + used, limit - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += std::size_t(n);
    }
    ::close(fd);
    text.resize(used);
    return text;
}

std::string_view skipBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

// Reads one unsigned number after optional blanks; false when there is none.
bool takeNumber(std::string_view &s, std::uint64_t &value) {
    s = skipBlanks(s);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc())
        return false;
    s.remove_prefix(std::size_t(end - s.data()));
    return true;
}

} // namespace

bool parseProcStat(std::string_view text, CpuTimes &out) {
    // First line: "cpu  user nice system idle iowait irq softirq steal guest guest_nice".
    if (text.substr(0, 4) != "cpu ")
        return false;
    std::string_view rest = text.substr(4, text.find('\n') == std::string_view::npos ? std::string_view::npos
                                                                                     : text.find('\n') - 4);
    std::uint64_t fields[8] = {};
    int count = 0;
    while (count < 8 && takeNumber(rest, fields[count]))
        ++count;
    if (count < 4)
        return false;
    // Guest time is already counted in user time, so the first eight fields are the total.
    out.total = 0;
    for (int i = 0; i < count; ++i)
        out.total += fields[i];
    out.idle = fields[3] + (count > 4 ? fields[4] : 0); // idle and waiting for I/O
    return true;
}

bool parseMeminfo(std::string_view text, MemoryFigures &out) {
    bool haveTotal = false, haveAvailable = false;
    std::uint64_t total = 0, available = 0, free = 0, buffers = 0, cached = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        std::uint64_t kb = 0;
        if (!takeNumber(value, kb))
            continue;
        if (key == "MemTotal") {
            total = kb;
            haveTotal = true;
        } else if (key == "MemAvailable") {
            available = kb;
            haveAvailable = true;
        } else if (key == "MemFree") {
            free = kb;
        } else if (key == "Buffers") {
            buffers = kb;
        } else if (key == "Cached") {
            cached = kb;
        }
    }
    if (!haveTotal)
        return false;
    out.totalKB = total;
    // Kernels before 3.14 do not report MemAvailable; free plus caches is its old estimate.
    out.availableKB = std::min(total, haveAvailable ? available : free + buffers + cached);
    return true;
}

bool readCpuTimes(CpuTimes &out) {
    return parseProcStat(readHead("/proc/stat", 1024), out);
}

bool readMemory(MemoryFigures &out) {
    return parseMeminfo(readHead("/proc/meminfo", 8192), out);
}

bool isFixedDisk(const fs::NativeString &rootPath, const std::string &device, const std::string &fsType) {
    // Block devices only: no tmpfs, proc, overlay or network shares; loop devices hold
    // mounted images (snaps), not disks.
    if (device.rfind("/dev/", 0) != 0 || device.rfind("/dev/loop", 0) == 0)
        return false;
    return fsType != "squashfs" && fsType != "iso9660" && fsType != "udf";
}

} // namespace quenra::monitor
