#pragma once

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
// entries, coloured by kind. Hover shows path and size; a click drills into a folder, goUp()
// comes back; a right-click offers to reveal the entry or copy its path. From the keyboard,
// arrows pick a tile, each entry shown followed by the entries drawn inside it (path and size as
// its tooltip); Enter opens the folder as a click on the tile does, Backspace or Esc goes back one
// level to the folder left, and the menu key offers what a right-click does.
class StorageTreemap : public QWidget {
    Q_OBJECT
public:
    enum class Kind { folder, media, archive, code, other };
    struct Tile {
        QRectF rect;
        QString name;
        QString path;
        qint64 size = 0;
        Kind kind = Kind::other;
        int level = 0;     // 0 for the entries shown, 1 for their children
        qsizetype top = 0; // the entry shown that holds it (itself at level 0)
        QString label;     // the name as drawn, cut to fit; empty where none fits
    };

    explicit StorageTreemap(AppProvider *hub, QWidget *parent = nullptr);

    // The analysis to show; a new one starts again at its top.
    void setItems(const QList<StorageItem> &items);
    // The folders drilled into, outermost first.
    const QList<StorageItem> &trail() const { return m_trail; }
    // Keeps the first depth folders of the trail (0: back to the top).
    void goUp(int depth);
    const QList<Tile> &tiles() const { return m_tiles; }
    // The innermost tile at pos, or null.
    const Tile *tileAt(const QPointF &pos) const;
    // The entry picked from the keyboard, or null.
    const Tile *currentTile() const;
    // "Reveal in file manager" and "Copy path" for the tile at pos; null where there is none.
    QMenu *menuAt(const QPoint &pos);
    static Kind kindOf(const StorageItem &item);
    static QColor colorOf(Kind kind);

signals:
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
    void relayout();
    void drillInto(const Tile &tile);
    // Picks the tile at place in reading order (clamped to the first and the last).
    void pick(qsizetype place);
    // Picks the entry shown at path, while the keyboard is on the treemap.
    void pickPath(const QString &path);

    AppProvider *m_hub;
    QList<StorageItem> m_items;
    QList<StorageItem> m_trail;
    QList<Tile> m_tiles; // level 0 first, then level 1, each in size order
    const Tile *m_hover = nullptr;
    QList<qsizetype> m_order; // the tiles in keyboard order: each entry shown, then those inside it
    qsizetype m_current = -1; // the tile picked from the keyboard
};

} // namespace quenra::ui
