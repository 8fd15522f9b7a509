#pragma once

#include "fastscan/fast_scan_item.h"
#include "system/clean_target.h"

#include <QList>

namespace quenra {

// The fast-scan catalogue and the system targets are written apart, and some of their rows
// name one folder (VS Code's cache). A folder must not be safe on one screen and a caution on
// the next: where a row and a target name the same folder, both take the more careful rating
// of the two, and the one raised says in its text where its rating comes from.
//
void rateAlike(QList<CatalogueEntry> &rows, QList<CleanTarget> &targets);

// The rank of a fast-scan safety text (safe 0, caution 1, risky 2; unknown texts rank caution)
// and of a system level, on one scale.
int safetyRank(const QString &safety);
int safetyRank(SafetyLevel level);

} // namespace quenra
