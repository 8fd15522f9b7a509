#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QTreeView;

namespace quenra::ui {

// Draws the history's day rows as expandable cards and their records as lines inside them.
class HistoryDayDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int dayHeight = 68; // with the gap above the card
    static constexpr int recordHeight = 30;
    static constexpr int lastRecordExtra = 8;

    explicit HistoryDayDelegate(QTreeView *view);

    // The small texts on the cards (times, captions) and the type badge's words, lifted to be
    // read at 4.5:1 at least.
    static QColor captionColor();
    static QColor badgeColor();

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintDay(QPainter *p, const QRect &rect, const QModelIndex &index) const;
    void paintRecord(QPainter *p, const QRect &rect, const QModelIndex &index) const;

    QTreeView *m_view;
};

} // namespace quenra::ui
