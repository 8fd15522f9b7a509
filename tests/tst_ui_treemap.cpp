// The treemap of the Storage screen: its layout and the map drawn from an analysis.

#include "fs/format_bytes.h"
#include "hub_fixture.h"
#include "kit/check_box.h"
#include "kit/fill_bar.h"
#include "kit/label.h"
#include "screens/largefiles/large_file_list.h"
#include "screens/storage/storage_bar_widget.h"
#include "screens/storage/storage_screen.h"
#include "screens/storage/storage_treemap.h"
#include "screens/storage/table_source_note.h"
#include "kit/outline_button.h"
#include "screens/storage/treemap_layout.h"
#include "theme.h"
#include "ui_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace quenra;
using namespace quenra::test;
using namespace quenra::ui;

namespace {

// Disjoint rectangles intersect in a null one, whose area is 0; the overlap checks rely on that.
double areaOf(const QRectF &r) {
    return r.width() * r.height();
}

// The name is the last part of the path, so "/r/media/film.mkv" gives "film.mkv". The entry count
// and the bytes on disk keep their defaults, and tests that need them set them afterwards.
StorageItem entry(const QString &path, qint64 size, bool folder, const QList<StorageItem> &children = {}) {
    StorageItem item;
    item.name = path.section(u'/', -1);
    item.path = path;
    item.size = size;
    item.isDirectory = folder;
    item.children = children;
    return item;
}

// Two folders with their children (one child left out of the kept ones) and a file.
QList<StorageItem> analysis() {
    QList<StorageItem> items{entry("/r/media", 6000, true,
                                   {entry("/r/media/film.mkv", 4000, false), entry("/r/media/clips", 1500, true)}),
                             entry("/r/src", 3000, true,
                                   {entry("/r/src/main.cpp", 2000, false), entry("/r/src/pack.zip", 1000, false)}),
                             entry("/r/notes.txt", 1000, false)};
    // media counts three entries but keeps two, of 4000 + 1500 bytes, so 1 entry of 500 bytes is
    // left over. src counts two and keeps both, 2000 + 1000, so nothing is left over there.
    items[0].entryCount = 3;
    items[1].entryCount = 2;
    return items;
}

// n entries of the given sizes below /big, with on-disk sizes in reverse order.
QList<StorageItem> entries(const QList<qint64> &sizes, bool folders = false) {
    QList<StorageItem> out;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        out << entry(QStringLiteral("/big/e%1").arg(i), sizes[i], folders);
        // 100, 200, 300 and so on: with sizes given from large to small, ordering by bytes on disk
        // turns the list round.
        out.last().allocatedBytes = 100 * (i + 1);
    }
    return out;
}

// Returns a copy, so it stays usable after a click has made the map rebuild its tiles. The first
// match wins, so names should be unique in the items shown; an unknown name gives a default Tile.
StorageTreemap::Tile tileNamed(const StorageTreemap *map, const QString &name) {
    for (const StorageTreemap::Tile &tile : map->tiles())
        if (tile.name == name)
            return tile;
    return StorageTreemap::Tile{};
}

// The treemap of analysis() in a window of its own, taken by the keyboard.
bool showWithKeyboard(StorageTreemap &map) {
    map.resize(600, 400);
    map.show();
    QApplication::setActiveWindow(&map);
    // Key handling depends on focus, and focus needs an active window. If the window is not
    // activated in time the caller's QVERIFY stops the test.
    if (!QTest::qWaitForWindowActive(&map))
        return false;
    map.setItems(analysis());
    // Focus comes in as if by the Tab key; the tests then expect the first tile, media, to be the
    // current one before any arrow is pressed.
    map.setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace

class TestUiTreemap : public QObject {
    Q_OBJECT

    HubFixture m_fx;

private slots:
    // open() gives an empty string on success. A failed comparison in init() keeps Qt Test from
    // running the test function.
    void init() { QCOMPARE(m_fx.open(), QString()); }
    void cleanup() { m_fx.close(); }

    void layoutTilesTheAreaInSizeOrder_data() {
        // Sizes are given from largest to smallest, with zeros last; the body compares each area
        // with the one before it and depends on that order.
        QTest::addColumn<QList<double>>("sizes");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<double>("maxAspect"); // 0: not checked

        // Each of the sixteen gets 100 x 100, so the aspect ratio must be exactly 1; strips would
        // fail.
        QTest::newRow("sixteen equal: a 4 x 4 grid")
            << QList<double>(16, 1.0) << QRectF(0, 0, 400, 400) << 1.0;
        // 1000000, 500000, 333333 and so on down to 5000: a few large entries and a long tail.
        QList<double> zipf;
        for (int k = 1; k <= 200; ++k)
            zipf << 1e6 / k;
        // The area does not start at the origin, so a layout that forgot to add its offset would
        // leave it.
        QTest::newRow("falling sizes") << zipf << QRectF(10, 20, 800, 500) << 0.0;
        // Each tiny entry gets about 0.00006 of the 60000 square pixels, which tests rounding at
        // the far end of the scale.
        QList<double> huge{1e9};
        for (int k = 0; k < 50; ++k)
            huge << 1;
        QTest::newRow("one huge and many tiny") << huge << QRectF(0, 0, 300, 200) << 0.0;
        QTest::newRow("zeros at the end") << QList<double>{5, 3, 0, 0} << QRectF(0, 0, 100, 100) << 0.0;
        QTest::newRow("only zeros") << QList<double>{0, 0} << QRectF(0, 0, 100, 100) << 0.0;
        // The fixed seed gives the same sizes on each run. bounded(1, 1000000) yields 1 to 999999,
        // so no random size is zero.
        QRandomGenerator gen(7);
        QList<double> random;
        for (int k = 0; k < 10000; ++k)
            random << double(gen.bounded(1, 1000000));
        std::sort(random.begin(), random.end(), std::greater<double>());
        QTest::newRow("10,000 in a tall strip") << random << QRectF(0, 0, 30, 900) << 0.0;
        QTest::newRow("10,000 in a window") << random << QRectF(0, 0, 1000, 700) << 0.0;
    }
    void layoutTilesTheAreaInSizeOrder() {
        QFETCH(QList<double>, sizes);
        QFETCH(QRectF, area);
        QFETCH(double, maxAspect);
        const std::vector<double> input(sizes.begin(), sizes.end());
        const QList<QRectF> rects = TreemapLayout::squarify(input, area);
        // One rectangle per size, at the same index, zeros included; callers can pair the two
        // lists by position.
        QCOMPARE(rects.size(), sizes.size());
        const double total = std::accumulate(input.begin(), input.end(), 0.0);
        const double whole = areaOf(area);
        const double eps = 1e-6;

        double covered = 0;
        for (qsizetype i = 0; i < rects.size(); ++i) {
            const QRectF &r = rects[i];
            if (sizes[i] <= 0) {
                // Leaving the loop here also keeps the row of zeros away from the division by a
                // total of 0 below.
                QVERIFY(r.isEmpty());
                continue;
            }
            QVERIFY2(r.left() >= area.left() - eps && r.top() >= area.top() - eps &&
                         r.right() <= area.right() + eps && r.bottom() <= area.bottom() + eps,
                     qPrintable(QStringLiteral("rectangle %1 leaves the area").arg(i)));
            // Area is proportional to size: in the row 5, 3, 0, 0 the first gets 5 / 8 of 10000,
            // which is 6250. The tolerance is scaled by the whole area because the rounding error
            // grows with it.
            QVERIFY(qAbs(areaOf(r) - sizes[i] / total * whole) <= eps * whole);
            if (i > 0)
                QVERIFY(areaOf(r) <= areaOf(rects[i - 1]) + eps * whole); // size order kept
            // Takes the longer side over the shorter, so a square gives 1 and a lying or standing
            // strip gives more.
            if (maxAspect > 0)
                QVERIFY(std::max(r.width() / r.height(), r.height() / r.width()) <= maxAspect + eps);
            covered += areaOf(r);
        }
        // The rectangles tile the area: together they cover it, and none overlaps another.
        QVERIFY(total <= 0 || qAbs(covered - whole) <= eps * whole);
        // Comparing pairs grows with the square of the count: 400 rectangles make 79800 pairs,
        // while 10,000 would make about 50 million. The covered area above is still summed over
        // the whole list.
        const qsizetype checked = std::min<qsizetype>(rects.size(), 400);
        for (qsizetype i = 0; i < checked; ++i)
            for (qsizetype j = i + 1; j < checked; ++j)
                QVERIFY2(areaOf(rects[i].intersected(rects[j])) <= eps * whole,
                         qPrintable(QStringLiteral("%1 overlaps %2").arg(i).arg(j)));
    }

    void mapShowsTwoLevelsByKind() {
        StorageTreemap map(m_fx.hub.get());
        map.resize(600, 400);
        map.setItems(analysis());
        QStringList top, nested;
        // Splits the tiles by level but keeps their order, so both lists below also check the
        // order within a level.
        for (const StorageTreemap::Tile &tile : map.tiles()) {
            (tile.level == 0 ? top : nested) << tile.name;
            // A nested tile's top is the index of its folder's tile in the same list, and its
            // rectangle must lie inside that folder's.
            if (tile.level == 1)
                QVERIFY(map.tiles()[tile.top].rect.contains(tile.rect));
        }
        QCOMPARE(top, (QStringList{"media", "src", "notes.txt"}));
        // The part of media its kept children leave out is drawn as one tile of its own.
        QCOMPARE(nested, (QStringList{"film.mkv", "clips", "1 smaller item (500 B)", "main.cpp", "pack.zip"}));
        // The three tiles of the top level come first, at 0 to 2, and the nested ones after them,
        // so media's entries are at 3 to 5.
        const StorageTreemap::Tile &film = map.tiles()[3];
        QVERIFY(qAbs(areaOf(film.rect) / areaOf(map.tiles()[4].rect) - 4000.0 / 1500.0) < 1e-6);
        const StorageTreemap::Tile &smaller = map.tiles()[5];
        QCOMPARE(smaller.kind, StorageTreemap::Kind::smaller);
        // Three entries counted less two kept.
        QCOMPARE(smaller.count, 1);
        // The tile stands for several possible entries and so carries the path of their folder,
        // not one of its own.
        QCOMPARE(smaller.path, QStringLiteral("/r/media"));
        // 500 bytes against 4000: the left-over tile is drawn to the same scale as its neighbours,
        // an eighth of the film's area.
        QVERIFY(qAbs(areaOf(smaller.rect) / areaOf(film.rect) - 500.0 / 4000.0) < 1e-6);

        // Kinds and colours are those of Large Files' rows.
        QHash<QString, StorageTreemap::Tile> byName;
        // Indexing by name is enough here, since no two tiles of this analysis share one.
        for (const StorageTreemap::Tile &tile : map.tiles())
            byName.insert(tile.name, tile);
        QCOMPARE(byName.value("media").kind, StorageTreemap::Kind::folder);
        QCOMPARE(byName.value("film.mkv").fileKind, FileKind::video);
        QCOMPARE(byName.value("pack.zip").fileKind, FileKind::archive);
        QCOMPARE(byName.value("main.cpp").fileKind, FileKind::other);
        QCOMPARE(byName.value("notes.txt").fileKind, FileKind::text);
        // Compares with the icon colour in the Large Files rows, so that a change on one side
        // alone breaks the test.
        for (const QString &name : {"film.mkv", "pack.zip", "main.cpp", "notes.txt"})
            QCOMPARE(StorageTreemap::colorOf(byName.value(name)),
                     LargeFileDelegate::fileIcon(LargeFileItem::extensionOf(name)).second);
        // The legend names each kind drawn, once, in its colour.
        QStringList legend;
        for (const StorageTreemap::LegendEntry &e : map.legend()) {
            legend << e.text;
            if (e.text == u"Videos")
                QCOMPARE(e.color, LargeFileDelegate::fileIcon(QStringLiteral(".mkv")).second);
        }
        // Folders appear once although media, src and clips are all drawn as such, and the order
        // is fixed rather than that of the tiles.
        QCOMPARE(legend, (QStringList{"Folders", "Archives", "Videos", "Text", "Other files", "Smaller items"}));

        // The innermost tile answers under the pointer; the smaller tile has no menu.
        QCOMPARE(map.tileAt(film.rect.center())->path, QStringLiteral("/r/media/film.mkv"));
        // A point outside the map has no tile, so callers have to allow for null.
        QCOMPARE(map.tileAt(QPointF(-5, -5)), nullptr);
        QCOMPARE(map.menuAt(smaller.rect.center().toPoint()), nullptr);
    }

    // Every entry has its place: what is too small to draw, or was not kept, is one tile, and the
    // rectangles still tile the area exactly.
    void smallerItemsTileTheArea_data() {
        QTest::addColumn<QList<double>>("sizes");
        // Bytes in entries that were not kept, so their sizes are unknown one by one; restCount
        // says how many they are.
        QTest::addColumn<double>("rest");
        QTest::addColumn<int>("restCount");
        QTest::addColumn<QRectF>("area");
        // How many of the sizes get a tile of their own. They are always the first ones in the
        // list; the others are merged into one tile.
        QTest::addColumn<int>("drawn");
        QTest::addColumn<int>("smallerCount");

        // 200000 square pixels shared by 100 gives 2000 each, well above the minimum of 100.
        QTest::newRow("100 equal, all kept") << QList<double>(100, 5.0) << 0.0 << 0 << QRectF(0, 0, 500, 400)
                                             << 100 << 0;
        // The 40 kept make 200 of 500, so each still gets 2000 square pixels and the merged tile
        // takes the other 120000.
        QTest::newRow("40 of 100 equal kept") << QList<double>(40, 5.0) << 300.0 << 60 << QRectF(0, 0, 500, 400)
                                              << 40 << 60;
        // 3000 square pixels shared by 100 gives 30 each, below the minimum, so none is drawn and
        // one tile fills the area.
        QTest::newRow("100 equal in a small tile")
            << QList<double>(100, 5.0) << 0.0 << 0 << QRectF(3, 5, 60, 50) << 0 << 100;
        QList<double> huge{1e9};
        for (int k = 0; k < 500; ++k)
            huge << 1;
        // The 500 tiny ones together get about 0.03 of a square pixel; they are counted and given
        // their share all the same.
        QTest::newRow("one huge and many tiny") << huge << 0.0 << 0 << QRectF(0, 0, 300, 200) << 1 << 500;
        // The zeros get no area but are still counted among the smaller items, so the number shown
        // agrees with the folder's entries.
        QTest::newRow("zero-size children") << QList<double>{5, 3, 0, 0} << 0.0 << 0 << QRectF(0, 0, 100, 100)
                                            << 2 << 2;
        // The second entry would get 0.01 of a square pixel. Merging one entry would only hide its
        // name, so it keeps its own tile despite the minimum.
        QTest::newRow("one small one alone is itself")
            << QList<double>{1e6, 1} << 0.0 << 0 << QRectF(0, 0, 100, 100) << 2 << 0;
        QTest::newRow("only what was not kept") << QList<double>{} << 50.0 << 7 << QRectF(0, 0, 80, 40) << 0 << 7;
        // No bytes, so no tile at all and nothing covered, while the two empty entries are still
        // counted.
        QTest::newRow("nothing at all") << QList<double>{0, 0} << 0.0 << 0 << QRectF(0, 0, 100, 100) << 0 << 2;
    }
    void smallerItemsTileTheArea() {
        QFETCH(QList<double>, sizes);
        QFETCH(double, rest);
        QFETCH(int, restCount);
        QFETCH(QRectF, area);
        QFETCH(int, drawn);
        QFETCH(int, smallerCount);
        // In square pixels, so a tile of 10 x 10 is just large enough to be drawn on its own.
        const double minArea = 100;
        const std::vector<double> input(sizes.begin(), sizes.end());
        const TreemapLayout::Cells cells = TreemapLayout::withSmallerItems(input, rest, restCount, area, minArea);
        QCOMPARE(cells.drawn, drawn);
        QCOMPARE(cells.rects.size(), qsizetype(drawn));
        QCOMPARE(cells.smallerCount, qsizetype(smallerCount));
        double expectSmaller = rest;
        // The merged size is what was not kept plus each size past the drawn ones.
        for (qsizetype i = drawn; i < sizes.size(); ++i)
            expectSmaller += sizes[i];
        QCOMPARE(cells.smallerSize, expectSmaller);

        QList<QRectF> all = cells.rects;
        // An empty merged rectangle is left out; the check further down demands its full share
        // whenever there are bytes to merge.
        if (!cells.smaller.isEmpty())
            all << cells.smaller;
        const double total = std::accumulate(input.begin(), input.end(), 0.0) + rest;
        // Already scaled by the area here, unlike in the layout test above, so it is compared with
        // areas directly.
        const double whole = areaOf(area), eps = 1e-6 * whole;
        double covered = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QRectF &r = all[i];
            QVERIFY(r.left() >= area.left() - eps && r.top() >= area.top() - eps && r.right() <= area.right() + eps &&
                    r.bottom() <= area.bottom() + eps);
            covered += areaOf(r);
            for (qsizetype j = i + 1; j < all.size(); ++j)
                QVERIFY2(areaOf(r.intersected(all[j])) <= eps, qPrintable(QStringLiteral("%1 overlaps %2").arg(i).arg(j)));
        }
        for (qsizetype i = 0; i < drawn; ++i) {
            // The total includes the entries not kept. Without them the 40 equal ones would fill
            // the area and look larger than they are.
            QVERIFY(qAbs(areaOf(cells.rects[i]) - sizes[i] / total * whole) <= eps);
            // Drawn on its own only when big enough to see, or when it is the only one left.
            QVERIFY(areaOf(cells.rects[i]) >= minArea || (i == drawn - 1 && smallerCount == 0));
        }
        if (expectSmaller > 0)
            QVERIFY(qAbs(areaOf(cells.smaller) - expectSmaller / total * whole) <= eps);
        // No pixel is left blank where there are bytes to show.
        QVERIFY(total <= 0 ? covered == 0 : qAbs(covered - whole) <= eps);
    }

    // A folder of 100 equal entries, 40 of them kept, fills its whole tile in the map.
    void equalEntriesFillTheirFolder() {
        StorageTreemap map(m_fx.hub.get());
        map.resize(600, 400);
        StorageItem folder = entry("/r/many", 100 * 1000, true, entries(QList<qint64>(40, 1000)));
        // 40 entries of 1000 bytes are kept out of 100, which leaves 60 entries and 60000 bytes,
        // or 58.6 KB, for the merged tile.
        folder.entryCount = 100;
        map.setItems({folder});
        double inside = 0;
        // Points at a tile in the map's list, so it holds only until the map is given new items or
        // opened elsewhere.
        const StorageTreemap::Tile *smaller = nullptr;
        for (const StorageTreemap::Tile &tile : map.tiles()) {
            if (tile.level == 1)
                inside += areaOf(tile.rect);
            if (tile.kind == StorageTreemap::Kind::smaller)
                smaller = &tile;
        }
        // The folder's frame takes 2 pixels at the left, right and bottom and 16 at the top. If
        // the map's margins change, these numbers have to follow.
        const QRectF inner = map.tiles().first().rect.adjusted(2, 16, -2, -2);
        // Nested tiles together have to cover the whole inner area; a gap would mean the 60
        // entries not kept were dropped.
        QVERIFY(qAbs(inside - areaOf(inner)) < 1e-6 * areaOf(inner));
        QVERIFY(smaller);
        QCOMPARE(smaller->name, QStringLiteral("60 smaller items (58.6 KB)"));
        QVERIFY(!smaller->label.isEmpty());
    }

    // Sizes are drawn on tiles with room for them, never on those without.
    void sizesOnTilesThatHoldThem() {
        StorageTreemap map(m_fx.hub.get());
        map.resize(600, 400);
        QList<StorageItem> items = entries({4'000'000, 1'000'000, 30'000});
        items[0].isDirectory = true;
        // The two children add up to the folder's 4,000,000 bytes and the count below is 2, so no
        // merged tile appears inside it.
        items[0].children = entries({3'000'000, 1'000'000});
        items[0].entryCount = 2;
        map.setItems(items);
        // Has to be the font the map measures its labels with, or the limits below would be
        // checked against the wrong text size.
        const QFontMetrics metrics(AppTheme::font(10));
        int withSize = 0;
        for (const StorageTreemap::Tile &tile : map.tiles()) {
            if (tile.sizeLabel.isEmpty()) {
                // A size may be missing for three reasons: the tile is a merged one, whose name
                // already gives the size, it is too low for two lines of text plus 6 pixels, or it
                // is too narrow for the text plus 8.
                QVERIFY(tile.kind == StorageTreemap::Kind::smaller ||
                        tile.rect.height() < 2 * metrics.height() + 6 ||
                        tile.rect.width() - 8 < metrics.horizontalAdvance(formatBytes(tile.size)));
                continue;
            }
            ++withSize;
            QCOMPARE(tile.sizeLabel, formatBytes(tile.size));
            QVERIFY(tile.rect.width() - 8 >= metrics.horizontalAdvance(tile.sizeLabel));
        }
        QVERIFY(withSize >= 3); // the folder, its two entries, the megabyte file
        QVERIFY(map.tiles().first().header);
    }

    void clickDrillsInAndTheBreadcrumbGoesBack() {
        StorageScreen screen(m_fx.hub.get(), nullptr);
        screen.resize(1100, 700);
        screen.show();
        // The results are put straight into the hub instead of scanning a disk. notify() comes
        // last, so the screen sees state and items together, and the redraw then brings them to
        // the map.
        m_fx.hub->storageScanState = ScanState::done;
        m_fx.hub->storageItems = analysis();
        m_fx.hub->notify();
        redrawNow(&screen);
        StorageTreemap *map = screen.treemap();
        QTRY_VERIFY(!map->tiles().isEmpty());
        // At the top the breadcrumb names the folder that holds the analysed entries.
        QCOMPARE(screen.findChild<Label *>("crumbHere")->text(), QStringLiteral("r"));

        // A click on a file shown at the top changes nothing; on a folder's child, it opens
        // the folder.
        QTest::mouseClick(map, Qt::LeftButton, {}, tileNamed(map, "notes.txt").rect.center().toPoint());
        QVERIFY(map->trail().isEmpty());
        // main.cpp is drawn inside src, so the click opens src, one level down, and not the file.
        QTest::mouseClick(map, Qt::LeftButton, {}, tileNamed(map, "main.cpp").rect.center().toPoint());
        QCOMPARE(map->trail().size(), 1);
        QStringList shown;
        for (const StorageTreemap::Tile &tile : map->tiles())
            shown << tile.name;
        // Both entries of src were kept, so no merged tile joins them.
        QCOMPARE(shown, (QStringList{"main.cpp", "pack.zip"}));
        QCOMPARE(screen.findChild<Label *>("crumbHere")->text(), QStringLiteral("src"));

        // The first crumb leads back to the top; the map must show the same tiles as before, with
        // the trail empty.
        QTest::mouseClick(screen.findChild<QAbstractButton *>("crumb0"), Qt::LeftButton);
        QVERIFY(map->trail().isEmpty());
        QCOMPARE(map->tiles().first().name, QStringLiteral("media"));
        QCOMPARE(screen.findChild<Label *>("crumbHere")->text(), QStringLiteral("r"));
    }

    // The list beside the map shows the entries the map shows, each as its share of their
    // folder, and goes in and out with it; "Size on disk" reorders and measures both.
    void listFollowsTheDrillDown() {
        StorageScreen screen(m_fx.hub.get(), nullptr);
        screen.resize(1100, 700);
        screen.show();
        m_fx.hub->storageScanState = ScanState::done;
        m_fx.hub->storageItems = analysis();
        StorageItem whole = entry("/r", 20000, true);
        // The whole is 20000 bytes in 5 entries, while the three items hold 10000, so 2 entries
        // with 10000 bytes (9.8 KB) are reported as left out.
        whole.entryCount = 5; // two entries too small to be kept: 10,000 B
        m_fx.hub->storageWhole = whole;
        m_fx.hub->notify();
        redrawNow(&screen);
        StorageTreemap *map = screen.treemap();
        // Reads the rows afresh each time, since the list is filled again whenever the map opens
        // another folder.
        const auto listed = [&screen] {
            QStringList out;
            for (StorageBarWidget *row : screen.rows())
                out << row->item().name + u' ' + row->findChild<Label *>("itemPercent")->text();
            return out;
        };
        auto *leftOut = screen.findChild<Label *>("listLeftOut");
        // Shares are of the whole, 20000, not of the sum of the rows: 6000 is 30.0% and the three
        // rows add up to 50%.
        QTRY_COMPARE(listed(), (QStringList{"media 30.0%", "src 15.0%", "notes.txt 5.0%"}));
        QVERIFY(leftOut->isVisibleTo(&screen));
        QCOMPARE(leftOut->text(), QStringLiteral("2 smaller items (9.8 KB) not listed"));
        // The bar shows the share of the folder as well; measured against the largest row it would
        // be full.
        QCOMPARE(screen.rows().first()->bar()->fraction(), 0.3);

        QTest::mouseClick(map, Qt::LeftButton, {}, tileNamed(map, "main.cpp").rect.center().toPoint());
        // Now the folder is src with 3000 bytes, so 2000 is 66.7%. Nothing was left out there, and
        // the note has to go.
        QTRY_COMPARE(listed(), (QStringList{"main.cpp 66.7%", "pack.zip 33.3%"}));
        QVERIFY(!leftOut->isVisibleTo(&screen));
        QTest::mouseClick(screen.findChild<QAbstractButton *>("crumb0"), Qt::LeftButton);
        QTRY_COMPARE(listed(), (QStringList{"media 30.0%", "src 15.0%", "notes.txt 5.0%"}));
        QTest::mouseClick(map, Qt::LeftButton, {}, tileNamed(map, "media").rect.center().toPoint());
        // 4000 and 1500 of 6000. The missing 8.3% is the entry of 500 bytes that the note
        // mentions.
        QTRY_COMPARE(listed(), (QStringList{"film.mkv 66.7%", "clips 25.0%"}));
        QCOMPARE(leftOut->text(), QStringLiteral("1 smaller item (500 B) not listed"));

        // The same folder measured again (a clean inside media) stays open, with its new figures;
        // once media is gone, the map is back at the top.
        QList<StorageItem> after = analysis();
        // 3000 of 5000 is 60.0% and clips, unchanged at 1500, rises to 30.0%. The open folder
        // therefore has to take its figures from the new items and not from a copy made when it
        // was opened.
        after[0].size = 5000;
        after[0].children[0].size = 3000;
        m_fx.hub->storageItems = after;
        m_fx.hub->notify();
        redrawNow(&screen);
        QCOMPARE(map->trail().size(), 1);
        QTRY_COMPARE(listed(), (QStringList{"film.mkv 60.0%", "clips 30.0%"}));
        // Takes out media, the folder that is open, so the map has nothing left to show at that
        // level.
        after.removeFirst();
        m_fx.hub->storageItems = after;
        m_fx.hub->notify();
        redrawNow(&screen);
        QVERIFY(map->trail().isEmpty());
        // The hub's whole is unchanged at 20000 bytes, so the remaining shares stay as they were.
        QTRY_COMPARE(listed(), (QStringList{"src 15.0%", "notes.txt 5.0%"}));

        // Bytes on disk in the other order: the list and the map follow them.
        m_fx.hub->storageItems = entries({3000, 2000, 1000});
        whole = entry("/big", 6000, true);
        // 100 + 200 + 300 on disk, matching the entries, so the shares add up to 100% by either
        // measure.
        whole.allocatedBytes = 600;
        whole.entryCount = 3;
        m_fx.hub->storageWhole = whole;
        m_fx.hub->notify();
        redrawNow(&screen);
        QVERIFY(map->trail().isEmpty());
        QTRY_COMPARE(listed(), (QStringList{"e0 50.0%", "e1 33.3%", "e2 16.7%"}));
        // The row shows the measure in use, 3000 bytes as 2.9 KB, and the other one beside it.
        QCOMPARE(screen.rows().first()->findChild<Label *>("itemSize")->text(), QStringLiteral("2.9 KB"));
        QCOMPARE(screen.rows().first()->findChild<Label *>("itemOtherSize")->text(),
                 QStringLiteral("\u00B7 100 B on disk"));
        auto *onDisk = screen.findChild<CheckBox *>("sizeOnDisk");
        QVERIFY(onDisk->isVisibleTo(&screen));
        onDisk->click();
        // By bytes on disk e2 leads with 300 of 600, where by size it was last with 1000 of 6000.
        QTRY_COMPARE(listed(), (QStringList{"e2 50.0%", "e1 33.3%", "e0 16.7%"}));
        QCOMPARE(screen.rows().first()->findChild<Label *>("itemSize")->text(), QStringLiteral("300 B on disk"));
        QCOMPARE(map->tiles().first().name, QStringLiteral("e2"));
        // The tile's size is now the bytes on disk, so its area and texts follow the check box and
        // not just the order.
        QCOMPARE(map->tiles().first().size, 300);
    }

    // How a listing was read is said under it; where only rights were missing it offers to
    // restart as administrator.
    void sourceNoteSaysHowItWasRead_data() {
        QTest::addColumn<bool>("fromTable");
        QTest::addColumn<bool>("rightsMissing");
        QTest::addColumn<QString>("problem");
        // An empty text means that the note as a whole is hidden.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("restart");
        QTest::newRow("table") << true << false << "" << "Read from the drive's file table in 2.1 s" << false;
        // The reason is fitted into a sentence with a full stop added, so a problem text is given
        // without one.
        QTest::newRow("rights missing") << false << true << "needs administrator rights"
                                        << "Measured folder by folder: reading the drive's file table at once needs "
                                           "administrator rights."
                                        << true;
        QTest::newRow("table unreadable") << false << false << "the drive cannot be opened"
                                          << "Measured folder by folder: the drive cannot be opened." << false;
        QTest::newRow("plain walk") << false << false << "" << "" << false;
    }
    void sourceNoteSaysHowItWasRead() {
        QFETCH(bool, fromTable);
        QFETCH(bool, rightsMissing);
        QFETCH(QString, problem);
        QFETCH(QString, text);
        QFETCH(bool, restart);
        StorageScreen screen(m_fx.hub.get(), nullptr);
        screen.resize(960, 640);
        screen.show();
        m_fx.hub->storageScanState = ScanState::done;
        m_fx.hub->storageItems = analysis();
        m_fx.hub->storageScanRoot = QStringLiteral("C:\\");
        m_fx.hub->storageSource.fromTable = fromTable;
        m_fx.hub->storageSource.rightsMissing = rightsMissing;
        m_fx.hub->storageSource.problem = problem;
        // Shown with one decimal, so 2.06 reads 2.1 s. It is set for the other rows too, where no
        // time may appear.
        m_fx.hub->storageSource.seconds = 2.06;
        m_fx.hub->notify();
        redrawNow(&screen);
        auto *note = screen.findChild<TableSourceNote *>();
        QVERIFY(note);
        QCOMPARE(note->isVisibleTo(&screen), !text.isEmpty());
        QCOMPARE(note->text()->text(), text);
        QCOMPARE(note->restartButton()->isVisibleTo(&screen), restart);
        // These arguments let the restarted program open the same screen on the same root. They do
        // not depend on the row.
        QCOMPARE(TableSourceNote::reopenArgs(QStringLiteral("storage"), QStringLiteral("C:\\")),
                 (QStringList{"--restarted", "--open", "storage", "--root", "C:\\"}));
#ifndef Q_OS_WIN
        // Elsewhere no restart can ask for rights: it says so and the program goes on.
        if (restart) {
            note->restartButton()->click();
            QVERIFY(note->text()->text().startsWith(QStringLiteral("Could not restart as administrator: ")));
        }
#endif
    }

    // Arrows pick a tile, Enter opens a folder (a file stays as it is), Backspace goes back; the
    // menu key offers the picked entry's menu.
    void keyboardPicksOpensAndGoesBack() {
        StorageTreemap map(m_fx.hub.get());
        QVERIFY(showWithKeyboard(map));
        QCOMPARE(map.currentTile()->name, QStringLiteral("media"));
        QTest::keyClick(&map, Qt::Key_Left); // stays on the first
        QCOMPARE(map.currentTile()->name, QStringLiteral("media"));
        // Eight presses where six are enough to get from media to notes.txt, with Right and Down
        // both meaning the next tile. The merged tile is not one of the stops.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(&map, Qt::Key_Right);
            QTest::keyClick(&map, Qt::Key_Down);
        } // seven tiles: stays on the last
        QCOMPARE(map.currentTile()->name, QStringLiteral("notes.txt"));
        // Screen readers get the full path and the size; 1000 is below 1024, so it stays in bytes.
        QCOMPARE(map.accessibleDescription(), QStringLiteral("/r/notes.txt\n1000 B"));
        QTest::keyClick(&map, Qt::Key_Return);
        QVERIFY(map.trail().isEmpty());
        // Back past pack.zip and main.cpp to src: Up goes through the nested entries, not from
        // folder to folder.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&map, Qt::Key_Up);
        QCOMPARE(map.currentTile()->name, QStringLiteral("src"));
        QTest::keyClick(&map, Qt::Key_Return);
        QCOMPARE(map.trail().size(), 1);
        QCOMPARE(map.trail().first().name, QStringLiteral("src"));
        QCOMPARE(map.currentTile()->name, QStringLiteral("main.cpp"));

        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), map.mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(&map, &menuKey);
        auto *menu = map.findChild<QMenu *>(QStringLiteral("treemapMenu"));
        QVERIFY(menu);
        // Action 1 is "Copy path", the second in the menu; rightClickCopiesThePath() checks that
        // order.
        menu->actions().at(1)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("/r/src/main.cpp"));
        menu->close();

        QTest::keyClick(&map, Qt::Key_Backspace);
        QVERIFY(map.trail().isEmpty());
        // The folder just left is picked again, not the first tile, so Enter would lead straight
        // back in.
        QCOMPARE(map.currentTile()->name, QStringLiteral("src"));
    }

    // The keys go through every tile drawn, the entries inside a folder too, and in and out of
    // folders as clicks and the breadcrumb do.
    void keyboardReachesEveryLevel_data() {
        // Each row starts with media as the current tile, at the top level.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("trail");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("accepted"); // the last key

        QTest::newRow("into a folder's entries") << QList<int>{Qt::Key_Right} << QStringList{}
                                                 << QStringLiteral("film.mkv") << true;
        // film.mkv, clips, then src: the merged tile between them is passed over, as it stands for
        // no single entry.
        QTest::newRow("past them to the next folder")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << QStringList{} << QStringLiteral("src")
            << true;
        QTest::newRow("back out to the folder") << QList<int>{Qt::Key_Down, Qt::Key_Up} << QStringList{}
                                                << QStringLiteral("media") << true;
        QTest::newRow("Enter on a folder opens it at its first entry")
            << QList<int>{Qt::Key_Return} << QStringList{"media"} << QStringLiteral("film.mkv") << true;
        // clips is itself a folder, yet Enter opens media and keeps clips picked. One press goes
        // down one level, as a click does.
        QTest::newRow("Enter on an entry inside opens its folder at it")
            << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Return} << QStringList{"media"}
            << QStringLiteral("clips") << true;
        // Key_Enter is the key on the number pad, Key_Return the main one; both have to open a
        // folder.
        QTest::newRow("arrows inside an opened folder")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter, Qt::Key_Down}
            << QStringList{"src"} << QStringLiteral("pack.zip") << true;
        QTest::newRow("Esc goes back to the folder left")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return, Qt::Key_Escape}
            << QStringList{} << QStringLiteral("src") << true;
        // With no folder open there is nothing to go back to, so the key is not accepted and a
        // surrounding window can use it.
        QTest::newRow("Esc at the top is left to the window")
            << QList<int>{Qt::Key_Down, Qt::Key_Escape} << QStringList{} << QStringLiteral("film.mkv") << false;
        // The first press opens media at film.mkv, the second falls on that file. It is still
        // accepted, though nothing changes.
        QTest::newRow("Enter on a file changes nothing")
            << QList<int>{Qt::Key_Return, Qt::Key_Return} << QStringList{"media"} << QStringLiteral("film.mkv")
            << true;
    }
    void keyboardReachesEveryLevel() {
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, trail);
        QFETCH(QString, current);
        QFETCH(bool, accepted);
        StorageTreemap map(m_fx.hub.get());
        QVERIFY(showWithKeyboard(map));
        bool lastAccepted = false;
        for (const int key : keys) {
            // Sent by hand rather than with QTest::keyClick(), because the test has to ask the
            // event afterwards whether it was accepted. The flag of the last key is the one
            // compared.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&map, &press);
            lastAccepted = press.isAccepted();
        }
        QStringList opened;
        for (const StorageItem &folder : map.trail())
            opened << folder.name;
        QCOMPARE(opened, trail);
        // currentTile() is a pointer, so it is checked before its name is read.
        QVERIFY(map.currentTile());
        QCOMPARE(map.currentTile()->name, current);
        QCOMPARE(lastAccepted, accepted);
    }

    void rightClickCopiesThePath() {
        StorageTreemap map(m_fx.hub.get());
        map.resize(600, 400);
        map.setItems(analysis());
        QCOMPARE(map.menuAt(QPoint(-5, -5)), nullptr);
        // Tile 4 is clips, the second entry of media, after the three tiles of the top level and
        // film.mkv.
        QMenu *menu = map.menuAt(map.tiles()[4].rect.center().toPoint());
        QVERIFY(menu);
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
#ifdef _WIN32
        const QString show = QStringLiteral("Show in Explorer"); // the name Windows users know
#else
        const QString show = QStringLiteral("Reveal in file manager");
#endif
        // The order is part of the check, since the tests trigger the second action by its index.
        QCOMPARE(texts, (QStringList{show, "Copy path"}));
        menu->actions().at(1)->trigger();
        // A nested entry gives its own path, not that of the folder whose tile surrounds it.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("/r/media/clips"));
    }
};

// Supplies main() with a QApplication, which the widgets and the clipboard need. The .moc include
// has to follow because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestUiTreemap)
#include "tst_ui_treemap.moc"
