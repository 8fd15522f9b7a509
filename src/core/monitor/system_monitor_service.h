#pragma once

#include "monitor/monitor_sampler.h"
#include "monitor/system_stats.h"

#include <chrono>
#include <mutex>
#include <utility>

namespace quenra {

// Samples processor load, memory and fixed disks natively; starts no process. Its only state
// is the previous processor reading, so that each load figure covers the time since the last
// sample, as the system's own monitors show it. Thread-safe; calls block briefly.
class SystemMonitorService {
public:
    SystemStats getStats();

    // Load in percent since the previous call; the first call (or one after a long pause)
    // measures over a short window instead. 0 when the system gives no figures.
    double _getCpu();
    // (total MB, used MB); (0, 0) when the system gives no figures.
    static std::pair<qint64, qint64> _getRam();
    static QList<DiskInfo> _getDisks();

private:
    using Clock = std::chrono::steady_clock;
    std::mutex m_cpuMutex;
    bool m_haveReading = false;
    monitor::CpuTimes m_lastReading;
    Clock::time_point m_lastReadingAt;
    double m_lastLoad = 0;
};

} // namespace quenra
