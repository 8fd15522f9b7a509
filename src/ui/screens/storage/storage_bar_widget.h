#pragma once

#include "kit/card.h"
#include "storage/storage_item.h"

namespace quenra::ui {

class FillBar;
class Label;

// One hotspot row: rank tile, glyph, name (a click copies the path), size (with the size on
// disk beside it where the two differ), its share of maxSize and a bar that grows in, lower rows
// finishing later. With onDisk the bytes on disk are the figure the share is of.
class StorageBarWidget : public Card {
    Q_OBJECT
public:
    StorageBarWidget(const StorageItem &item, qint64 maxSize, int index, QWidget *parent = nullptr,
                     bool onDisk = false);

    // The row colour for a position in the list.
    static QColor barColor(int index);
    // size / maxSize, 0 when maxSize is below 1.
    static double fraction(qint64 size, qint64 maxSize);
    static QString percentText(double fraction);

    const StorageItem &item() const { return m_item; }
    FillBar *bar() const { return m_bar; }

private:
    StorageItem m_item;
    FillBar *m_bar;
};

} // namespace quenra::ui
