/*
 * Draws storage items as rectangles sized by their bytes, with one level of children nested inside
 * folders, and lets the user drill down and back up. m_items and m_trail decide what is shown;
 * relayout turns that into m_tiles and m_order, which painting, hit tests and keys then read.
 * m_hover points into m_tiles and m_current is an index into it, so a rebuild has to reset both.
 * Changes to the trail are followed by relayout and then trailChanged, in that order.
 */
#include "screens/storage/storage_treemap.h"

#include "fs/format_bytes.h"
#include "hub/app_provider.h"
#include "screens/storage/treemap_layout.h"
#include "theme.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <numeric>

namespace quenra::ui {

namespace {

constexpr double kHeader = 16; // a folder's name above its children
constexpr double kInset = 2;
constexpr double kMinNested = 28; // smaller folders are drawn whole

// over laid on base at the given opacity, as one opaque colour.
QColor blend(const QColor &base, const QColor &over, double opacity) {
    const auto mix = [opacity](int a, int b) { return int(a + (b - a) * opacity + 0.5); };
    return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()),
                  mix(base.blue(), over.blue()));
}

QFont labelFont() {
    return AppTheme::font(10);
}

} // namespace

StorageTreemap::StorageTreemap(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("storageTreemap"));
    setMouseTracking(true);
    setMinimumSize(160, 160);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", 2);
}

// A folder is settled before the name is looked at, so a folder called photos.zip is still a
// folder. For files just the last suffix counts, in lower case: backup.tar.GZ is looked up as gz,
// and a name without a suffix ends as other.
StorageTreemap::Kind StorageTreemap::kindOf(const StorageItem &item) {
    if (item.isDirectory)
        return Kind::folder;
    static const QStringList media{"mp4", "mkv", "avi", "mov",  "wmv", "webm", "mp3", "wav",  "flac", "ogg",
                                   "m4a", "aac", "jpg", "jpeg", "png", "gif",  "bmp", "webp", "heic", "tiff"};
    static const QStringList archives{"zip", "rar", "7z",  "tar", "gz",  "tgz", "bz2", "xz",
                                      "zst", "iso", "img", "dmg", "cab", "msi", "vhd", "vhdx"};
    static const QStringList code{"c",     "cc",   "cpp", "h",     "hpp",    "cs",   "java", "kt",   "dart",
                                  "py",    "js",   "ts",  "tsx",   "jsx",    "php",  "rb",   "go",   "rs",
                                  "swift", "json", "xml", "yaml",  "yml",    "html", "css",  "scss", "sql",
                                  "sh",    "ps1",  "bat", "cmake", "gradle", "vue",  "lua",  "m",    "mm"};
    const QString suffix = QFileInfo(item.name).suffix().toLower();
    if (media.contains(suffix))
        return Kind::media;
    if (archives.contains(suffix))
        return Kind::archive;
    if (code.contains(suffix))
        return Kind::code;
    return Kind::other;
}

QColor StorageTreemap::colorOf(Kind kind) {
    switch (kind) {
    case Kind::folder:
        return Palette::primary;
    case Kind::media:
        return Palette::positive;
    case Kind::archive:
        return Palette::reclaimable;
    case Kind::code:
        return Palette::lightBlue;
    case Kind::other:
        break;
    }
    return Palette::textSmall;
}

// The same items again keep the folder drilled into. Different ones start back at the top, since
// the trail holds copies from the old result.
void StorageTreemap::setItems(const QList<StorageItem> &items) {
    if (items == m_items)
        return;
    m_items = items;
    m_trail.clear();
    relayout();
    emit trailChanged();
}

// depth is how many drilled folders stay: with three in the trail, goUp(1) leaves the first. A
// negative depth, or one that would remove nothing, is ignored.
void StorageTreemap::goUp(int depth) {
    if (depth < 0 || depth >= m_trail.size())
        return;
    // Back where it was: the folder left is picked among the entries shown again.
    const QString left = m_trail[depth].path;
    m_trail.resize(depth);
    relayout();
    pickPath(left);
    emit trailChanged();
}

// The reference points into m_items or the last trail entry, so it must not be kept across a
// change of either.
const QList<StorageItem> &StorageTreemap::shown() const {
    return m_trail.isEmpty() ? m_items : m_trail.last().children;
}

// Puts the top-level tiles into m_tiles first and the nested ones after them, an order that
// pickPath and paintEvent rely on. m_order holds the order for the arrow keys instead, each folder
// followed by its children. For folders A and B, where A has a child a, m_tiles is A, B, a and
// m_order is 0, 2, 1.
void StorageTreemap::relayout() {
    m_hover = nullptr;
    m_current = -1;
    m_tiles.clear();
    m_order.clear();
    const QList<StorageItem> &items = shown();
    std::vector<double> sizes;
    sizes.reserve(std::size_t(items.size()));
    for (const StorageItem &item : items)
        sizes.push_back(double(item.size));
    const QList<QRectF> rects = TreemapLayout::squarify(sizes, QRectF(rect()));
    // rects is read by the same index as items, so squarify has to give one rectangle per size.
    // Empty ones get no tile, which is why a tile carries its item's index i.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!rects[i].isEmpty())
            m_tiles.push_back(
                {rects[i], items[i].name, items[i].path, items[i].size, kindOf(items[i]), 0, i, {}});
    }
    // Fixed before nested tiles are appended, or the loop would run on into them. Inside it, top
    // is a copy because push_back may move the tiles.
    const qsizetype topCount = m_tiles.size();
    for (qsizetype t = 0; t < topCount; ++t) {
        m_order.push_back(t);
        const Tile top = m_tiles[t];
        const StorageItem &item = items[top.top];
        // A folder 40 by 40 stays whole: its height is under 28 + 16 = 44.
        if (item.children.isEmpty() || top.rect.width() < kMinNested ||
            top.rect.height() < kMinNested + kHeader)
            continue;
        // What the kept children leave out (the smallest entries) keeps its share of the area
        // without being drawn, so that every area stays proportional to its size.
        std::vector<double> childSizes;
        for (const StorageItem &child : item.children)
            childSizes.push_back(double(child.size));
        const double kept = std::accumulate(childSizes.begin(), childSizes.end(), 0.0);
        const double rest = std::max(0.0, double(item.size) - kept);
        // The rest goes in where a descending list needs it, which takes children stored largest
        // first. A folder of 100 with children of 50 and 20 has a rest of 30 and lays out 50, 30,
        // 20, with restIndex 1. The index is taken before the insert, which makes restAt invalid.
        const auto restAt =
            std::upper_bound(childSizes.begin(), childSizes.end(), rest, std::greater<double>());
        const std::size_t restIndex = std::size_t(restAt - childSizes.begin());
        childSizes.insert(restAt, rest);
        const QRectF inner = top.rect.adjusted(kInset, kHeader, -kInset, -kInset);
        const QList<QRectF> childRects = TreemapLayout::squarify(childSizes, inner);
        for (std::size_t c = 0; c < childSizes.size(); ++c) {
            if (c == restIndex || childRects[qsizetype(c)].isEmpty())
                continue;
            // Past the rest, sizes run one place ahead of the children: in that example c = 2 is
            // child 1.
            const StorageItem &child = item.children[qsizetype(c < restIndex ? c : c - 1)];
            m_order.push_back(m_tiles.size());
            m_tiles.push_back({childRects[qsizetype(c)],
                               child.name,
                               child.path,
                               child.size,
                               kindOf(child),
                               1,
                               top.top,
                               {}});
        }
    }
    // Names only where they fit: a folder's in its header, a leaf's at its top.
    const QFontMetrics metrics(labelFont());
    for (Tile &tile : m_tiles) {
        if (tile.rect.width() > 36 && tile.rect.height() > 14)
            tile.label = metrics.elidedText(tile.name, Qt::ElideRight, int(tile.rect.width() - 8));
    }
    if (hasFocus())
        pick(0);
    update();
}

const StorageTreemap::Tile *StorageTreemap::currentTile() const {
    return m_current >= 0 && m_current < m_tiles.size() ? &m_tiles[m_current] : nullptr;
}

// place counts in m_order, while m_current counts in m_tiles. Clamping stops the arrow keys at
// both ends instead of wrapping round, and without tiles the pick is -1.
void StorageTreemap::pick(qsizetype place) {
    m_current = m_order.isEmpty() ? -1 : m_order[std::clamp<qsizetype>(place, 0, m_order.size() - 1)];
    if (const Tile *tile = currentTile()) {
        const QString about = tile->path + u'\n' + formatBytes(tile->size);
        setAccessibleDescription(about);
        QToolTip::showText(mapToGlobal(tile->rect.center().toPoint()), about, this);
    }
    update();
}

void StorageTreemap::pickPath(const QString &path) {
    if (!hasFocus())
        return;
    // Top-level tiles come first in m_tiles, so the first nested one ends the search. With no
    // match the pick made by relayout stands.
    for (qsizetype i = 0; i < m_tiles.size() && m_tiles[i].level == 0; ++i)
        if (m_tiles[i].path == path)
            pick(m_order.indexOf(i));
}

void StorageTreemap::drillInto(const Tile &tile) {
    // The children kept are one level deep: a folder shown opens with them, at the entry
    // chosen when that was one of them.
    const StorageItem folder = shown()[tile.top];
    if (!folder.isDirectory || folder.children.isEmpty())
        return;
    // This and folder are copies made before the trail changes: tile refers into m_tiles, which
    // relayout clears, and shown() refers into data that push_back can move.
    const QString chosen = tile.level > 0 ? tile.path : QString();
    m_trail.push_back(folder);
    relayout();
    pickPath(chosen);
    emit trailChanged();
}

void StorageTreemap::focusInEvent(QFocusEvent *event) {
    if (m_current < 0)
        pick(0);
    QWidget::focusInEvent(event);
}

void StorageTreemap::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        pick(m_order.indexOf(m_current) + 1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        pick(m_order.indexOf(m_current) - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const Tile *tile = currentTile())
            drillInto(*tile);
        return;
    case Qt::Key_Escape:
        // At the top, Esc is left to the window.
        if (m_trail.isEmpty()) {
            event->ignore();
            return;
        }
        [[fallthrough]];
    case Qt::Key_Backspace:
        // At the top this passes -1, which goUp ignores.
        goUp(int(m_trail.size()) - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// A nested tile lies inside its folder's tile, so both hold the point and the deeper one wins.
const StorageTreemap::Tile *StorageTreemap::tileAt(const QPointF &pos) const {
    const Tile *found = nullptr;
    for (const Tile &tile : m_tiles) {
        if (tile.rect.contains(pos) && (!found || tile.level > found->level))
            found = &tile;
    }
    return found;
}

void StorageTreemap::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Palette::background);
    p.setFont(labelFont());
    p.setPen(Palette::textMedium);
    // Opaque fills on whole pixels, with the background left between tiles as their border:
    // what stays fast with thousands of tiles.
    QColor fills[5][2];
    // Blended once per paint and not once per tile. The table counts on five kinds numbered from 0
    // and on two levels.
    for (int kind = 0; kind < 5; ++kind)
        for (int level = 0; level < 2; ++level)
            fills[kind][level] = blend(Palette::background, colorOf(Kind(kind)), level == 0 ? 0.35 : 0.7);
    for (const Tile &tile : std::as_const(m_tiles)) {
        // QRect's second corner is inclusive: a tile from 0 to 10 fills pixels 0 to 8 and leaves
        // pixel 9 as the gap before a neighbour that starts at 10.
        const QRect box(QPoint(qRound(tile.rect.left()), qRound(tile.rect.top())),
                        QPoint(qRound(tile.rect.right()) - 2, qRound(tile.rect.bottom()) - 2));
        if (box.isEmpty())
            continue;
        p.fillRect(box, fills[int(tile.kind)][std::min(tile.level, 1)]);
        if (!tile.label.isEmpty())
            p.drawText(QRectF(tile.rect.left() + 4, tile.rect.top() + 1, tile.rect.width() - 8, kHeader - 2),
                       Qt::AlignLeft | Qt::AlignVCenter, tile.label);
    }
    p.setBrush(Qt::NoBrush);
    if (m_hover) {
        p.setPen(QPen(Palette::textMedium, 2));
        // Pulled in so that the pen, 2 wide, stays within the tile.
        p.drawRect(m_hover->rect.adjusted(1, 1, -2, -2));
    }
    if (const Tile *current = currentTile(); current && hasFocus()) {
        p.setPen(QPen(Palette::focusRing, 2));
        p.drawRect(current->rect.adjusted(1, 1, -2, -2));
    }
}

void StorageTreemap::resizeEvent(QResizeEvent *) {
    relayout();
}

void StorageTreemap::mouseMoveEvent(QMouseEvent *event) {
    const Tile *tile = tileAt(event->position());
    // Repaints when the tile under the pointer changes, not on each move; the tooltip below still
    // follows the pointer.
    if (tile != m_hover) {
        m_hover = tile;
        update();
    }
    if (tile)
        QToolTip::showText(event->globalPosition().toPoint(), tile->path + u'\n' + formatBytes(tile->size),
                           this);
    else
        QToolTip::hideText();
}

void StorageTreemap::leaveEvent(QEvent *) {
    m_hover = nullptr;
    update();
}

void StorageTreemap::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A click drills into the entry shown that holds the tile.
    if (const Tile *tile = tileAt(event->position()))
        drillInto(*tile);
}

// Builds the menu but leaves showing it to the caller; once shown, it deletes itself on closing.
// Null where there is no tile.
QMenu *StorageTreemap::menuAt(const QPoint &pos) {
    const Tile *tile = tileAt(pos);
    if (!tile)
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("treemapMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A copy, since the tiles may be rebuilt while the menu is open.
    const QString path = tile->path;
    connect(menu->addAction(QStringLiteral("Reveal in file manager")), &QAction::triggered, this,
            [this, path] { m_hub->openFileInExplorer(path); });
    connect(menu->addAction(QStringLiteral("Copy path")), &QAction::triggered, this,
            [path] { QGuiApplication::clipboard()->setText(path); });
    return menu;
}

void StorageTreemap::contextMenuEvent(QContextMenuEvent *event) {
    // From the menu key, for the entry picked.
    const Tile *current = currentTile();
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard && current
                          ? current->rect.center().toPoint()
                          : event->pos();
    if (QMenu *menu = menuAt(at))
        menu->popup(mapToGlobal(at));
}

} // namespace quenra::ui
