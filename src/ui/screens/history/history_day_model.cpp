/*
 * Presents a list of days as a two-level tree without node objects: an index's internal id tells a
 * day row from a record row and names the record's day. setDays() swaps the whole list, and the
 * lookups read straight from it.
 */
#include "screens/history/history_day_model.h"

#include "fs/format_bytes.h"
#include "kit/dates.h"

namespace quenra::ui {

namespace {
// Day rows carry 0; record rows carry their day's row + 1.
constexpr quintptr kDayRow = 0;
} // namespace

// The reset makes the view forget its open days, so the caller must save and restore them.
void HistoryDayModel::setDays(QList<DaySummary> days) {
    beginResetModel();
    m_days = std::move(days);
    endResetModel();
}

// An invalid index also has id 0 and passes as a day, so test validity first where it matters.
bool HistoryDayModel::isDay(const QModelIndex &index) const {
    return index.internalId() == kDayRow;
}

// Record 4 of day 2 carries id 3, so this returns m_days[2] and record() takes its records[4].
const DaySummary &HistoryDayModel::day(const QModelIndex &index) const {
    return m_days[isDay(index) ? index.row() : int(index.internalId() - 1)];
}

const CleanRecord &HistoryDayModel::record(const QModelIndex &index) const {
    return day(index).records[index.row()];
}

QModelIndex HistoryDayModel::index(int row, int column, const QModelIndex &parent) const {
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    return createIndex(row, 0, parent.isValid() ? quintptr(parent.row() + 1) : kDayRow);
}

QModelIndex HistoryDayModel::parent(const QModelIndex &child) const {
    if (!child.isValid() || isDay(child))
        return {};
    return createIndex(int(child.internalId() - 1), 0, kDayRow);
}

int HistoryDayModel::rowCount(const QModelIndex &parent) const {
    if (!parent.isValid())
        return int(m_days.size());
    if (isDay(parent))
        return int(m_days[parent.row()].records.size());
    return 0;
}

QVariant HistoryDayModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    if (isDay(index)) {
        const DaySummary &d = day(index);
        return formatDay(d.date) + u' ' + formatBytes(d.totalFreed);
    }
    const CleanRecord &r = record(index);
    return formatTime(r.date) + u' ' + r.itemName + u' ' + formatBytes(r.spaceFreed);
}

} // namespace quenra::ui
