#pragma once

#include "file_kinds.h"
#include "storage/storage_item.h"

#include <QList>
#include <QRectF>
#include <QWidget>

class QMenu;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

// The analysed folder as a squarified treemap: its entries, and inside each folder its largest
// entries, coloured by kind; what is too small to draw on its own, or was not kept, is one
// "N smaller items (X)" tile, so that every byte has its place. Hover shows path and size; a
// click drills into a folder, goUp() comes back; a right-click offers to reveal the entry or
// copy its path. From the keyboard, arrows pick a tile, each entry shown followed by the entries
// drawn inside it (path and size as its tooltip); Enter opens the folder as a click on the tile
// does, Backspace or Esc goes back one level to the folder left, and the menu key offers what a
// right-click does. Sizes are lengths, or bytes on disk with setOnDisk.
class StorageTreemap : public QWidget {
    Q_OBJECT
public:
    enum class Kind { folder, file, smaller };
    struct Tile {
        QRectF rect;
        QString name;      // for the smaller tile, its text ("12 smaller items (3.1 MB)")
        QString path;      // for the smaller tile, the folder it lies in
        qint64 size = 0;   // by the measure shown
        Kind kind = Kind::file;
        FileKind fileKind = FileKind::other;
        int level = 0;      // 0 for the entries shown, 1 for their children
        qsizetype top = -1; // the entry shown that holds it (itself at level 0); -1: none
        qint64 count = 0;   // entries in the smaller tile
        QString label;      // the name as drawn, cut to fit; empty where none fits
        QString sizeLabel;  // the size as drawn where it fits; else empty
        bool header = false; // a folder whose entries are drawn inside it, below its name
    };
    struct LegendEntry {
        QString text;
        QColor color;
    };

    explicit StorageTreemap(AppProvider *hub, QWidget *parent = nullptr);

    // The analysis to show and the analysed folder itself; a new one starts again at its top.
    void setItems(const QList<StorageItem> &items, const StorageItem &whole = {});
    // Bytes on disk instead of lengths, for the tiles and for view().
    void setOnDisk(bool onDisk);
    bool onDisk() const { return m_onDisk; }
    qint64 measureOf(const StorageItem &item) const { return m_onDisk ? item.allocatedBytes : item.size; }
    // The folders drilled into, outermost first.
    const QList<StorageItem> &trail() const { return m_trail; }
    // The entries shown now, largest first by the measure, and the folder they are in (the
    // analysed one at the top).
    const QList<StorageItem> &view() const { return m_view; }
    StorageItem viewFolder() const;
    // Entries of viewFolder() not in view() and their bytes by the measure.
    qint64 leftOutCount() const;
    qint64 leftOutBytes() const;
    // Keeps the first depth folders of the trail (0: back to the top).
    void goUp(int depth);
    const QList<Tile> &tiles() const { return m_tiles; }
    // The innermost tile at pos, or null.
    const Tile *tileAt(const QPointF &pos) const;
    // The entry picked from the keyboard, or null.
    const Tile *currentTile() const;
    // "Reveal in file manager" and "Copy path" for the tile at pos; null where there is none.
    QMenu *menuAt(const QPoint &pos);
    // The kinds drawn now, in the legend's order, each with its colour.
    QList<LegendEntry> legend() const;
    static QColor colorOf(const Tile &tile);
    static QString smallerText(qint64 count, qint64 bytes);

signals:
    // The entries shown changed: drilled in or out, a new analysis, or the other measure.
    void trailChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    const QList<StorageItem> &shown() const;
    QList<StorageItem> sorted(const QList<StorageItem> &items) const;
    void relayout();
    // Lays entries (sorted) out in area, with the smaller tile for what they leave of folder.
    void place(const QList<StorageItem> &entries, const StorageItem &folder, const QRectF &area, int level,
               qsizetype top);
    void drillInto(const Tile &tile);
    // Picks the tile at place in reading order (clamped to the first and the last).
    void pick(qsizetype place);
    // Picks the entry shown at path, while the keyboard is on the treemap.
    void pickPath(const QString &path);
    QString about(const Tile &tile) const;

    AppProvider *m_hub;
    QList<StorageItem> m_items;
    StorageItem m_whole;
    QList<StorageItem> m_trail;
    QList<StorageItem> m_view;
    bool m_onDisk = false;
    QList<Tile> m_tiles; // level 0 first, then level 1, each in size order
    const Tile *m_hover = nullptr;
    QList<qsizetype> m_order; // the tiles in keyboard order: each entry shown, then those inside it
    qsizetype m_current = -1; // the tile picked from the keyboard
};

} // namespace quenra::ui
