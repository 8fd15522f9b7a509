/*
 * Works out what deleting the selected duplicates would remove, as a list of files and as running
 * sums. Both treat a group with every copy selected as one that loses nothing.
 */
#include "duplicates/duplicate_totals.h"

#include <algorithm>

namespace quenra {

qint64 DuplicateDeletePlan::bytes() const {
    qint64 total = 0;
    for (const auto &file : files)
        total += file.second;
    return total;
}

DuplicateDeletePlan planDuplicateDeletion(const QList<DuplicateGroup> &groups) {
    DuplicateDeletePlan plan;
    for (const DuplicateGroup &group : groups) {
        if (group.selectedCount() == 0)
            continue;
        // Such a group adds no file to the plan, only a name to report.
        if (group.keptWhole()) {
            plan.keptWhole << group.files.first().name;
            continue;
        }
        for (const DuplicateFile &file : group.files)
            if (file.isSelected)
                plan.files.append({file.path, group.sizeBytes});
    }
    return plan;
}

void sortByWaste(QList<DuplicateGroup> &groups) {
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup &a, const DuplicateGroup &b) {
        return a.wastedBytes() > b.wastedBytes();
    });
}

void DuplicateTotals::recount(const QList<DuplicateGroup> &groups) {
    *this = DuplicateTotals();
    for (const DuplicateGroup &group : groups)
        add(group);
}

// A group must be removed with the same selection and size it was added with, or the sums drift.
void DuplicateTotals::apply(const DuplicateGroup &group, int sign) {
    const qint64 selected = group.selectedCount();
    // With 3 copies of 10 bytes, selecting 2 adds 20 to both byte sums; selecting all 3 adds 30
    // selected and 0 deletable.
    const qint64 deletable = group.keptWhole() ? 0 : selected;
    m_groups += sign;
    m_wastedBytes += sign * group.wastedBytes();
    m_selectedFiles += sign * selected;
    m_selectedBytes += sign * selected * group.sizeBytes;
    m_deletableFiles += sign * deletable;
    m_deletableBytes += sign * deletable * group.sizeBytes;
}

} // namespace quenra
