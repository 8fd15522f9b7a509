/*
 * Shows one file or folder as a ranked card with its size, its share of a maximum and its path.
 * The static helpers work out the colour, share and percentage, and the constructor lays out the
 * result from the item it is given. The onDisk flag decides which of the item's two sizes is in
 * bold and sets the bar, so maxSize has to be the same kind of size.
 */
#include "screens/storage/storage_bar_widget.h"

#include "fs/format_bytes.h"
#include "glyph.h"
#include "kit/copy_on_click.h"
#include "kit/elided_label.h"
#include "kit/fill_bar.h"
#include "kit/focus_keeper.h"
#include "kit/label.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <array>

namespace quenra::ui {

QColor StorageBarWidget::barColor(int index) {
    static const std::array<QColor, 10> colors{
        QColor(0xFF7C4DFF), QColor(0xFF00D4AA), QColor(0xFFFFB300), QColor(0xFFEF5350), QColor(0xFF29B6F6),
        QColor(0xFFFF7043), QColor(0xFF66BB6A), QColor(0xFFAB47BC), QColor(0xFF26C6DA), QColor(0xFFD4E157)};
    // The colours repeat after ten, so index 12 gets the same one as index 2, and a negative index
    // gets the first.
    return colors[std::size_t(index < 0 ? 0 : index % 10)];
}

double StorageBarWidget::fraction(qint64 size, qint64 maxSize) {
    // A maximum below 1 gives 0 instead of a division by zero. 50 of 200 gives 0.25; the result is
    // not capped, so a size above the maximum gives more than 1.
    return maxSize >= 1 ? double(size) / double(maxSize) : 0.0;
}

QString StorageBarWidget::percentText(double fraction) {
    // Keeps one decimal even for whole numbers, so 0.25 becomes "25.0%".
    return QString::number(fraction * 100, 'f', 1) + QLatin1Char('%');
}

StorageBarWidget::StorageBarWidget(const StorageItem &item, qint64 maxSize, int index, QWidget *parent,
                                   bool onDisk)
    : Card(Palette::surface, Palette::border, 12, parent), m_item(item) {
    setObjectName(QStringLiteral("storageBar"));
    FocusKeeper::setKey(this, item.path);
    const QColor color = barColor(index);
    const double share = fraction(onDisk ? item.allocatedBytes : item.size, maxSize);

    auto *rank = new Card(Palette::withOpacity(color, 0.15), Qt::transparent, 8, this);
    rank->setFixedSize(28, 28);
    auto *rankLayout = new QHBoxLayout(rank);
    rankLayout->setContentsMargins(0, 0, 0, 0);
    // The index counts from 0 and the rank shown from 1.
    rankLayout->addWidget(new Label(QString::number(index + 1), 11, 700, color, rank), 0, Qt::AlignCenter);

    auto *glyph = item.isDirectory
                      ? new GlyphLabel(QStringLiteral("folder"), 18, color, this)
                      : new GlyphLabel(QStringLiteral("insert_drive_file"), 18, Palette::textSmall, this);
    auto *name = new ElidedLabel(item.name, 13, 600, Palette::textMedium, 1, this);
    name->setObjectName(QStringLiteral("itemName"));
    name->setHint(QStringLiteral("Click to copy path"));
    // The label shows only the name, but the full path is what gets copied.
    copyOnClick(name, item.path);
    // The length first, then the bytes on disk where they differ; the figure shown is the bold one.
    const QString onDiskText = formatBytes(item.allocatedBytes) + QStringLiteral(" on disk");
    const bool differ = item.allocatedBytes != item.size;
    auto *size = new Label(onDisk ? onDiskText : item.sizeFormatted(), 13, 700, color, this);
    size->setObjectName(QStringLiteral("itemSize"));
    // Stays null when both sizes are equal, and the row then shows a single figure.
    Label *other = nullptr;
    if (differ) {
        other = new Label(onDisk ? item.sizeFormatted() + QStringLiteral(" \u00B7") : QStringLiteral("\u00B7 ") + onDiskText,
                          11, 400, Palette::textSmall, this);
        other->setObjectName(QStringLiteral("itemOtherSize"));
    }
    auto *percent = new Label(percentText(share), 11, 400, Palette::textSmall, this);
    percent->setObjectName(QStringLiteral("itemPercent"));

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(rank);
    top->addWidget(glyph);
    top->addWidget(name, 1);
    // The second figure goes before the bold one when that is the size on disk, and after it
    // otherwise, so the length is on the left in both cases. The dot in its text is on the side
    // facing the bold figure.
    if (other && onDisk)
        top->addWidget(other);
    top->addWidget(size);
    if (other && !onDisk)
        top->addWidget(other);
    top->addWidget(percent);

    m_bar = new FillBar(share, color, 400 + 40 * index, 5, this);
    m_bar->setObjectName(QStringLiteral("itemBar"));
    auto *path = new ElidedLabel(item.path, 10, 400, Palette::textSmall, 1, this);
    // Keeps both the start of the path and the file name visible when the card is narrow.
    path->setElideMode(Qt::ElideMiddle);
    path->setObjectName(QStringLiteral("itemPath"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addLayout(top);
    column->addWidget(m_bar);
    column->addWidget(path);
    // What could not be read is said where its size stands, not left to look like 0 B.
    if (item.unreadable > 0) {
        // The inner text settles singular or plural first: 1 gives "1 folder" and 3 gives "3
        // folders", which then begins the sentence.
        auto *unread = new Label(QStringLiteral("%1 could not be read: its size counts what could")
                                     .arg(item.unreadable == 1 ? QStringLiteral("1 folder")
                                                               : QStringLiteral("%1 folders").arg(item.unreadable)),
                                 10, 600, Palette::orange, this);
        unread->setObjectName(QStringLiteral("itemUnreadable"));
        column->addWidget(unread);
    }
}

} // namespace quenra::ui
