#pragma once

#include "fs/path_identity.h"

#include <QString>

#include <optional>

namespace quenra {

// One deletable folder of Android emulator or SDK data.
struct EmulatorItem {
    QString name; // last component of path; an AVD folder keeps its .avd ending
    QString path;
    qint64 sizeBytes = 0;
    QString type; // "AVD", "System Image" or "Cache"; the screen groups by these texts
    fs::PathIdentity identity; // the folders its path went through when listed
    bool isDeleting = false;
    std::optional<bool> isDeleted; // outcome of the last delete; unset reads as false

    bool deleted() const { return isDeleted.value_or(false); }
    bool operator==(const EmulatorItem &) const = default;
};

} // namespace quenra
