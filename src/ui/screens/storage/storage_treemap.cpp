/*
 * Draws the entries of one folder as tiles sized by their bytes, with the children of larger
 * folders nested inside, and lets mouse and keyboard move through them. Everything centres on
 * relayout(), which turns the folder on view into the flat list m_tiles and the key order m_order;
 * painting, hit testing and the legend read only the tiles. A change of items, measure or trail
 * runs relayout() before trailChanged is emitted, so listeners see the new view. m_hover points
 * into m_tiles and m_current is an index into it, so neither may outlive a rebuild.
 */
#include "screens/storage/storage_treemap.h"

#include "fs/format_bytes.h"
#include "hub/app_provider.h"
#include "kit/action_words.h"
#include "largefiles/large_file_item.h"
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

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quenra::ui {

namespace {

constexpr double kHeader = 16; // a folder's name above its children
// Margin left around nested children at the left, right and bottom; kHeader takes its place at the
// top.
constexpr double kInset = 2;
constexpr double kMinNested = 28; // smaller folders are drawn whole
// Entries whose tile would be smaller than this (in square pixels) join the smaller tile.
constexpr double kMinTopArea = 16 * 16;
// Nested tiles may be smaller than top-level ones before they merge: 100 square pixels against
// 256.
constexpr double kMinNestedArea = 10 * 10;

// over laid on base at the given opacity, as one opaque colour.
QColor blend(const QColor &base, const QColor &over, double opacity) {
    // The result lies between a and b, so adding 0.5 before the cut to int rounds it to the
    // nearest value: 10 towards 101 at 0.35 gives 41.85, which becomes 42.
    const auto mix = [opacity](int a, int b) { return int(a + (b - a) * opacity + 0.5); };
    return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()),
                  mix(base.blue(), over.blue()));
}

QFont labelFont() {
    return AppTheme::font(10);
}

// Relative luminance as WCAG defines it: each sRGB channel is made linear and then weighted by how
// bright the eye finds it.
double luminance(const QColor &c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white (1.05 / 0.05). The
// order of the arguments makes no difference.
double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textOn(const QColor &fill) {
    return contrast(Palette::textMedium, fill) >= contrast(Palette::background, fill) ? Palette::textMedium
                                                                                    : Palette::background;
}

} // namespace

StorageTreemap::StorageTreemap(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("storageTreemap"));
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // show nothing.
    setMouseTracking(true);
    setMinimumSize(160, 160);
    // A press on the widget gives it focus, so a click that drills in also leaves a tile picked
    // for the keys.
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", 2);
}

// legend() names the folder and smaller-item colours again, so a change here has to be made there
// too. The file kind counts only for files.
QColor StorageTreemap::colorOf(const Tile &tile) {
    switch (tile.kind) {
    case Kind::folder:
        return Palette::primary;
    case Kind::smaller:
        return Palette::textSmall;
    case Kind::file:
        break;
    }
    return fileKindStyle(tile.fileKind).color;
}

// Without a count only the size is given, which covers bytes that no known number of entries
// accounts for.
QString StorageTreemap::smallerText(qint64 count, qint64 bytes) {
    const QString size = formatBytes(bytes);
    if (count <= 0)
        return QStringLiteral("Smaller items (%1)").arg(size);
    return QStringLiteral("%1 smaller %2 (%3)")
        .arg(formatCount(count), count == 1 ? QStringLiteral("item") : QStringLiteral("items"), size);
}

void StorageTreemap::setItems(const QList<StorageItem> &items, const StorageItem &whole) {
    if (items == m_items && whole == m_whole)
        return;
    // The same folder measured again (after a clean inside it) keeps the folder drilled into
    // while it is still there; another analysis starts at its top.
    const bool again = !whole.path.isEmpty() && whole.path == m_whole.path;
    // The folder is taken from the new items, so its sizes and children are the fresh ones. Only
    // the first folder of the old trail is looked up, and one that is gone or has no children left
    // sends the view back to the top.
    QList<StorageItem> trail;
    if (again && !m_trail.isEmpty()) {
        const auto found = std::find_if(items.cbegin(), items.cend(),
                                        [this](const StorageItem &item) { return item.path == m_trail.first().path; });
        if (found != items.cend() && found->isDirectory && !found->children.isEmpty())
            trail << *found;
    }
    m_items = items;
    m_whole = whole;
    m_trail = trail;
    relayout();
    emit trailChanged();
}

// The trail stays, but sizes, order and tiles all depend on the measure, so the whole layout is
// made again.
void StorageTreemap::setOnDisk(bool onDisk) {
    if (onDisk == m_onDisk)
        return;
    m_onDisk = onDisk;
    relayout();
    emit trailChanged();
}

// depth is the number of folders to keep: with two in the trail, goUp(1) leaves the first and
// goUp(0) returns to the top. A depth of -1, as the keys pass with an empty trail, is refused.
void StorageTreemap::goUp(int depth) {
    if (depth < 0 || depth >= m_trail.size())
        return;
    // Back where it was: the folder left is picked among the entries shown again.
    const QString left = m_trail[depth].path;
    // The path has to be copied before this cut, which destroys the entry it comes from.
    m_trail.resize(depth);
    relayout();
    pickPath(left);
    emit trailChanged();
}

// The reference points into m_items or the last folder of the trail, so it holds only until one of
// them changes; relayout() sorts a copy.
const QList<StorageItem> &StorageTreemap::shown() const {
    return m_trail.isEmpty() ? m_items : m_trail.last().children;
}

StorageItem StorageTreemap::viewFolder() const {
    if (!m_trail.isEmpty())
        return m_trail.last();
    StorageItem folder = m_whole;
    // Without the analysed folder's own figures, the entries shown are all there is.
    if (folder.entryCount < m_items.size())
        folder.entryCount = m_items.size();
    // Taking the larger of the two keeps the total from falling below its parts: with no figure
    // for the whole, items of 300 and 200 bytes give 500.
    qint64 size = 0, allocated = 0;
    for (const StorageItem &item : m_items) {
        size += item.size;
        allocated += item.allocatedBytes;
    }
    folder.size = std::max(folder.size, size);
    folder.allocatedBytes = std::max(folder.allocatedBytes, allocated);
    return folder;
}

// Compares with m_view, so it is right only after relayout(). A folder of 120 entries with 100
// kept gives 20, and a count below the kept entries gives 0.
qint64 StorageTreemap::leftOutCount() const {
    return std::max<qint64>(0, viewFolder().entryCount - m_view.size());
}

qint64 StorageTreemap::leftOutBytes() const {
    qint64 kept = 0;
    for (const StorageItem &item : m_view)
        kept += measureOf(item);
    return std::max<qint64>(0, measureOf(viewFolder()) - kept);
}

// The sort is stable, so entries of equal size keep the order they came in. Largest first matters
// to place(), which draws the leading entries and leaves the tail to the smaller tile.
QList<StorageItem> StorageTreemap::sorted(const QList<StorageItem> &items) const {
    QList<StorageItem> out = items;
    std::stable_sort(out.begin(), out.end(),
                     [this](const StorageItem &a, const StorageItem &b) { return measureOf(a) > measureOf(b); });
    return out;
}

// Appends tiles for one folder to m_tiles. entries must come from sorted(); top is the index in
// m_view of the entry holding these tiles and is ignored at level 0, where each tile gets its own.
void StorageTreemap::place(const QList<StorageItem> &entries, const StorageItem &folder, const QRectF &area,
                           int level, qsizetype top) {
    std::vector<double> sizes;
    sizes.reserve(std::size_t(entries.size()));
    double kept = 0;
    for (const StorageItem &entry : entries) {
        sizes.push_back(double(std::max<qint64>(0, measureOf(entry))));
        kept += sizes.back();
    }
    // What the folder holds beyond the entries kept: 1000 bytes with entries of 600 and 250 leave
    // 150, and 10 entries with 2 kept leave 8. Both stop at zero when the figures disagree.
    const double rest = std::max(0.0, double(measureOf(folder)) - kept);
    const qsizetype restCount = std::max<qsizetype>(0, qsizetype(folder.entryCount) - entries.size());
    const TreemapLayout::Cells cells =
        TreemapLayout::withSmallerItems(sizes, rest, restCount, area, level == 0 ? kMinTopArea : kMinNestedArea);
    for (qsizetype i = 0; i < cells.drawn; ++i) {
        // Skipping an entry makes tile positions and entry indexes drift apart, which is why
        // tile.top stores the index.
        if (cells.rects[i].isEmpty())
            continue;
        const StorageItem &entry = entries[i];
        Tile tile;
        tile.rect = cells.rects[i];
        tile.name = entry.name;
        tile.path = entry.path;
        tile.size = measureOf(entry);
        tile.kind = entry.isDirectory ? Kind::folder : Kind::file;
        tile.fileKind = fileKindOf(LargeFileItem::extensionOf(entry.name));
        tile.level = level;
        tile.top = level == 0 ? i : top;
        m_tiles.push_back(tile);
    }
    if (!cells.smaller.isEmpty()) {
        Tile tile;
        tile.rect = cells.smaller;
        tile.count = cells.smallerCount;
        tile.size = qint64(cells.smallerSize);
        tile.name = smallerText(tile.count, tile.size);
        // This tile has no path of its own, so it carries its folder's, which about() shows after
        // "in".
        tile.path = folder.path;
        tile.kind = Kind::smaller;
        tile.level = level;
        // At the top no entry stands behind the tile, and -1 makes drillInto() refuse it. A nested
        // one keeps its folder's index, so a click opens that folder.
        tile.top = level == 0 ? -1 : top;
        m_tiles.push_back(tile);
    }
}

// Lays out all top-level tiles first and appends the children after them. Other code relies on
// this: pickPath() stops at the first nested tile, and painting puts children over their folder.
void StorageTreemap::relayout() {
    // Both refer to tiles that are about to be cleared.
    m_hover = nullptr;
    m_current = -1;
    m_tiles.clear();
    m_order.clear();
    m_view = sorted(shown());
    place(m_view, viewFolder(), QRectF(rect()), 0, -1);
    const qsizetype topCount = m_tiles.size();
    QList<bool> nested(topCount, false);
    for (qsizetype t = 0; t < topCount; ++t) {
        // The smaller tile stands for no entry: the keys pass it by.
        if (m_tiles[t].kind != Kind::smaller)
            m_order.push_back(t);
        // A copy, because place() below appends to m_tiles and may move its storage, which would
        // leave a reference dangling.
        const Tile top = m_tiles[t];
        if (top.kind != Kind::folder)
            continue;
        const StorageItem &item = m_view[top.top];
        // A nested folder needs at least 28 by 44 pixels, the height including its header.
        if (item.children.isEmpty() || top.rect.width() < kMinNested || top.rect.height() < kMinNested + kHeader)
            continue;
        nested[t] = m_tiles[t].header = true;
        const qsizetype from = m_tiles.size();
        // A folder of 100 by 80 leaves its children 96 by 62.
        place(sorted(item.children), item, top.rect.adjusted(kInset, kHeader, -kInset, -kInset), 1, top.top);
        // Adding the children right after their folder makes the keys visit a folder, its contents
        // and then the next folder, although m_tiles keeps the levels apart.
        for (qsizetype c = from; c < m_tiles.size(); ++c)
            if (m_tiles[c].kind != Kind::smaller)
                m_order.push_back(c);
    }
    // Names only where they fit: a folder's in its header, a leaf's at its top; the size beside
    // a folder's name or below a leaf's, where there is room for it.
    const QFontMetrics metrics(labelFont());
    const int line = metrics.height();
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        Tile &tile = m_tiles[i];
        // Four pixels are kept free on each side, the same margin that paintEvent() uses for the
        // text.
        const double width = tile.rect.width() - 8;
        if (tile.rect.width() <= 36 || tile.rect.height() <= 14)
            continue;
        const QString size = formatBytes(tile.size);
        const int sizeWidth = metrics.horizontalAdvance(size);
        const bool header = i < topCount && nested[i];
        // Asks for a gap of 12 and at least 24 for the name. In a tile 120 wide with a size text
        // of 50, the name gets 112 - 50 - 12 = 50.
        if (header && width >= sizeWidth + 12 + 24) {
            tile.sizeLabel = size;
            tile.label = metrics.elidedText(tile.name, Qt::ElideRight, int(width - sizeWidth - 12));
            continue;
        }
        tile.label = metrics.elidedText(tile.name, Qt::ElideRight, int(width));
        // The smaller tile is left out because its name already contains the size.
        if (!header && tile.kind != Kind::smaller && tile.rect.height() >= 2 * line + 6 && width >= sizeWidth)
            tile.sizeLabel = size;
    }
    // The old pick is gone, so a focused map starts again at its first tile; goUp() and
    // drillInto() may then pick a better one.
    if (hasFocus())
        pick(0);
    update();
}

const StorageTreemap::Tile *StorageTreemap::currentTile() const {
    return m_current >= 0 && m_current < m_tiles.size() ? &m_tiles[m_current] : nullptr;
}

// place is a position in m_order, not a tile index. It is clamped, so the keys stop at both ends
// and a failed indexOf() of -1 lands on the first tile. With nothing to pick, m_current becomes
// -1.
void StorageTreemap::pick(qsizetype place) {
    m_current = m_order.isEmpty() ? -1 : m_order[std::clamp<qsizetype>(place, 0, m_order.size() - 1)];
    if (const Tile *tile = currentTile()) {
        const QString text = about(*tile);
        setAccessibleDescription(text);
        QToolTip::showText(mapToGlobal(tile->rect.center().toPoint()), text, this);
    }
    update();
}

QString StorageTreemap::about(const Tile &tile) const {
    if (tile.kind == Kind::smaller)
        return tile.name + QStringLiteral("\nin ") + tile.path;
    return tile.path + u'\n' + formatBytes(tile.size);
}

// Does nothing without focus, as picking pops up a tooltip. When no top-level tile has the path,
// the pick made by relayout() stands.
void StorageTreemap::pickPath(const QString &path) {
    if (!hasFocus())
        return;
    for (qsizetype i = 0; i < m_tiles.size() && m_tiles[i].level == 0; ++i)
        if (m_tiles[i].path == path)
            pick(m_order.indexOf(i));
}

void StorageTreemap::drillInto(const Tile &tile) {
    // The children kept are one level deep: a folder shown opens with them, at the entry
    // chosen when that was one of them.
    if (tile.top < 0 || tile.top >= m_view.size())
        return;
    const StorageItem folder = m_view[tile.top];
    if (!folder.isDirectory || folder.children.isEmpty())
        return;
    // Read before relayout(), which clears m_tiles and with it the tile this reference points to.
    const QString chosen = tile.level > 0 && tile.kind != Kind::smaller ? tile.path : QString();
    m_trail.push_back(folder);
    relayout();
    pickPath(chosen);
    emit trailChanged();
}

// Picks the first tile only when there is none, so a tile picked earlier is kept when focus
// returns.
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
        // Below the top, Esc steps back up just as Backspace does.
        [[fallthrough]];
    case Qt::Key_Backspace:
        goUp(int(m_trail.size()) - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Where tiles overlap the nested one wins, so a folder is hit only through its header and the gaps
// around its children. The pointer holds until the next relayout().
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
    const int line = QFontMetrics(labelFont()).height();
    // Opaque fills on whole pixels, with the background left between tiles as their border:
    // what stays fast with thousands of tiles. Text takes the light or the dark of the theme,
    // whichever stands out more on its tile.
    for (const Tile &tile : std::as_const(m_tiles)) {
        // QRect includes its bottom-right pixel, so taking off 2 leaves a gap of one: a tile from
        // 10 to 30 fills pixels 10 to 28. A tile one pixel wide comes out empty and is skipped.
        const QRect box(QPoint(qRound(tile.rect.left()), qRound(tile.rect.top())),
                        QPoint(qRound(tile.rect.right()) - 2, qRound(tile.rect.bottom()) - 2));
        if (box.isEmpty())
            continue;
        // Top-level tiles are fainter, so that nested ones stand out against their folder.
        const QColor fill = blend(Palette::background, colorOf(tile), tile.level == 0 ? 0.35 : 0.7);
        p.fillRect(box, fill);
        if (tile.label.isEmpty())
            continue;
        p.setPen(textOn(fill));
        const QRectF first(tile.rect.left() + 4, tile.rect.top() + 1, tile.rect.width() - 8, kHeader - 2);
        p.drawText(first, Qt::AlignLeft | Qt::AlignVCenter, tile.label);
        if (tile.sizeLabel.isEmpty())
            continue;
        // A folder's size at the right of its header; a leaf's on the line below its name.
        if (tile.header)
            p.drawText(first, Qt::AlignRight | Qt::AlignVCenter, tile.sizeLabel);
        else
            p.drawText(first.translated(0, line), Qt::AlignLeft | Qt::AlignVCenter, tile.sizeLabel);
    }
    p.setBrush(Qt::NoBrush);
    if (m_hover) {
        p.setPen(QPen(Palette::textMedium, 2));
        // The pen is 2 wide and centred on the outline, so this inset keeps the frame inside the
        // filled box and off the gap.
        p.drawRect(m_hover->rect.adjusted(1, 1, -2, -2));
    }
    if (const Tile *current = currentTile(); current && hasFocus()) {
        p.setPen(QPen(Palette::focusRing, 2));
        p.drawRect(current->rect.adjusted(1, 1, -2, -2));
    }
}

// Lists only what has a tile, so kinds found solely among merged entries don't appear. Files
// follow the order of fileKindStyles(), not their sizes.
QList<StorageTreemap::LegendEntry> StorageTreemap::legend() const {
    bool folders = false, smaller = false;
    QSet<FileKind> files;
    for (const Tile &tile : m_tiles) {
        folders = folders || tile.kind == Kind::folder;
        smaller = smaller || tile.kind == Kind::smaller;
        if (tile.kind == Kind::file)
            files.insert(tile.fileKind);
    }
    QList<LegendEntry> out;
    if (folders)
        out.append({QStringLiteral("Folders"), Palette::primary});
    for (const FileKindStyle &style : fileKindStyles())
        if (files.contains(style.kind))
            out.append({style.legend, style.color});
    if (smaller)
        out.append({QStringLiteral("Smaller items"), Palette::textSmall});
    return out;
}

void StorageTreemap::resizeEvent(QResizeEvent *) {
    relayout();
}

void StorageTreemap::mouseMoveEvent(QMouseEvent *event) {
    const Tile *tile = tileAt(event->position());
    // Repaints only when the tile changes; the tooltip is still updated on each move so that it
    // follows the pointer.
    if (tile != m_hover) {
        m_hover = tile;
        update();
    }
    if (tile)
        QToolTip::showText(event->globalPosition().toPoint(), about(*tile), this);
    else
        QToolTip::hideText();
}

void StorageTreemap::leaveEvent(QEvent *) {
    m_hover = nullptr;
    update();
}

// A nested file opens its folder with that file picked, while a top-level file does nothing, as
// drillInto() accepts only folders with children.
void StorageTreemap::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A click drills into the entry shown that holds the tile.
    if (const Tile *tile = tileAt(event->position()))
        drillInto(*tile);
}

// Returns null where there is no tile or only the smaller one, which stands for no single path.
QMenu *StorageTreemap::menuAt(const QPoint &pos) {
    const Tile *tile = tileAt(pos);
    if (!tile || tile->kind == Kind::smaller)
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("treemapMenu"));
    // popup() returns at once, so the menu has to free itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Copied because a relayout while the menu is open would leave the tile pointer dangling.
    const QString path = tile->path;
    connect(menu->addAction(showInFileManagerText()), &QAction::triggered, this,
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
