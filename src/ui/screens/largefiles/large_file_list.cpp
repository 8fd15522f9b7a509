/*
 * Supplies and paints the rows of the large-file list. The model holds the files and the size that
 * stands for a full bar; the delegate draws each row itself, delete icon included, with no child
 * widgets. LargeFileColumns turns a row's rectangle into the place of each part, and painting and
 * tooltip both ask it, so the icon reacts where it is drawn.
 */
#include "screens/largefiles/large_file_list.h"

#include "file_kinds.h"
#include "fs/format_bytes.h"
#include "fs/size_on_disk.h"
#include "glyph.h"
#include "kit/dates.h"
#include "theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "kit/action_words.h"
#include <algorithm>

namespace quenra::ui {

// Replaces the rows only if a path or size differs at some position. An unchanged list is merely
// repainted, because a model reset would cost the view its selection and current row.
void LargeFileModel::setItems(const QList<LargeFileItem> &items, qint64 largest) {
    // The sizes are compared first because std::equal takes its length from the first list alone
    // and would read past the end of a shorter m_items.
    const bool same = items.size() == m_items.size() &&
                      std::equal(items.begin(), items.end(), m_items.begin(),
                                 [](const LargeFileItem &a, const LargeFileItem &b) {
                                     return a.path == b.path && a.sizeBytes == b.sizeBytes;
                                 });
    // Stored before the early return: the bars are drawn relative to it, so they can change even
    // when the files do not.
    m_largest = largest;
    if (same) {
        // An empty list has no last row to name in the signal.
        if (!m_items.isEmpty())
            emit dataChanged(index(0), index(int(m_items.size()) - 1));
        return;
    }
    beginResetModel();
    m_items = items;
    endResetModel();
}

// The list is flat, so a valid parent, which is itself a file, has no children.
int LargeFileModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant LargeFileModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_items[index.row()].name;
    if (role == Qt::ToolTipRole)
        return m_items[index.row()].path;
    return {};
}

// Fixed columns are laid from the right edge inwards, and name and path share what is left. For a
// row 800 wide and 56 high at 0,0, remove starts at 753, size at 655 and modified at 547; 472
// remain free from 63 on, giving a name 188 wide and a path 268 wide from 267.
LargeFileColumns LargeFileColumns::forRow(const QRect &row) {
    LargeFileColumns c;
    const int h = row.height();
    const int x0 = row.left() + 14;
    c.icon = QRect(x0, row.top() + (h - 36) / 2, 36, 36);
    c.remove = QRect(row.right() - 14 - 32, row.top() + (h - 32) / 2, 32, 32);
    c.size = QRect(c.remove.left() - 8 - 90, row.top(), 90, h);
    c.modified = QRect(c.size.left() - 12 - 96, row.top(), 96, h);
    const int left = c.icon.right() + 14;
    // Clamped to 0, as a narrow row would otherwise give negative widths.
    const int free = std::max(0, c.modified.left() - 12 - left);
    const int nameW = free * 2 / 5;
    c.name = QRect(left, row.top() + h / 2 - 16, nameW, 20);
    c.bar = QRect(left, row.top() + h / 2 + 8, nameW, 4);
    c.path = QRect(left + nameW + 16, row.top(), std::max(0, free - nameW - 16), h);
    return c;
}

std::pair<QString, QColor> LargeFileDelegate::fileIcon(const QString &extension) {
    const FileKindStyle &style = fileKindStyle(fileKindOf(extension));
    return {style.glyph, style.color};
}

QSize LargeFileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return {option.rect.width(), rowHeight};
}

void LargeFileDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
    // The cast is unchecked, so the view must use a LargeFileModel directly, not through a proxy
    // model.
    const auto *model = static_cast<const LargeFileModel *>(index.model());
    const LargeFileItem &item = model->item(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Leaves a gap between cards; helpEvent() has to trim the row by the same amount.
    const QRect card = option.rect.adjusted(0, 3, 0, -3);
    const bool hover = option.state & QStyle::State_MouseOver;
    p->setPen(QPen(Palette::border, 1));
    p->setBrush(hover ? Palette::surface.lighter(115) : Palette::surface);
    // The half-pixel inset puts the one-pixel border on whole pixels, which keeps it sharp.
    p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const LargeFileColumns c = LargeFileColumns::forRow(card);
    const auto [glyph, color] = fileIcon(item.extension);
    p->setPen(Qt::NoPen);
    p->setBrush(Palette::withOpacity(color, 0.15));
    p->drawRoundedRect(QRectF(c.icon), 8, 8);
    Glyph::paint(*p, QRectF(c.icon), glyph, 20, color);

    p->setFont(AppTheme::font(13, 600));
    p->setPen(Palette::textMedium);
    p->drawText(c.name, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(item.name, Qt::ElideRight, c.name.width()));
    p->setBrush(Palette::withOpacity(Palette::positive, 0.12));
    p->drawRoundedRect(QRectF(c.bar), 2, 2);
    // A largest size of 0 gives an empty bar instead of a division by zero, and a file above the
    // largest stops at full. At 250 of 1000, a bar 188 wide is filled for 47.
    const double fraction =
        model->largest() > 0 ? std::clamp(double(item.sizeBytes) / double(model->largest()), 0.0, 1.0) : 0.0;
    if (fraction > 0) {
        p->setBrush(Palette::positive);
        p->drawRoundedRect(QRectF(c.bar.left(), c.bar.top(), c.bar.width() * fraction, c.bar.height()), 2, 2);
    }

    p->setFont(AppTheme::font(12));
    p->setPen(Palette::textSmall);
    p->drawText(c.path, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(item.path, Qt::ElideMiddle, c.path.width()));
    p->drawText(c.modified, Qt::AlignLeft | Qt::AlignVCenter, formatDayMonthYear(item.modified));
    // The length is what the user knows the file by; what it occupies stands under it where
    // the two differ (sparse, compressed, a cloud placeholder).
    const QString onDisk = lengthWithSizeOnDisk(item.sizeBytes, item.allocatedBytes);
    // The separator is three characters long, hence the cut + 3 below: "A · B" is cut at 1 into
    // "A" and "B".
    const qsizetype cut = onDisk.indexOf(QStringLiteral(" · "));
    p->setFont(AppTheme::font(13, 700));
    p->setPen(Palette::positive);
    if (cut < 0) {
        p->drawText(c.size, Qt::AlignRight | Qt::AlignVCenter, onDisk);
    } else {
        const int mid = c.size.center().y();
        p->drawText(QRect(c.size.left(), mid - 19, c.size.width(), 20), Qt::AlignRight | Qt::AlignVCenter,
                    onDisk.left(cut));
        p->setFont(AppTheme::font(10));
        p->setPen(Palette::textSmall);
        // Starts 30 pixels further left than the column, giving the longer text room; being
        // right-aligned, it still ends flush with the size above.
        p->drawText(QRect(c.size.left() - 30, mid + 1, c.size.width() + 30, 16), Qt::AlignRight | Qt::AlignVCenter,
                    onDisk.mid(cut + 3));
    }
    Glyph::paint(*p, QRectF(c.remove), QStringLiteral("delete_outline"), 20,
                 hover ? Palette::red : Palette::withOpacity(Palette::red, 0.7));
    p->restore();
}

bool LargeFileDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                  const QStyleOptionViewItem &option, const QModelIndex &index) {
    const LargeFileColumns c = LargeFileColumns::forRow(option.rect.adjusted(0, 3, 0, -3));
    // The icon is only painted, so the pointer has to be tested against its rectangle.
    if (event->type() == QEvent::ToolTip && c.remove.contains(event->pos())) {
        // The callback may be unset; false is then passed. Returning true keeps the default
        // tooltip, the file's path, from replacing this one.
        QToolTip::showText(event->globalPos(),
                           deleteActionText(movesToRecycleBin && movesToRecycleBin(), QStringLiteral("Delete file")),
                           view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace quenra::ui
