#pragma once

#include "fs/path_identity.h"
#include "system/clean_category.h"
#include "system/safety_level.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenra {

// One fixed group of folders the system cleaner measures and empties, with its last outcome.
struct CleanTarget {
    QString id; // "recycle" empties the Recycle Bin instead of folders
    QString name;
    QString description;
    QString safetyNote;
    QStringList paths; // folders whose contents are measured and cleaned; may be empty
    // One per path once measured: the folders it went through then; the clean refuses others.
    QList<fs::PathIdentity> identities;
    CleanCategory category = CleanCategory::system;
    SafetyLevel safety = SafetyLevel::safe;
    bool requiresAdmin = false; // shown as a badge only
    qint64 sizeBytes = -1;      // -1 until first measured
    bool isScanning = false;
    bool isCleaning = false;
    std::optional<bool> isCleaned;        // unset before any clean
    std::optional<QString> resultMessage; // unset before any clean
    qint64 freedBytes = 0;                // what the last clean freed, as History records it
    bool leftSomething = false;           // the last clean left bytes behind, measured right after

    // A clean that went through but could not remove everything: offered again.
    bool partlyCleaned() const { return isCleaned == true && leftSomething; }

    // "—" while unmeasured, else the formatted size.
    QString sizeFormatted() const;
};

} // namespace quenra
