// The home screen, its sidebar and dashboard, and the shared widget kit, offscreen.

#include "fs/format_bytes.h"
#include "hub_fixture.h"
#include "kit/confirm_dialog.h"
#include "kit/dates.h"
#include "kit/empty_state.h"
#include "kit/gradient_button.h"
#include "kit/path_field.h"
#include "kit/sidebar_btn.h"
#include "kit/stat_card.h"
#include "screens/settings/about_dialog.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/dashboard/drive_overview_section.h"
#include "kit/elided_label.h"
#include "system/drive_space.h"
#include "screens/home/destination.h"
#include "screens/home/home_screen.h"
#include "settings/memory_secret_store.h"
#include "store/database_service.h"
#include "system_fixture.h"
#include "theme.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace quenra;
using namespace quenra::ui;

namespace {

// Runs check on the next modal dialog once it is up, then lets it close.
template <class Check> void onNextDialog(Check check) {
    // Must be called before the code that opens the dialog. A modal dialog blocks its caller in an
    // event loop of its own, and the zero timer fires inside that loop. The check is copied into
    // the timer, so whatever it captures by reference has to live until the dialog has closed.
    // Closing the dialog is up to the check, for example by clicking one of its buttons.
    QTimer::singleShot(0, [check] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        check(QApplication::activeModalWidget());
    });
}

} // namespace

// Some tests build a whole home screen on the fixture's hub, others a single widget with made-up
// values. Screens and widgets are locals, so they are gone before cleanup closes the fixture they
// point into. Layout is checked through geometry and layout values rather than through pixels.
class TestUiShell : public QObject {
    Q_OBJECT

private slots:
    // An empty string from open means success. If it reports an error, the row is skipped and not
    // run without a hub.
    void init() { QCOMPARE(m_fx.open(), QString()); }
    void cleanup() { m_fx.close(); }

    void sidebarSelectsDestination_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("screen");
        // The position in this list is the destination's index, so the order has to match the
        // sidebar's numbering. The loop below runs to destinationCount: a new destination needs
        // its screen name at the same position here, or the later rows shift and the loop reads
        // past the end.
        const char *screens[] = {"dashboardScreen",   "fastScanScreen",        "projectsScreen",
                                 "laravelScreen",     "devProjectsScreen",     "vdiskScreen",
                                 "storageScreen",
                                 "systemCleanScreen", "duplicateFinderScreen", "largeFileScreen",
                                 "gitCleanupScreen",  "startupScreen",         "monitorScreen",
                                 "emulatorScreen",    "historyScreen",         "premiumScreen"};
        for (int i = 0; i < destinationCount; ++i)
            QTest::newRow(screens[i]) << i << QString::fromLatin1(screens[i]);
    }
    // Checks one destination per row on a new home screen: the click, the highlight, the screen
    // that appears, and a second click on the same button.
    void sidebarSelectsDestination() {
        QFETCH(int, index);
        QFETCH(QString, screen);
        HomeScreen home(m_fx.hub.get());
        home.resize(1280, 682);
        home.show();
        QCOMPARE(home.selectedIndex(), 0); // every start is on the dashboard

        // The button is looked up by its object name here and through sidebarButton afterwards, so
        // the test also ties the two numberings together.
        QTest::mouseClick(home.findChild<SidebarBtn *>(QStringLiteral("sidebarButton%1").arg(index)),
                          Qt::LeftButton);
        QCOMPARE(home.selectedIndex(), index);
        // Walking over all the buttons catches a previous one that stays highlighted, which a look
        // at the clicked button alone would miss.
        for (int i = 0; i < destinationCount; ++i)
            QCOMPARE(home.sidebarButton(i)->isSelected(), i == index);
        QCOMPARE(home.currentScreen()->objectName(), screen);
        // Choosing it again keeps the screen that is shown.
        QWidget *shown = home.currentScreen();
        // The pointers are compared, so a screen rebuilt with the same name would fail. A rebuild
        // would lose whatever the user had entered or scanned there.
        QTest::mouseClick(home.sidebarButton(index), Qt::LeftButton);
        QCOMPARE(home.currentScreen(), shown);
    }

    // Opens the dialog twice, once through the button and once through showInfo, and closes it in
    // two ways. In both cases the selected destination has to stay as it was.
    void infoOpensAboutWithoutSelecting() {
        HomeScreen home(m_fx.hub.get());
        home.show();
        // History is chosen first because the dashboard is the default. Had the test stayed there,
        // a selection wrongly reset to index 0 would go unnoticed.
        home.select(int(Destination::history));
        QStringList texts;
        // Queued before the click, since the click returns once the dialog has closed and the
        // texts are checked straight after it. The dialog is looked up as a popup, not as a modal
        // widget, so onNextDialog would not find it.
        QTimer::singleShot(0, [&texts] {
            QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
            QWidget *dialog = QApplication::activePopupWidget();
            QVERIFY(qobject_cast<AboutDialog *>(dialog));
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                texts << label->text();
            QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("closeButton")), Qt::LeftButton);
        });
        auto *info = home.findChild<SidebarBtn *>(QStringLiteral("infoButton"));
        QTest::mouseClick(info, Qt::LeftButton);
        // No modal widget may be left behind, because it would block the home screen for the rest
        // of the test.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(texts.contains(QStringLiteral(
            "Smart system & dev environment cleaner.\nKeep your workspace clean and efficient.")));
        QVERIFY(texts.contains(QStringLiteral("Community-shared cleanup paths")));
        QVERIFY(texts.contains(QStringLiteral("Version: 0.3.0")));
        QCOMPARE(home.selectedIndex(), int(Destination::history));
        QVERIFY(!info->isSelected());
        QVERIFY(home.sidebarButton(int(Destination::history))->isSelected());

        // A press outside the dialog closes it too.
        bool opened = false;
        // The flag records that the lambda ran and really met the about dialog. Without it the
        // test could pass with no dialog opened at all, as the checks after it hold in that case
        // too. The point 3,3 lies in the window's top left corner, away from the dialog.
        QTimer::singleShot(0, [&opened, &home] {
            QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
            opened = qobject_cast<AboutDialog *>(QApplication::activePopupWidget()) != nullptr;
            // Through the window system, as a real press arrives.
            QTest::mouseClick(home.windowHandle(), Qt::LeftButton, {}, QPoint(3, 3));
        });
        // Returns after the queued press has closed the popup, so the flag can be read on the next
        // line.
        home.showInfo();
        QVERIFY(opened);
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        QCOMPARE(home.selectedIndex(), int(Destination::history));
    }

    // The path typed on one project screen must come back on a later one, although the field it
    // was typed into belongs to a screen that has been left.
    void projectPathSurvivesSwitching() {
        HomeScreen home(m_fx.hub.get());
        home.show();
        home.select(int(Destination::flutter));
        // The field is a child of the current screen, which deletes it, so nothing here frees it.
        // The pointer must not be used once the screen has been switched.
        auto *field = new PathField(QString(), QString(), QString(), home.currentScreen());
        // This both fills the field with the remembered path, which is the default scan path at
        // first, and keeps later edits to it.
        home.keepProjectPath(field);
        QCOMPARE(field->text(), AppProvider::defaultScanPath());
        // Key clicks insert into the text that is there, so the default path has to go first.
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), QStringLiteral("/work/apps"));

        // Going to another destination and back makes the path outlive the first field. The new
        // field below gets its text from the home screen alone.
        home.select(int(Destination::storage));
        home.select(int(Destination::flutter));
        // The braces matter: with round brackets, three empty QString() arguments would be read as
        // the declaration of a function and not as a variable.
        PathField again{QString(), QString(), QString()};
        home.keepProjectPath(&again);
        QCOMPARE(again.text(), QStringLiteral("/work/apps"));
        // The storage root is kept apart.
        QCOMPARE(home.storagePath(), AppProvider::defaultScanPath());
    }

    void dashboardShowsTotalsAndSwitches() {
        const QDateTime now = QDateTime::currentDateTime();
        // The sizes are in bytes: 3 << 20 is 3 times 1,048,576 and shows as 3.0 MB. Today's card
        // counts this record alone, while the lifetime card adds the 5 MB from two days ago to
        // reach 8.0 MB over two active days.
        m_fx.db->addCleanRecord(
            test::makeRecord(QStringLiteral("a"), QStringLiteral("flutter"), 3 << 20, now));
        m_fx.db->addCleanRecord(
            test::makeRecord(QStringLiteral("b"), QStringLiteral("system"), 5 << 20, now.addDays(-2)));
        // The records are added first, so the first figures shown already include them and no
        // redraw is needed for the checks below.
        HomeScreen home(m_fx.hub.get());
        home.resize(1280, 682);
        home.show();
        auto *dashboard = qobject_cast<DashboardScreen *>(home.currentScreen());
        QVERIFY(dashboard);
        auto *today = dashboard->findChild<StatCard *>(QStringLiteral("todayCleanedCard"));
        auto *lifetime = dashboard->findChild<StatCard *>(QStringLiteral("lifetimeFreedCard"));
        auto *junk = dashboard->findChild<StatCard *>(QStringLiteral("systemJunkCard"));
        QCOMPARE(today->value(), QStringLiteral("3.0 MB"));
        QCOMPARE(today->subtitle(), QStringLiteral("1 item today"));
        QCOMPARE(lifetime->value(), QStringLiteral("8.0 MB"));
        QCOMPARE(lifetime->subtitle(), QStringLiteral("2 active days"));
        QCOMPARE(junk->value(), QStringLiteral("0 B"));

        // A clean recorded elsewhere shows at the next redraw.
        m_fx.hub->_recordClean(QStringLiteral("c"), QStringLiteral("git"), 1 << 20, QStringLiteral("/p/c"));
        // The record just made adds 1 MB to today's 3 MB and raises the count from one item to
        // two. The card is polled because the redraw may follow after notify has returned.
        m_fx.hub->notify();
        QTRY_COMPARE(today->value(), QStringLiteral("4.0 MB"));
        QCOMPARE(today->subtitle(), QStringLiteral("2 items today"));

        // The quick action's object name carries the destination's number, so the tile and the
        // sidebar button it should select are found by the same value.
        QTest::mouseClick(
            dashboard->findChild<QWidget *>(QStringLiteral("quickAction%1").arg(int(Destination::history))),
            Qt::LeftButton);
        QTRY_COMPARE(home.selectedIndex(), int(Destination::history));
        QVERIFY(home.sidebarButton(int(Destination::history))->isSelected());
        QCOMPARE(home.currentScreen()->objectName(), QStringLiteral("historyScreen"));
    }

    // What went to the Recycle Bin stands beside the freed figures, never in them.
    void dashboardKeepsTheBinApart() {
        // The binned file really exists, in a temporary folder that stands in for the bin and
        // lives until the test ends.
        QTemporaryDir bin;
        test::writeFile(bin.filePath("movie.mkv"), QByteArray("kept by the bin"));
        const QDateTime now = QDateTime::currentDateTime();
        m_fx.db->addCleanRecord(test::makeRecord(QStringLiteral("a"), QStringLiteral("system"), 3 << 20, now));
        // The record's freed size is 0, and the 300 MB are entered as bytes in the bin. It
        // therefore raises the item count to two but leaves both totals at 3.0 MB. Both records
        // are from today, hence the single active day.
        CleanRecord moved = test::makeRecord(QStringLiteral("movie.mkv"), QStringLiteral("large_file"), 0, now);
        moved.inBin = {{QStringLiteral("/p/movie.mkv"), bin.filePath("movie.mkv")}};
        moved.bytesInBin = 300 << 20;
        m_fx.db->addCleanRecord(moved);
        HomeScreen home(m_fx.hub.get());
        home.resize(1280, 682);
        home.show();
        auto *today = home.currentScreen()->findChild<StatCard *>(QStringLiteral("todayCleanedCard"));
        auto *lifetime = home.currentScreen()->findChild<StatCard *>(QStringLiteral("lifetimeFreedCard"));
        QCOMPARE(today->value(), QStringLiteral("3.0 MB"));
        QCOMPARE(today->subtitle(), QStringLiteral("2 items today · 300.0 MB in the Recycle Bin"));
        QCOMPARE(lifetime->value(), QStringLiteral("3.0 MB"));
        QCOMPARE(lifetime->subtitle(), QStringLiteral("1 active day · 300.0 MB in the Recycle Bin"));
    }

    // SYSTEM JUNK is the system cleaner's reclaimable total once its targets are measured, and
    // follows a clean.
    void dashboardSystemJunkFollowsTheScan() {
        // Supplies the temp and profile folders the system targets are measured in. It has to stay
        // alive until the clean at the end has finished.
        test::SystemFixture system;
        // Here the second argument is a size in bytes, not content. The two files make 3 MB and 1
        // MB, which gives the 4.0 MB expected after the scan.
        test::writeFile(system.temp + QStringLiteral("/a.tmp"), 3 << 20);
        test::writeFile(system.profile + QStringLiteral("/.dart_tool/b"), 1 << 20);
        HomeScreen home(m_fx.hub.get());
        home.resize(1280, 682);
        home.show();
        auto *junk = home.currentScreen()->findChild<StatCard *>(QStringLiteral("systemJunkCard"));
        QCOMPARE(junk->value(), QStringLiteral("0 B"));
        m_fx.hub->initSystemTargets();
        // Both conditions are needed. Before the scan starts nothing is scanning either, so the
        // flag alone could pass too early, and the list may already be filled while the sizes are
        // still being measured.
        QTRY_VERIFY(!m_fx.hub->systemTargets.isEmpty() && !m_fx.hub->systemScanning);
        QTRY_COMPARE(junk->value(), QStringLiteral("4.0 MB"));
        // Removes the 1 MB under .dart_tool and leaves the 3 MB in the temp folder. The card has
        // to follow without another call to initSystemTargets.
        m_fx.hub->cleanSystemTarget(QStringLiteral("dart_tool_cache"));
        QTRY_COMPARE(junk->value(), QStringLiteral("3.0 MB"));
    }

    // In a window of the smallest size the quick actions are in view without scrolling; in a
    // wide one they fill their row, one line of four.
    void dashboardQuickActionsFit_data() {
        // Each size is the named one less 72 in width and 38 in height. The test adds the 72 back,
        // so the row "960x640" runs in a home screen of 960 by 602.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("perLine");
        QTest::newRow("960x640") << QSize(960 - 72, 640 - 38) << 2;
        QTest::newRow("1366x768") << QSize(1366 - 72, 768 - 38) << 4;
        QTest::newRow("1920x1080") << QSize(1920 - 72, 1080 - 38) << 4;
    }
    void dashboardQuickActionsFit() {
        QFETCH(QSize, size);
        QFETCH(int, perLine);
        DashboardScreen *dashboard = nullptr;
        HomeScreen home(m_fx.hub.get());
        home.resize(size + QSize(72, 0));
        home.show();
        // Positions mean something once the window is shown and laid out, so the test waits for
        // that and then for the scrolled content to have a height.
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        dashboard = qobject_cast<DashboardScreen *>(home.currentScreen());
        QVERIFY(dashboard);
        auto *scroll = dashboard->findChild<QScrollArea *>();
        QTRY_VERIFY(scroll->widget()->height() > 0);
        // The visible part of the scroll area, in the dashboard's coordinates. The tiles are
        // mapped to the same coordinates below, so the two can be compared whatever widgets lie
        // between them.
        const QRect view(scroll->viewport()->mapTo(dashboard, QPoint(0, 0)), scroll->viewport()->size());
        // Filled in reading order, which the check on the end of the first line relies on when it
        // picks a tile by index.
        QList<QWidget *> tiles;
        for (int to : {int(Destination::fastScan), int(Destination::flutter), int(Destination::systemClean),
                       int(Destination::history)})
            tiles << dashboard->findChild<QWidget *>(QStringLiteral("quickAction%1").arg(to));
        QSet<int> tops;
        for (QWidget *tile : tiles) {
            QVERIFY(tile);
            // The whole tile has to lie in view, so one cut off at the lower edge counts as a
            // failure.
            const QRect at(tile->mapTo(dashboard, QPoint(0, 0)), tile->size());
            QVERIFY2(view.contains(at), qPrintable(QStringLiteral("%1 at %2,%3 outside %4 high")
                                                       .arg(tile->objectName())
                                                       .arg(at.left())
                                                       .arg(at.bottom())
                                                       .arg(view.height())));
            tops.insert(at.top());
            QCOMPARE(tile->width(), tiles.first()->width());
        }
        QCOMPARE(int(tops.size()), 4 / perLine);
        // Each line is filled: the last tile of the first line ends where the cards end.
        const QWidget *grid = dashboard->statGrid();
        const int gridRight = grid->mapTo(dashboard, QPoint(grid->width(), 0)).x();
        // With two per line this is the second tile, with four per line the fourth.
        const int lineRight = tiles[perLine - 1]->mapTo(dashboard, QPoint(tiles[perLine - 1]->width(), 0)).x();
        // The two right edges may differ by as many pixels as there are tiles on the line, so 2 or
        // 4, which leaves room for widths rounded to whole pixels.
        QVERIFY2(std::abs(gridRight - lineRight) <= perLine, qPrintable(QString::number(gridRight - lineRight)));
    }

    // Each drive as the system reports it: used is total less free, what the user can write is
    // said as such, blocks kept for the administrator apart; what the findings would free on
    // that drive, by feature, each byte once.
    void driveOverview() {
        // The three numbers are total, free and writable. C has 1000 MB with 400 free, so 600 are
        // used. The user can write 300 of the free ones, which leaves 100 kept for the
        // administrator. The shifts are done in int: 2000 << 20 still fits below, but 2048 << 20
        // would overflow.
        DriveSpace c{QStringLiteral("C:"), QStringLiteral("System"), QDir::toNativeSeparators("/c/"), 1000 << 20, 400 << 20,
                     300 << 20};
        // This root lies inside the first drive's root, so a path under /c/d/ matches both and has
        // to be counted on D alone. Free and writable are equal here, so its text has no part
        // about kept space.
        DriveSpace d{QStringLiteral("D:"), QString(), QDir::toNativeSeparators("/c/d/"), 2000 << 20, 1500 << 20, 1500 << 20};
        const auto finding = [](const QString &name, const QString &path, qint64 bytes) {
            FastScanItem item;
            item.name = name;
            item.path = path;
            item.sizeBytes = bytes;
            return item;
        };
        // For C, Fast Scan counts npm 50 and models 80, which makes 130 MB. The hub's 30 MB lie
        // inside the models folder and are not added again. The cache of 10 MB belongs to D, and
        // /x/y is on neither drive, so it appears in no card.
        m_fx.hub->fastScanItems = {finding("npm", "/c/users/u/npm", 50 << 20),
                                   finding("models", "/c/users/u/models", 80 << 20),
                                   finding("models hub", "/c/users/u/models/hub", 30 << 20),
                                   finding("on D", "/c/d/cache", 10 << 20),
                                   finding("nowhere", "/x/y", 7 << 20)};
        // This target names the same folder as the npm finding. System Clean shows 50 + 20 = 70 MB
        // as its own figure, but the drive's total counts the folder once: 50 + 80 + 20 = 150 MB,
        // less than the 200 MB the two features add up to.
        CleanTarget npm;
        npm.id = "npm_cache";
        npm.paths = {"/c/users/u/npm"};
        npm.sizeBytes = 50 << 20;
        CleanTarget temp;
        temp.id = "win_temp";
        temp.paths = {"/c/users/u/temp"};
        temp.sizeBytes = 20 << 20;
        m_fx.hub->systemTargets = {npm, temp};
        m_fx.hub->recycleBinBytes = 5 << 20;

        DriveOverviewSection section(m_fx.hub.get());
        // Hands in made-up drives, so the figures do not depend on the disks of the machine
        // running the test.
        section.setDrives({c, d});
        section.resize(900, 400);
        section.show();
        const auto cards = section.findChildren<QWidget *>(QStringLiteral("driveCard"));
        QCOMPARE(cards.size(), 2);
        // A text in the card may be held by either kind of label, so both are tried under the same
        // name. The "<missing>" answer turns a label that is not there into a readable comparison
        // failure instead of a null access.
        const auto textIn = [](QWidget *card, const char *name) {
            const QString objectName = QString::fromLatin1(name);
            if (const auto *elided = card->findChild<ElidedLabel *>(objectName))
                return elided->text();
            const auto *label = card->findChild<QLabel *>(objectName);
            return label ? label->text() : QStringLiteral("<missing>");
        };
        QCOMPARE(textIn(cards[0], "driveFree"), QStringLiteral("400.0 MB free of 1000.0 MB"));
        QCOMPARE(textIn(cards[0], "driveSpace"),
                 QStringLiteral("600.0 MB used · 300.0 MB you can write · 100.0 MB free but kept for the administrator"));
        // The npm folder is named by two features; the hub lies in the models folder.
        QCOMPARE(textIn(cards[0], "driveFindings"),
                 QStringLiteral("Quenra's findings would free 150.0 MB: Fast Scan 130.0 MB · System Clean 70.0 MB"));
        // The 1500 MB of D are shown in the larger unit: 1500 / 1024 gives 1.46 GB.
        QCOMPARE(textIn(cards[1], "driveSpace"), QStringLiteral("500.0 MB used · 1.46 GB you can write"));
        QCOMPARE(textIn(cards[1], "driveFindings"), QStringLiteral("Quenra's findings would free 10.0 MB: Fast Scan 10.0 MB"));
        // The bar: used (its reclaimable end drawn apart), kept, writable, in proportion.
        auto *bar = cards[0]->findChild<DriveBar *>();
        // At 1000 pixels for 1000 MB a pixel is one megabyte. The 600 used split into 450 and the
        // 150 that the findings would free, followed by 100 kept and 300 writable, and the parts
        // add up to the full width.
        QCOMPARE(bar->partsFor(1000), (QList<int>{450, 150, 100, 300}));
        const QLabel *bin = section.findChild<QLabel *>(QStringLiteral("recycleBinSize"));
        QCOMPARE(bin->text(), QStringLiteral("Recycle Bin: 5.0 MB"));
    }

    // The expected number is an index into the list of drives, or -1 when no drive holds the path.
    // A root matches whole folder names, so /mnt/database is not on /mnt/data/. The root is also
    // found when the path lacks its closing slash.
    void driveHoldingAPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("drive");
        QTest::newRow("on the root drive") << "/home/u/x" << 0;
        QTest::newRow("the longest root wins") << "/mnt/data/cache" << 1;
        QTest::newRow("a name that only begins like a root") << "/mnt/database/x" << 0;
        QTest::newRow("the root itself") << "/mnt/data" << 1;
        QTest::newRow("relative") << "x/y" << -1;
    }
    void driveHoldingAPath() {
        QFETCH(QString, path);
        QFETCH(int, drive);
        // Both roots hold /mnt/data/cache, and the shorter one comes first in the list, so taking
        // the first match would give the wrong drive. The roots use the platform's separators
        // while the paths use forward slashes, so on Windows the lookup has to cope with both.
        QList<DriveSpace> drives(2);
        drives[0].root = QDir::toNativeSeparators("/");
        drives[1].root = QDir::toNativeSeparators("/mnt/data/");
        QCOMPARE(driveHolding(drives, path), drive);
    }

    // The rows sit on both sides of each limit: one column up to 600, two from 601 to 900, and
    // four from 901. Four cards never stand three to a line in these rows, which would leave one
    // alone.
    void statGridColumns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 560 << 1;
        QTest::newRow("600 stays single") << 600 << 1;
        QTest::newRow("601 pairs") << 601 << 2;
        QTest::newRow("900 pairs") << 900 << 2;
        QTest::newRow("901 row of four") << 901 << 4;
    }
    void statGridColumns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        StatGrid grid;
        // The grid takes the cards over as its children. That is why they can be found through it
        // below and are not deleted here.
        for (int i = 0; i < 4; ++i)
            grid.addCard(new StatCard(QStringLiteral("T"), QStringLiteral("0 B"), QStringLiteral("today"),
                                      Palette::positive, QStringLiteral("s")));
        grid.show();
        // The height is asked for at the same width, so the grid gets the room its number of
        // columns needs. A fixed height could push cards outside the grid at a narrow width and
        // fail the containment check.
        grid.resize(width, grid.heightForWidth(width));
        QCOMPARE(grid.columns(), columns);
        const auto cards = grid.findChildren<StatCard *>();
        QCOMPARE(cards.size(), 4);
        // Cards never overlap and stay inside the grid.
        for (const StatCard *a : cards) {
            // The geometry of a card is relative to its parent, so it can be compared with the
            // grid's own rectangle without mapping.
            QVERIFY(grid.rect().contains(a->geometry()));
            for (const StatCard *b : cards)
                QVERIFY(a == b || !a->geometry().intersects(b->geometry()));
        }
    }

    // The switch to the compact form lies somewhere above 109 and at or below 140 pixels. The 96
    // pixel row checks that everything still fits when the card is squeezed further.
    void statCardCompactForm_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("valuePx");
        QTest::newRow("normal") << 140 << false << 24;
        QTest::newRow("just compact") << 109 << true << 20;
        QTest::newRow("squeezed") << 96 << true << 20;
    }
    void statCardCompactForm() {
        QFETCH(int, height);
        QFETCH(bool, compact);
        QFETCH(int, valuePx);
        StatCard card(QStringLiteral("LIFETIME FREED"), QStringLiteral("12.5 GB"),
                      QStringLiteral("all_inclusive"), Palette::primary, QStringLiteral("3 active days"));
        // The card is never shown. Its size takes effect at once, and layoutFor works from the
        // size alone, so no painting is needed.
        card.resize(280, height);
        QCOMPARE(card.isCompact(), compact);
        const StatCard::Layout l = card.layoutFor(card.size());
        QCOMPARE(l.valuePx, valuePx);
        QCOMPARE(l.glyphPx, compact ? 16 : 20);
        // All four texts are there, whole, inside the card and apart from each other.
        QCOMPARE(l.titleText, card.title());
        // The layout holds the texts as they will be drawn. Equality with the card's own texts
        // means that none of them was shortened to fit.
        QCOMPARE(l.subtitleText, card.subtitle());
        const QRectF bounds(0, 0, card.width(), card.height());
        for (const QRectF &r : {l.glyphBox, l.titlePill, l.value, l.subtitle})
            QVERIFY2(bounds.contains(r), qPrintable(QStringLiteral("%1 px card").arg(height)));
        // From top to bottom the order is glyph, value, subtitle. The value may touch its
        // neighbours but not overlap them.
        QVERIFY(l.value.top() >= l.glyphBox.bottom());
        QVERIFY(l.value.bottom() <= l.subtitle.top());
    }

    // At a width of 130 a long value does not fit at the normal size of 24 pixels, so the font has
    // to give way and not the text.
    void statCardShrinksLongValue() {
        StatCard card(QStringLiteral("RECLAIMABLE"), QStringLiteral("1023.99 GB"),
                      QStringLiteral("cleaning_services"), Palette::reclaimable, QStringLiteral("x"));
        card.resize(130, 140);
        const StatCard::Layout l = card.layoutFor(card.size());
        QVERIFY(l.valuePx < 24);
        // Measures the whole value in the font size the layout chose, at weight 700. A smaller
        // size alone would not prove that the text really fits its box.
        QVERIFY(QFontMetrics(AppTheme::font(l.valuePx, 700)).horizontalAdvance(card.value()) <=
                l.value.width());
    }

    // A button without an action is disabled and looks it. Giving it one later brings it to life
    // without building a new button.
    void gradientButtonWithoutActionIsInert() {
        GradientButton idle(QStringLiteral("Scan"), QStringLiteral("search"));
        idle.show();
        QSignalSpy clicked(&idle, &QAbstractButton::clicked);
        QTest::mouseClick(&idle, Qt::LeftButton);
        // The button has been shown and pressed, so a count of zero comes from its disabled state
        // and not from a click that never reached it.
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!idle.isEnabled());
        QCOMPARE(idle.fillColor(), Palette::withOpacity(Palette::textSmall, 0.3));

        int taps = 0;
        // Setting the action is all it takes. There is no call to enable the button before the
        // next click, which must then run the action once and find the button in its active
        // colour.
        idle.setOnTap([&taps] { ++taps; });
        QTest::mouseClick(&idle, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QCOMPARE(idle.fillColor(), Palette::primary);
    }

    // A button given a colour of its own uses it for the glyph, at 0.6 opacity for false and in
    // full for true. One without falls back to the small text colour and the primary colour.
    void sidebarButtonColours() {
        SidebarBtn own(QStringLiteral("workspace_premium"), QStringLiteral("Premium"), Palette::premium);
        QCOMPARE(own.glyphColor(false), Palette::withOpacity(Palette::premium, 0.6));
        QCOMPARE(own.glyphColor(true), Palette::premium);
        QCOMPARE(own.accent(), Palette::premium);
        SidebarBtn plain(QStringLiteral("bolt"), QStringLiteral("Fast Scan"));
        QCOMPARE(plain.glyphColor(false), Palette::textSmall);
        QCOMPARE(plain.glyphColor(true), Palette::primary);
        QCOMPARE(plain.toolTip(), QStringLiteral("Fast Scan"));

        // The label shows as a tooltip above the button.
        plain.show();
        // The event is sent directly because waiting for a real hover would depend on the pointer
        // and the tooltip delay. It needs the position both in the button and on the screen.
        QHelpEvent help(QEvent::ToolTip, QPoint(20, 20), plain.mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(&plain, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Fast Scan"));
        // The tooltip is shared by the whole application, so it is hidden before the next test
        // looks at its windows.
        QToolTip::hideText();
    }

    // An empty answer from the picker stands for a cancelled choice and must leave the field as it
    // was, not clear it. A chosen folder is shown with the platform's separators.
    void pathFieldBrowse_data() {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("picked") << "/data/projects"
                                << QDir::toNativeSeparators(QStringLiteral("/data/projects"));
        QTest::newRow("cancelled") << ""
                                   << "/start";
    }
    void pathFieldBrowse() {
        QFETCH(QString, picked);
        QFETCH(QString, expected);
        PathField field(QStringLiteral("/start"), QStringLiteral("Root folder"),
                        QStringLiteral("Pick a folder"));
        QString askedTitle, askedStart;
        // Replaces the system's folder dialog, which would block the test. It notes what it was
        // asked, so the test can check that the title is passed on and that browsing starts at the
        // field's present path. The captured strings are references and have to live until the
        // click below has been handled.
        field.setFolderPicker([&](QWidget *, const QString &title, const QString &start) {
            askedTitle = title;
            askedStart = start;
            return picked;
        });
        field.show();
        QTest::mouseClick(field.findChild<QWidget *>(QStringLiteral("browseButton")), Qt::LeftButton);
        QCOMPARE(askedTitle, QStringLiteral("Pick a folder"));
        QCOMPARE(askedStart, QStringLiteral("/start"));
        QCOMPARE(field.text(), expected);
    }

    // Both buttons close the dialog. What differs is the answer ask gives back.
    void confirmDialogReturnsChoice_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirm") << "confirmButton" << true;
        QTest::newRow("cancel") << "cancelButton" << false;
    }
    void confirmDialogReturnsChoice() {
        QFETCH(QString, button);
        QFETCH(bool, confirmed);
        QString message;
        // Set up before ask, which does not return until the dialog has closed. The message is
        // read while the dialog still exists, and the reference to it stays valid because ask
        // returns before this function does.
        onNextDialog([&message, button](QWidget *dialog) {
            message = dialog->findChild<QLabel *>(QStringLiteral("confirmMessage"))->text();
            QTest::mouseClick(dialog->findChild<QWidget *>(button), Qt::LeftButton);
        });
        QWidget parent;
        parent.show();
        const bool answer = ConfirmDialog::ask(&parent, QStringLiteral("Delete file?"),
                                               QStringLiteral("This cannot be undone."),
                                               QStringLiteral("Delete"), Palette::junk);
        // Compared after the dialog has gone. The message check that follows also proves that the
        // queued lambda ran, since the string would be empty otherwise.
        QCOMPARE(answer, confirmed);
        QCOMPARE(message, QStringLiteral("This cannot be undone."));
    }

    void datesInUsEnglish() {
        // German is made the default to show that the formats ignore it: a date that followed the
        // locale would not read "Mar 7, 2025".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QDateTime when(QDate(2025, 3, 7), QTime(9, 5, 42));
        QCOMPARE(formatDay(when), QStringLiteral("Mar 7, 2025"));
        // Hours are padded and run to 23, and seconds are dropped, not rounded: 9:05:42 gives
        // 09:05.
        QCOMPARE(formatTime(when), QStringLiteral("09:05"));
        QCOMPARE(formatTime(QDateTime(QDate(2025, 12, 31), QTime(23, 59))), QStringLiteral("23:59"));
        // The default locale belongs to the whole process, so it is put back for whatever runs
        // after this.
        QLocale::setDefault(QLocale::c());
    }

private:
    // Shared by all tests of the class and opened anew for each row, so records and hub state set
    // in one test do not belong in another.
    test::HubFixture m_fx;
};

// Widgets need the application object first, and the theme has to be applied before the tests
// compare fonts and colours. The result of qExec becomes the exit code, so a failed test fails the
// run.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    AppTheme::apply(app);
    TestUiShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_shell.moc"
