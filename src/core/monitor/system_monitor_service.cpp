#include "monitor/system_monitor_service.h"

#include "system/drive_space.h"

#include <cmath>
#include <thread>

namespace quenra {

namespace {

using namespace std::chrono_literals;

// A reading older than this no longer describes "now"; a fresh short window is taken.
constexpr auto kStaleReading = 10s;
constexpr auto kFirstWindow = 250ms;

qint64 roundedGB(qint64 bytes) {
    return qint64(std::llround(double(bytes) / 1073741824.0));
}

qint64 roundedMB(std::uint64_t kb) {
    return qint64(std::llround(double(kb) / 1024.0));
}

} // namespace

double SystemMonitorService::_getCpu() {
    std::lock_guard lock(m_cpuMutex);
    monitor::CpuTimes before = m_lastReading;
    if (!m_haveReading || Clock::now() - m_lastReadingAt > kStaleReading) {
        if (!monitor::readCpuTimes(before))
            return 0.0;
        std::this_thread::sleep_for(kFirstWindow);
    }
    monitor::CpuTimes now;
    if (!monitor::readCpuTimes(now))
        return 0.0;
    m_lastReading = now;
    m_lastReadingAt = Clock::now();
    m_haveReading = true;
    const double load = monitor::loadBetween(before, now);
    // Two samples within one clock tick: repeat the last figure rather than report 0.
    if (load >= 0)
        m_lastLoad = load;
    return m_lastLoad;
}

std::pair<qint64, qint64> SystemMonitorService::_getRam() {
    monitor::MemoryFigures memory;
    if (!monitor::readMemory(memory))
        return {0, 0};
    return {roundedMB(memory.totalKB), roundedMB(memory.totalKB - memory.availableKB)};
}

QList<DiskInfo> SystemMonitorService::_getDisks() {
    QList<DiskInfo> disks;
    // Free space is what the user can still write: blocks reserved for the administrator
    // are not counted, as df does not count them as available.
    for (const DriveSpace &drive : fixedDrives())
        disks.push_back({drive.label, drive.name, roundedGB(drive.total), roundedGB(drive.available)});
    return disks;
}

SystemStats SystemMonitorService::getStats() {
    SystemStats stats;
    stats.cpuPercent = _getCpu();
    std::tie(stats.ramTotalMB, stats.ramUsedMB) = _getRam();
    stats.disks = _getDisks();
    return stats;
}

} // namespace quenra
