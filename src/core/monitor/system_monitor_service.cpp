#include "monitor/system_monitor_service.h"

#include "fs/qt_path.h"

#include <QDir>
#include <QSet>
#include <QStorageInfo>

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

QString driveName(const QStorageInfo &volume) {
#ifdef _WIN32
    // "C:/" is shown as the system names the drive: "C:".
    QString root = QDir::toNativeSeparators(volume.rootPath());
    while (root.endsWith(u'\\'))
        root.chop(1);
    return root;
#else
    return QString::fromLocal8Bit(volume.device());
#endif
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
    QSet<QString> seen; // a disk mounted at several places is shown once
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        if (!monitor::isFixedDisk(fs::toNative(volume.rootPath()), volume.device().toStdString(),
                                  volume.fileSystemType().toStdString()))
            continue;
        const QString drive = driveName(volume);
        if (seen.contains(drive))
            continue;
        seen.insert(drive);
        // Free space is what the user can still write: blocks reserved for the administrator
        // are not counted, as df does not count them as available.
        disks.push_back(
            {volume.name(), drive, roundedGB(volume.bytesTotal()), roundedGB(volume.bytesAvailable())});
    }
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
