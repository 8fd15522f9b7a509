#pragma once

#include "monitor/disk_info.h"

#include <QList>

namespace quenra {

// One monitor sample.
struct SystemStats {
    double cpuPercent = 0; // average processor load since the previous reading
    qint64 ramTotalMB = 0; // physical memory (KB / 1024, rounded)
    qint64 ramUsedMB = 0;  // physical memory in use: total minus available
    QList<DiskInfo> disks; // local fixed disks, in the order the system reports them

    double ramPercent() const {
        return ramTotalMB < 1 ? 0.0 : double(ramUsedMB) / double(ramTotalMB) * 100.0;
    }
};

} // namespace quenra
