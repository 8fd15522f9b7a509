#pragma once

#include "duplicates/duplicate_group.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace quenra {

// What deleting the current selection would do, before it is done: the files it removes with
// their lengths, in list order, and the groups it leaves whole because every copy is selected.
struct DuplicateDeletePlan {
    QList<QPair<QString, qint64>> files; // path, length
    QStringList keptWhole;               // each such group by its first file's name
    qint64 bytes() const;
};
DuplicateDeletePlan planDuplicateDeletion(const QList<DuplicateGroup> &groups);

// Largest waste first; groups that waste alike keep their order.
void sortByWaste(QList<DuplicateGroup> &groups);

// Sums over a list of duplicate groups, kept group by group: a group leaves the sums before it
// changes and joins them again after, so a change costs that group's files, not the whole list.
class DuplicateTotals {
public:
    void add(const DuplicateGroup &group) { apply(group, 1); }
    void remove(const DuplicateGroup &group) { apply(group, -1); }
    // Counts the whole list again, as after a change that touched many groups at once.
    void recount(const QList<DuplicateGroup> &groups);

    qsizetype groups() const { return m_groups; }
    qint64 wastedBytes() const { return m_wastedBytes; }
    qint64 selectedFiles() const { return m_selectedFiles; }
    qint64 selectedBytes() const { return m_selectedBytes; }
    // What a deletion would remove: selections in groups that keep at least one copy.
    qint64 deletableFiles() const { return m_deletableFiles; }
    qint64 deletableBytes() const { return m_deletableBytes; }

private:
    void apply(const DuplicateGroup &group, int sign);

    qsizetype m_groups = 0;
    qint64 m_wastedBytes = 0;
    qint64 m_selectedFiles = 0;
    qint64 m_selectedBytes = 0;
    qint64 m_deletableFiles = 0;
    qint64 m_deletableBytes = 0;
};

} // namespace quenra
