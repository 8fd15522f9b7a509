#pragma once

#include <QString>

namespace quenra {

// One local fixed disk in one monitor sample. Sizes in whole GB (bytes / 2^30, rounded).
struct DiskInfo {
    QString label; // the volume's label; empty when it has none
    QString drive; // the device name, such as C:
    qint64 totalGB = 0;
    qint64 freeGB = 0;

    qint64 usedGB() const { return totalGB - freeGB; }
    bool operator==(const DiskInfo &) const = default;
    double usedPercent() const {
        return totalGB < 1 ? 0.0 : double(totalGB - freeGB) / double(totalGB) * 100.0;
    }
};

} // namespace quenra
