#pragma once

#include "store/clean_record.h"

#include <QAbstractItemModel>

namespace quenra::ui {

// The clean history by day: one top-level row per day (newest first), its records (newest
// first) as children.
class HistoryDayModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    void setDays(QList<DaySummary> days);
    const QList<DaySummary> &days() const { return m_days; }
    bool isDay(const QModelIndex &index) const;
    const DaySummary &day(const QModelIndex &index) const; // the day row or the day of a record row
    const CleanRecord &record(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex & = {}) const override { return 1; }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<DaySummary> m_days;
};

} // namespace quenra::ui
