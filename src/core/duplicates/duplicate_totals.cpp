/*
 * Folds one group at a time into the running sums, with sign 1 or -1, so a group must leave with
 * the same contents it joined with.
 */
#include "duplicates/duplicate_totals.h"

namespace quenra {

void DuplicateTotals::recount(const QList<DuplicateGroup> &groups) {
    *this = DuplicateTotals();
    for (const DuplicateGroup &group : groups)
        add(group);
}

void DuplicateTotals::apply(const DuplicateGroup &group, int sign) {
    const qint64 selected = group.selectedCount();
    // Zero here still leaves the group's selection in the selected sums.
    const qint64 deletable = group.keptWhole() ? 0 : selected;
    m_groups += sign;
    m_wastedBytes += sign * group.wastedBytes();
    m_selectedFiles += sign * selected;
    m_selectedBytes += sign * selected * group.sizeBytes;
    m_deletableFiles += sign * deletable;
    m_deletableBytes += sign * deletable * group.sizeBytes;
}

} // namespace quenra
