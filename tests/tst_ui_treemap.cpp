// The treemap of the Storage screen: its layout and the map drawn from an analysis.

#include "hub_fixture.h"
#include "kit/label.h"
#include "screens/storage/storage_screen.h"
#include "screens/storage/storage_treemap.h"
#include "screens/storage/treemap_layout.h"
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

double areaOf(const QRectF &r) {
    return r.width() * r.height();
}

// The name is whatever follows the last slash, so "/r/media/film.mkv" gives "film.mkv". The size
// is stored as passed and not summed from the children, which lets a folder be larger than the
// children it lists.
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
    // Sizes fall within each level and the top three add up to 10000. The children of media add up
    // to 5500 of its 6000, leaving 500 that no child stands for, while those of src fill its 3000
    // exactly. Tests below rely on this order and on these ratios.
    return {entry("/r/media", 6000, true,
                  {entry("/r/media/film.mkv", 4000, false), entry("/r/media/clips", 1500, true)}),
            entry("/r/src", 3000, true,
                  {entry("/r/src/main.cpp", 2000, false), entry("/r/src/pack.zip", 1000, false)}),
            entry("/r/notes.txt", 1000, false)};
}

// The treemap of analysis() in a window of its own, taken by the keyboard.
bool showWithKeyboard(StorageTreemap &map) {
    // Returns a bool because QVERIFY leaves a function with a plain return, which only compiles
    // where the function returns void. Callers wrap the call in QVERIFY themselves.
    map.resize(600, 400);
    map.show();
    // A widget only gets keyboard focus while its window is active, so activation is requested and
    // waited for before setFocus().
    QApplication::setActiveWindow(&map);
    if (!QTest::qWaitForWindowActive(&map))
        return false;
    map.setItems(analysis());
    map.setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace

// Qt Test calls init() and cleanup() around each test and each data row, so no hub state carries
// over. A slot ending in _data fills the table for the slot of the same name.
class TestUiTreemap : public QObject {
    Q_OBJECT

    HubFixture m_fx;

private slots:
    // An empty string from open() means success; any other text fails the comparison and appears
    // in the test output.
    void init() { QCOMPARE(m_fx.open(), QString()); }
    void cleanup() { m_fx.close(); }

    void layoutTilesTheAreaInSizeOrder_data() {
        QTest::addColumn<QList<double>>("sizes");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<double>("maxAspect"); // 0: not checked

        // Each of the sixteen gets 400 * 400 / 16 = 10000 square units, a 100 x 100 square, so a
        // worst aspect ratio of exactly 1 can be demanded.
        QTest::newRow("sixteen equal: a 4 x 4 grid")
            << QList<double>(16, 1.0) << QRectF(0, 0, 400, 400) << 1.0;
        // Falls from 1000000 down to 1000000 / 200 = 5000. The area of this row starts at (10,
        // 20), so a layout that ignored the origin would fail the bounds check.
        QList<double> zipf;
        for (int k = 1; k <= 200; ++k)
            zipf << 1e6 / k;
        QTest::newRow("falling sizes") << zipf << QRectF(10, 20, 800, 500) << 0.0;
        // A single unit is entitled to about 60000 / 1e9 = 0.00006 square units here, which drives
        // the layout to rectangles of almost no extent.
        QList<double> huge{1e9};
        for (int k = 0; k < 50; ++k)
            huge << 1;
        QTest::newRow("one huge and many tiny") << huge << QRectF(0, 0, 300, 200) << 0.0;
        // The sizes 5 and 3 take 6250 and 3750 of the 10000 square units. The zeros still need an
        // entry in the result, only an empty one.
        QTest::newRow("zeros at the end") << QList<double>{5, 3, 0, 0} << QRectF(0, 0, 100, 100) << 0.0;
        QTest::newRow("only zeros") << QList<double>{0, 0} << QRectF(0, 0, 100, 100) << 0.0;
        // The fixed seed gives the same sizes on each run, so a failure can be repeated. The upper
        // bound is exclusive: values run from 1 to 999999 and are never zero.
        QRandomGenerator gen(7);
        QList<double> random;
        for (int k = 0; k < 10000; ++k)
            random << double(gen.bounded(1, 1000000));
        // Descending order is part of the input here, as the test compares each rectangle with the
        // one before it and expects no growth.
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
        // Results are matched to sizes by index, so the counts must agree before the loop reads
        // sizes[i].
        QCOMPARE(rects.size(), sizes.size());
        const double total = std::accumulate(input.begin(), input.end(), 0.0);
        const double whole = areaOf(area);
        // Used as it is for coordinates and aspect ratios, and multiplied by the whole area when
        // areas are compared. For 400 x 400 that allows a difference of 0.16 square units.
        const double eps = 1e-6;

        double covered = 0;
        for (qsizetype i = 0; i < rects.size(); ++i) {
            const QRectF &r = rects[i];
            // Leaving the loop body here also keeps a zero total out of the division below, and a
            // zero height out of the aspect ratio.
            if (sizes[i] <= 0) {
                QVERIFY(r.isEmpty());
                continue;
            }
            QVERIFY2(r.left() >= area.left() - eps && r.top() >= area.top() - eps &&
                         r.right() <= area.right() + eps && r.bottom() <= area.bottom() + eps,
                     qPrintable(QStringLiteral("rectangle %1 leaves the area").arg(i)));
            // Area must be proportional to size: in the row 5, 3, 0, 0 the first rectangle is 5 /
            // 8 of 10000, which is 6250.
            QVERIFY(qAbs(areaOf(r) - sizes[i] / total * whole) <= eps * whole);
            if (i > 0)
                QVERIFY(areaOf(r) <= areaOf(rects[i - 1]) + eps * whole); // size order kept
            if (maxAspect > 0)
                QVERIFY(std::max(r.width() / r.height(), r.height() / r.width()) <= maxAspect + eps);
            covered += areaOf(r);
        }
        // The rectangles tile the area: together they cover it, and none overlaps another.
        QVERIFY(total <= 0 || qAbs(covered - whole) <= eps * whole);
        // The pairwise check grows with the square of the count. 400 rectangles make 79800 pairs,
        // while 10000 would make almost 50 million, so only the largest ones are compared.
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
        // For a nested tile, top is the index in tiles() of the top-level tile it lies in, and its
        // rectangle must stay within that one.
        for (const StorageTreemap::Tile &tile : map.tiles()) {
            (tile.level == 0 ? top : nested) << tile.name;
            if (tile.level == 1)
                QVERIFY(map.tiles()[tile.top].rect.contains(tile.rect));
        }
        QCOMPARE(top, (QStringList{"media", "src", "notes.txt"}));
        QCOMPARE(nested, (QStringList{"film.mkv", "clips", "main.cpp", "pack.zip"}));
        // The part of media its kept children leave out is not drawn, but keeps its share.
        const StorageTreemap::Tile &film = map.tiles()[3];
        // Indexes 3 and 4 are film.mkv and clips, because the three top-level tiles come first in
        // the list. Their areas must relate as 4000 to 1500, about 2.67.
        QVERIFY(qAbs(areaOf(film.rect) / areaOf(map.tiles()[4].rect) - 4000.0 / 1500.0) < 1e-6);

        // Keyed by name, which works because no two entries of analysis() share one.
        QHash<QString, StorageTreemap::Kind> kinds;
        for (const StorageTreemap::Tile &tile : map.tiles())
            kinds.insert(tile.name, tile.kind);
        QCOMPARE(kinds.value("media"), StorageTreemap::Kind::folder);
        QCOMPARE(kinds.value("film.mkv"), StorageTreemap::Kind::media);
        QCOMPARE(kinds.value("pack.zip"), StorageTreemap::Kind::archive);
        QCOMPARE(kinds.value("main.cpp"), StorageTreemap::Kind::code);
        QCOMPARE(kinds.value("notes.txt"), StorageTreemap::Kind::other);

        // The innermost tile answers under the pointer.
        QCOMPARE(map.tileAt(film.rect.center())->path, QStringLiteral("/r/media/film.mkv"));
        // Outside the map there is no tile to point to, so callers must be ready for null.
        QCOMPARE(map.tileAt(QPointF(-5, -5)), nullptr);
    }

    void clickDrillsInAndTheBreadcrumbGoesBack() {
        StorageScreen screen(m_fx.hub.get(), nullptr);
        screen.resize(1100, 700);
        screen.show();
        // A finished scan is written straight into the hub, so no disk is read. The screen learns
        // of it through notify(), which therefore has to come after both assignments.
        m_fx.hub->storageScanState = ScanState::done;
        m_fx.hub->storageItems = analysis();
        m_fx.hub->notify();
        redrawNow(&screen);
        StorageTreemap *map = screen.treemap();
        QTRY_VERIFY(!map->tiles().isEmpty());
        QCOMPARE(screen.findChild<Label *>("crumbHere")->text(), QStringLiteral("r"));

        // A click on a file shown at the top changes nothing; on a folder's child, it opens
        // the folder.
        const auto tileNamed = [map](const QString &name) {
            // Searches the current tiles on each call, since a click can replace them, and returns
            // a copy that stays valid afterwards. An unknown name gives a default tile.
            for (const StorageTreemap::Tile &tile : map->tiles())
                if (tile.name == name)
                    return tile;
            return StorageTreemap::Tile{};
        };
        QTest::mouseClick(map, Qt::LeftButton, {}, tileNamed("notes.txt").rect.center().toPoint());
        QVERIFY(map->trail().isEmpty());
        // main.cpp is a file inside src, so the click opens src rather than the file. The map then
        // shows only the two children of src, now at the top level.
        QTest::mouseClick(map, Qt::LeftButton, {}, tileNamed("main.cpp").rect.center().toPoint());
        QCOMPARE(map->trail().size(), 1);
        QStringList shown;
        for (const StorageTreemap::Tile &tile : map->tiles())
            shown << tile.name;
        QCOMPARE(shown, (QStringList{"main.cpp", "pack.zip"}));
        QCOMPARE(screen.findChild<Label *>("crumbHere")->text(), QStringLiteral("src"));

        QTest::mouseClick(screen.findChild<QAbstractButton *>("crumb0"), Qt::LeftButton);
        QVERIFY(map->trail().isEmpty());
        QCOMPARE(map->tiles().first().name, QStringLiteral("media"));
        QCOMPARE(screen.findChild<Label *>("crumbHere")->text(), QStringLiteral("r"));
    }

    // Arrows pick a tile, Enter opens a folder (a file stays as it is), Backspace goes back; the
    // menu key offers the picked entry's menu.
    void keyboardPicksOpensAndGoesBack() {
        StorageTreemap map(m_fx.hub.get());
        QVERIFY(showWithKeyboard(map));
        QCOMPARE(map.currentTile()->name, QStringLiteral("media"));
        QTest::keyClick(&map, Qt::Key_Left); // stays on the first
        QCOMPARE(map.currentTile()->name, QStringLiteral("media"));
        // Eight presses for six steps: from media through film.mkv, clips, src, main.cpp and
        // pack.zip to notes.txt. The two left over must not wrap around to the start. This walk
        // puts children right after their folder, unlike the order of tiles().
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(&map, Qt::Key_Right);
            QTest::keyClick(&map, Qt::Key_Down);
        } // seven tiles: stays on the last
        QCOMPARE(map.currentTile()->name, QStringLiteral("notes.txt"));
        QCOMPARE(map.accessibleDescription(), QStringLiteral("/r/notes.txt\n1000 B"));
        QTest::keyClick(&map, Qt::Key_Return);
        QVERIFY(map.trail().isEmpty());
        // Three steps back from notes.txt pass pack.zip and main.cpp and end on src.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&map, Qt::Key_Up);
        QCOMPARE(map.currentTile()->name, QStringLiteral("src"));
        QTest::keyClick(&map, Qt::Key_Return);
        QCOMPARE(map.trail().size(), 1);
        QCOMPARE(map.trail().first().name, QStringLiteral("src"));
        QCOMPARE(map.currentTile()->name, QStringLiteral("main.cpp"));

        // The event is built by hand so that its reason is Keyboard, as when the menu key is
        // pressed. The entry copied has to be the current tile.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), map.mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(&map, &menuKey);
        auto *menu = map.findChild<QMenu *>(QStringLiteral("treemapMenu"));
        QVERIFY(menu);
        // Action 1 is "Copy path"; rightClickCopiesThePath() pins the order of the actions.
        menu->actions().at(1)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("/r/src/main.cpp"));
        menu->close();

        QTest::keyClick(&map, Qt::Key_Backspace);
        QVERIFY(map.trail().isEmpty());
        // Going back picks the folder just left, not the first tile, so the user continues from
        // the same place.
        QCOMPARE(map.currentTile()->name, QStringLiteral("src"));
    }

    // The keys go through every tile drawn, the entries inside a folder too, and in and out of
    // folders as clicks and the breadcrumb do.
    void keyboardReachesEveryLevel_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("trail");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("accepted"); // the last key

        QTest::newRow("into a folder's entries") << QList<int>{Qt::Key_Right} << QStringList{}
                                                 << QStringLiteral("film.mkv") << true;
        // The three steps are film.mkv, clips and src: the children of media come before its
        // sibling.
        QTest::newRow("past them to the next folder")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << QStringList{} << QStringLiteral("src")
            << true;
        QTest::newRow("back out to the folder") << QList<int>{Qt::Key_Down, Qt::Key_Up} << QStringList{}
                                                << QStringLiteral("media") << true;
        QTest::newRow("Enter on a folder opens it at its first entry")
            << QList<int>{Qt::Key_Return} << QStringList{"media"} << QStringLiteral("film.mkv") << true;
        // clips is itself a folder, yet Enter opens media, the folder drawn around it, and keeps
        // clips as the current tile.
        QTest::newRow("Enter on an entry inside opens its folder at it")
            << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Return} << QStringList{"media"}
            << QStringLiteral("clips") << true;
        QTest::newRow("arrows inside an opened folder")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter, Qt::Key_Down}
            << QStringList{"src"} << QStringLiteral("pack.zip") << true;
        QTest::newRow("Esc goes back to the folder left")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return, Qt::Key_Escape}
            << QStringList{} << QStringLiteral("src") << true;
        QTest::newRow("Esc at the top is left to the window")
            << QList<int>{Qt::Key_Down, Qt::Key_Escape} << QStringList{} << QStringLiteral("film.mkv") << false;
        // The first Return opens media at film.mkv. The second meets a file: the trail stays, but
        // the key still counts as accepted.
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
            // Sent as an event object instead of through keyClick(), because the accepted flag has
            // to be read afterwards. Only the value of the last key survives the loop.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&map, &press);
            lastAccepted = press.isAccepted();
        }
        QStringList opened;
        for (const StorageItem &folder : map.trail())
            opened << folder.name;
        QCOMPARE(opened, trail);
        QVERIFY(map.currentTile());
        QCOMPARE(map.currentTile()->name, current);
        QCOMPARE(lastAccepted, accepted);
    }

    void rightClickCopiesThePath() {
        StorageTreemap map(m_fx.hub.get());
        map.resize(600, 400);
        map.setItems(analysis());
        QCOMPARE(map.menuAt(QPoint(-5, -5)), nullptr);
        // Tile 4 is clips, a nested entry, so the menu must act on the innermost tile and not on
        // media around it.
        QMenu *menu = map.menuAt(map.tiles()[4].rect.center().toPoint());
        QVERIFY(menu);
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, (QStringList{"Reveal in file manager", "Copy path"}));
        menu->actions().at(1)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("/r/media/clips"));
    }
};

// The moc output is included below because a class with Q_OBJECT defined in a .cpp file needs its
// meta-object code in the same translation unit.
QTEST_MAIN(TestUiTreemap)
#include "tst_ui_treemap.moc"
