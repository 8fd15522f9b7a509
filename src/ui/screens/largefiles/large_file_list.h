#pragma once

#include <functional>

#include "largefiles/large_file_item.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

namespace quenra::ui {

// The shown large files, one row each, and the size of the largest file of the whole result,
// which every row's bar is measured against.
class LargeFileModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Keeps the rows that stay the same in place, so a new snapshot does not reset the view.
    void setItems(const QList<LargeFileItem> &items, qint64 largest);
    const LargeFileItem &item(int row) const { return m_items[row]; }
    qint64 largest() const { return m_largest; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<LargeFileItem> m_items;
    qint64 m_largest = 0;
};

// Where the parts of a row (and the column headings above the list) lie for a given width.
struct LargeFileColumns {
    QRect icon, name, bar, path, modified, size, remove;
    static LargeFileColumns forRow(const QRect &row);
};

// Paints a large file row: the type tile, the name over its bar, the path, the date, the size
// in the accent and the delete button.
class LargeFileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 60;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The glyph and colour of a file type tile, by extension.
    static std::pair<QString, QColor> fileIcon(const QString &extension);

    // Whether a deletion goes to the Recycle Bin now, so the button's tooltip names it.
    std::function<bool()> movesToRecycleBin;
};

} // namespace quenra::ui
