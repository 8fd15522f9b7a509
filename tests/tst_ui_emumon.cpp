/*
 * Tests the emulator, startup and monitor screens against a real AppProvider on a fresh database.
 * A test fills the hub's lists, feeds it a sample or lets it load by itself, builds a screen on
 * it, and then reads labels, badges and buttons back by object name. Flags in the hub are checked
 * straight after a click, while texts that follow later are polled or read after redrawNow. The
 * hub and database are rebuilt around every test function and data row, so no state in them
 * carries over. Two tests skip the screens and check colour bands and gauge pixels directly.
 */
#include "fs/format_bytes.h"
#include "hub/app_provider.h"
#include "kit/badge.h"
#include "kit/elided_label.h"
#include "kit/gauge.h"
#include "kit/label.h"
#include "screens/emulators/emulator_screen.h"
#include "screens/monitor/monitor_screen.h"
#include "screens/startup/startup_screen.h"
#include "store/database_service.h"
#include "test_support.h"
#include "theme.h"
#include "ui_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quenra;
using namespace quenra::ui;
using namespace quenra::test;

namespace {

// A missing label gives a marker text instead of a crash, so the failed comparison names the
// widget that was not found.
QString textOf(QWidget *root, const QString &name) {
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// A widget that doesn't exist counts as not shown, so a negated check passes both for a hidden
// widget and for an absent one.
bool shown(QWidget *root, const QString &name) {
    auto *widget = root->findChild<QWidget *>(name);
    return widget && widget->isVisibleTo(root);
}

// Keeps the order in which findChildren returns the labels, which is what lets a test check the
// order of the groups as well as their names.
QStringList sectionTitles(QWidget *root) {
    QStringList titles;
    for (QLabel *label : root->findChildren<QLabel *>(QStringLiteral("sectionTitle")))
        titles << label->text();
    return titles;
}

// The path is only text, /sdk/target for "target"; a test that really deletes must replace it with
// a folder that exists.
EmulatorItem item(const QString &name, const QString &type, qint64 size) {
    EmulatorItem i;
    i.name = name;
    i.path = QStringLiteral("/sdk/") + name;
    i.type = type;
    i.sizeBytes = size;
    return i;
}

StartupEntry entry(const QString &name, const QString &source) {
    return {name, QStringLiteral("C:\\Tools\\") + name + QStringLiteral(".exe --a-rather-long-option-list"),
            QStringLiteral("HKCU\\Run"), source};
}

// The dialog the screen opened, once it is shown.
QDialog *openDialog(QWidget *screen) {
    QDialog *dialog = nullptr;
    (void)QTest::qWaitFor([&] {
        // Looked up afresh on each poll, because the dialog may not exist yet. If the wait times
        // out, the last result is returned, null when there was no dialog, so callers check it
        // before use.
        dialog = screen->findChild<QDialog *>(QStringLiteral("confirmDelete"));
        return dialog && dialog->isVisible();
    });
    return dialog;
}

} // namespace

class TestUiEmuMon : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // The hub is given a plain pointer to this database, so the database is created first and must
    // outlive it.
    std::unique_ptr<DatabaseService> m_db;
    std::unique_ptr<AppProvider> m_hub;
    // The PATH from before the first init, kept for the whole run because init overwrites the
    // variable each time.
    QByteArray m_oldPath;

private slots:
    void initTestCase() { m_oldPath = qgetenv("PATH"); }

    void init() {
        // No Android data, no reg and no Startup folder: the hub's own loads find nothing.
        const QString dir = m_tmp.path() + "/" + QTest::currentTestFunction() + QTest::currentDataTag();
        // The folder name joins test function and data tag, so two rows of one test, such as
        // "caches only" and "all three, fixed order", don't share a database.
        makeDir(dir + "/empty");
        for (const char *name :
             {"USERPROFILE", "LOCALAPPDATA", "ANDROID_AVD_HOME", "ANDROID_HOME", "APPDATA"})
            qputenv(name, QFile::encodeName(dir + "/empty"));
        qputenv("PATH", QFile::encodeName(dir + "/empty"));
        // Comes after the environment is set, so that whatever the database and hub read from it
        // already points at the empty folder.
        m_db = std::make_unique<DatabaseService>();
        QVERIFY(m_db->init(dir + "/data").isEmpty());
        m_hub = std::make_unique<AppProvider>(m_db.get());
    }

    void cleanup() {
        // The hub goes first, since it still holds the pointer to the database.
        m_hub.reset();
        m_db.reset();
        qputenv("PATH", m_oldPath);
    }

    // ---- Emulators ----

    void emulatorsBeforeAndDuringTheFirstScan() {
        EmulatorScreen screen(m_hub.get());
        QCOMPARE(textOf(&screen, "screenSubtitle"), QStringLiteral("Scan to find emulator & SDK data"));
        QVERIFY(!shown(&screen, "totalPill"));
        QCOMPARE(textOf(&screen, "emptyText"), QStringLiteral("Click Scan to find Android emulator data."));
        QVERIFY(!shown(&screen, "scanProgress"));

        QTest::mouseClick(screen.findChild<QAbstractButton *>("scanButton"), Qt::LeftButton);
        // The flag must already be up when the click returns. The widget checks below don't wait
        // either, because a scan that finds nothing may end quickly and take the scanning state
        // with it.
        QVERIFY(m_hub->emulatorScanning);
        redrawNow(&screen);
        QCOMPARE(textOf(&screen, "screenSubtitle"), QStringLiteral("Scanning emulator data…"));
        QVERIFY(shown(&screen, "scanProgress"));
        QVERIFY(shown(&screen, "scanningButton"));
        QVERIFY(!screen.findChild<QWidget *>("scanningButton")->isEnabled());
        QVERIFY(!shown(&screen, "scanButton"));
        QCOMPARE(textOf(&screen, "emptyText"), QString());

        // Two waits, as the hub finishes first and the screen picks that up afterwards.
        QTRY_VERIFY(!m_hub->emulatorScanning); // nothing installed here
        QTRY_COMPARE(textOf(&screen, "screenSubtitle"), QStringLiteral("Scan to find emulator & SDK data"));
    }

    void emulatorGroupsAndTotals_data() {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("titles");
        // Two items of one type must share a single title.
        QTest::newRow("caches only") << QStringList{"Cache", "Cache"} << QStringList{"Caches & Temp"};
        // The items go in as cache, image, AVD and the titles are expected the other way round, so
        // a screen that merely kept insertion order would fail.
        QTest::newRow("all three, fixed order")
            << QStringList{"Cache", "System Image", "AVD"}
            << QStringList{"AVD (Virtual Devices)", "System Images", "Caches & Temp"};
    }
    void emulatorGroupsAndTotals() {
        QFETCH(QStringList, types);
        QFETCH(QStringList, titles);
        // Sizes differ from item to item: three items have 1024, 2048 and 3072 bytes, 6144 in
        // total, so a dropped or doubled item changes the sum.
        for (int i = 0; i < types.size(); ++i)
            m_hub->emulatorItems << item(QStringLiteral("item%1").arg(i), types[i], 1024 * (i + 1));
        EmulatorScreen screen(m_hub.get());
        QCOMPARE(sectionTitles(&screen), titles);
        const qint64 total = m_hub->totalEmulatorSize();
        QCOMPARE(textOf(&screen, "screenSubtitle"),
                 QString::number(types.size()) + " items  •  " + formatBytes(total) + " total");
        QVERIFY(shown(&screen, "totalPill"));
        QCOMPARE(screen.findChild<Badge *>("totalPill")->text(), formatBytes(total));
    }

    void emulatorConfirmation_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("warning");
        QTest::newRow("AVD") << "AVD"
                             << "This will permanently delete the virtual device.";
        QTest::newRow("system image") << "System Image"
                                      << "You will need to re-download this system image.";
        QTest::newRow("cache") << "Cache"
                               << "";
    }
    void emulatorConfirmation() {
        QFETCH(QString, type);
        QFETCH(QString, warning);
        m_hub->emulatorItems << item("target", type, 4096);
        EmulatorScreen screen(m_hub.get());
        screen.show();
        QTest::mouseClick(screen.findChild<QAbstractButton *>("deleteButton"), Qt::LeftButton);
        QDialog *dialog = openDialog(&screen);
        QVERIFY(dialog);
        QCOMPARE(textOf(dialog, "dialogTitle"), QStringLiteral("Confirm Delete"));
        // The cache row expects an empty warning, which a dialog without the label also satisfies.
        // Without this test for the label, textOf would return its marker text and the comparison
        // would fail.
        QCOMPARE(dialog->findChild<QLabel *>("deleteWarning") ? textOf(dialog, "deleteWarning") : QString(),
                 warning);
        // Attached only once the dialog is open, so that it counts just what cancelling sets off.
        QSignalSpy spy(m_hub.get(), &AppProvider::changed);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>("cancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen.findChild<QDialog *>("confirmDelete"));
        QCOMPARE(spy.count(), 0);
        QVERIFY(!m_hub->emulatorItems.first().isDeleting);
    }

    void emulatorDeleteShowsSpinnerAndLeavesOthersUsable() {
        // Real folders, so that the delete really runs.
        const QString sdk = m_tmp.path() + "/deleteSdk";
        writeFile(sdk + "/first/file", 10);
        writeFile(sdk + "/second/file", 20);
        EmulatorItem first = item("first", "Cache", 10), second = item("second", "Cache", 20);
        first.path = QDir::toNativeSeparators(sdk + "/first");
        second.path = QDir::toNativeSeparators(sdk + "/second");
        // "second" is put in front on purpose: the button at index 0 belongs to it, and the item
        // left at the end must be "first".
        m_hub->emulatorItems << second << first;
        EmulatorScreen screen(m_hub.get());
        screen.show();
        QTest::mouseClick(screen.findChildren<QAbstractButton *>("deleteButton").at(0), Qt::LeftButton);
        QDialog *dialog = openDialog(&screen);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>("confirmButton"), Qt::LeftButton);
        // Marked as deleting as soon as the confirming click returns, while the item is still in
        // the list; it's removed later, which is why the size is polled below.
        QVERIFY(m_hub->emulatorItems.first().isDeleting);
        redrawNow(&screen);
        QVERIFY(screen.findChild<QWidget *>("deleting"));
        // The search covers hidden buttons too, so the item being deleted must have lost its
        // button altogether for the count to be 1.
        const auto buttons = screen.findChildren<QAbstractButton *>("deleteButton");
        QCOMPARE(buttons.size(), 1);
        QVERIFY(buttons.first()->isEnabled());
        QTRY_COMPARE(m_hub->emulatorItems.size(), 1);
        QCOMPARE(m_hub->emulatorItems.first().name, QStringLiteral("first"));
        QCOMPARE(m_hub->todayRecords().size(), 1);
    }

    // ---- Startup ----

    void startupFirstVisitLoads() {
        StartupScreen screen(m_hub.get());
        // Building the screen is enough to start the load; nothing is clicked.
        QVERIFY(m_hub->startupLoading);
        QCOMPARE(textOf(&screen, "screenSubtitle"), QStringLiteral("Scanning startup entries…"));
        QVERIFY(shown(&screen, "loadingButton"));
        QVERIFY(!screen.findChild<QWidget *>("loadingButton")->isEnabled());
        QVERIFY(shown(&screen, "loadingSpinner"));
        QTRY_VERIFY(!m_hub->startupLoading);
        QTRY_COMPARE(textOf(&screen, "screenSubtitle"), QStringLiteral("0 startup entries found"));
        QVERIFY(shown(&screen, "refreshButton"));
    }

    void startupKeepsLoadedEntriesAndFilters() {
        m_hub->startupEntries = {entry("Alpha", "HKCU"), entry("Beta", "HKLM"), entry("Gamma", "HKCU")};
        // Must be attached before the screen is built, to show that entries already in the hub
        // stop the constructor from loading or notifying.
        QSignalSpy spy(m_hub.get(), &AppProvider::changed);
        StartupScreen screen(m_hub.get());
        QVERIFY(!m_hub->startupLoading);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(textOf(&screen, "screenSubtitle"), QStringLiteral("3 startup entries found"));
        QCOMPARE(screen.findChildren<QWidget *>("entryRow").size(), 3);

        QTest::mouseClick(screen.findChild<QAbstractButton *>("chipHKCU"), Qt::LeftButton);
        QCOMPARE(screen.filter(), QStringLiteral("HKCU"));
        QStringList names;
        // Hidden rows would be found as well, so entries outside the filter must have no row at
        // all. Of the three, only Alpha and Gamma have the source HKCU.
        for (QWidget *row : screen.findChildren<QWidget *>("entryRow"))
            names << row->findChild<ElidedLabel *>("entryName")->text();
        QCOMPARE(names, (QStringList{"Alpha", "Gamma"}));

        QTest::mouseClick(screen.findChild<QAbstractButton *>("chipFolder"), Qt::LeftButton);
        QVERIFY(screen.findChildren<QWidget *>("entryRow").isEmpty());
        QVERIFY(shown(&screen, "emptyText"));
        QCOMPARE(textOf(&screen, "emptyText"), QStringLiteral("No entries matching this filter."));
        // The subtitle counts all loaded entries, not the filtered ones, and stays at 3 though the
        // list is empty.
        QCOMPARE(textOf(&screen, "screenSubtitle"), QStringLiteral("3 startup entries found"));
    }

    void startupRowOpensToItsDetails() {
        m_hub->startupEntries = {entry("Alpha", "HKLM")};
        StartupScreen screen(m_hub.get());
        screen.resize(900, 600);
        screen.show();
        QWidget *row = screen.findChild<QWidget *>("entryRow");
        QVERIFY(!shown(row, "entryDetails"));
        // A fixed point near the top left, used again to close the row. The default would be the
        // widget's centre, which moves down when the details open.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 15));
        QVERIFY(shown(row, "entryDetails"));
        QCOMPARE(textOf(row, "detailCommand"), m_hub->startupEntries.first().command);
        QCOMPARE(textOf(row, "detailStatus"), QStringLiteral("Enabled"));
        QVERIFY(row->findChild<QLabel *>("detailCommand")->textInteractionFlags() &
                Qt::TextSelectableByMouse);
        m_hub->notify(); // an unrelated notification keeps the row open
        QTest::qWait(20);
        // The row is looked up again here, but the clicks below use the old pointer, so the
        // notification must leave the same widget in place.
        QVERIFY(shown(screen.findChild<QWidget *>("entryRow"), "entryDetails"));
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 15));
        QVERIFY(!shown(row, "entryDetails"));
        // From the keyboard: Space opens, Enter closes.
        QCOMPARE(row->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        QTest::keyClick(row, Qt::Key_Space);
        QVERIFY(shown(row, "entryDetails"));
        QTest::keyClick(row, Qt::Key_Return);
        QVERIFY(!shown(row, "entryDetails"));
    }

    // The status column and the details say what Task Manager left: ON and Enabled, or OFF and
    // Disabled in a quiet tone.
    void startupStatusFollowsTheState_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("detail");
        QTest::newRow("on") << true << "ON" << "Enabled";
        QTest::newRow("off") << false << "OFF" << "Disabled";
    }
    void startupStatusFollowsTheState() {
        QFETCH(bool, enabled);
        QFETCH(QString, pill);
        QFETCH(QString, detail);
        // Only the enabled flag differs between the two rows, so any change in the pill or the
        // details comes from it.
        StartupEntry one = entry("Alpha", "HKCU");
        one.enabled = enabled;
        m_hub->startupEntries = {one};
        StartupScreen screen(m_hub.get());
        screen.resize(900, 600);
        screen.show();
        QWidget *row = screen.findChild<QWidget *>("entryRow");
        auto *state = row->findChild<Badge *>(QStringLiteral("statusPill"));
        QVERIFY(state);
        QCOMPARE(state->text(), pill);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 15));
        QCOMPARE(textOf(row, "detailStatus"), detail);
    }

    // ---- Monitor ----

    void loadColours_data() {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QColor>("color");
        // The lower bound belongs to the higher band: 49.9 is still green, exactly 50 is orange,
        // 79.9 stays orange and exactly 80 is red. Not a number must come out red, never as a low
        // load.
        QTest::newRow("49.9") << 49.9 << QColor(0xFF4CAF50);
        QTest::newRow("50") << 50.0 << QColor(0xFFFF9800);
        QTest::newRow("79.9") << 79.9 << QColor(0xFFFF9800);
        QTest::newRow("80") << 80.0 << QColor(0xFFF44336);
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QColor(0xFFF44336);
    }
    void loadColours() {
        QFETCH(double, percent);
        QFETCH(QColor, color);
        QCOMPARE(loadColor(percent), color);
    }

    void memoryAmounts_data() {
        QTest::addColumn<qint64>("mb");
        QTest::addColumn<QString>("text");
        // The ll suffix matters: the column is qint64, and a plain int in the row would not match
        // its type.
        QTest::newRow("0") << 0ll << "0 MB";
        QTest::newRow("1023") << 1023ll << "1023 MB";
        QTest::newRow("1024") << 1024ll << "1.0 GB";
        QTest::newRow("1536") << 1536ll << "1.5 GB";
        // The unit changes at 1024, and values are divided by 1024, not 1000: 16234 / 1024 is
        // about 15.85, shown as 15.9.
        QTest::newRow("16234") << 16234ll << "15.9 GB";
    }
    void memoryAmounts() {
        QFETCH(qint64, mb);
        QFETCH(QString, text);
        QCOMPARE(MonitorBody::_fmt(mb), text);
    }

    // The value arc starts at the lower left and runs clockwise over the top; the track's gap
    // is at the bottom.
    void gaugeDrawsItsShare() {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and the alpha checks below need a background that is
        // fully transparent.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before any pixel is read back.
            QPainter p(&image);
            Gauge::paint(p, image.size(), 60, Qt::red);
        }
        // Screen angles: clockwise from the positive x axis, y down.
        const auto at = [&](double degrees) {
            // A radius of 44 around the centre (50, 50) lands on the ring: 180 degrees reads pixel
            // (6, 50), -90 reads (50, 6) and 90 reads (50, 94).
            const double a = degrees * M_PI / 180, r = 44;
            return image.pixelColor(int(std::lround(50 + r * std::cos(a))),
                                    int(std::lround(50 + r * std::sin(a))));
        };
        QCOMPARE(at(180), QColor(Qt::red)); // left
        QCOMPARE(at(-90), QColor(Qt::red)); // top
        // The limit of 40 lets the faint track through but rules out the opaque red of the value
        // arc.
        QVERIFY(at(-20).alpha() < 40);      // right of the top: the 60 % end lies before it
        QVERIFY(at(45).alpha() < 40);       // lower right: track only
        QCOMPARE(at(90).alpha(), 0);        // bottom: the gap
    }

    void monitorFirstVisitAndPause() {
        MonitorScreen screen(m_hub.get());
        QVERIFY(m_hub->monitoring);
        QCOMPARE(textOf(&screen, "monitorStatus"), QStringLiteral("LIVE — updating every 3s"));
        QVERIFY(shown(&screen, "gatheringText"));
        QCOMPARE(textOf(&screen, "gatheringText"), QStringLiteral("Gathering system data…"));
        QVERIFY(shown(&screen, "pauseButton"));
        QTRY_VERIFY(shown(&screen, "monitorBody"));

        QTest::mouseClick(screen.findChild<QAbstractButton *>("pauseButton"), Qt::LeftButton);
        QVERIFY(!m_hub->monitoring);
        QTRY_COMPARE(textOf(&screen, "monitorStatus"), QStringLiteral("Paused"));
        QVERIFY(shown(&screen, "monitorBody")); // the last figures stay
        QVERIFY(shown(&screen, "resumeButton"));
        // Taken while paused, so that the next sample can only come from resuming.
        const qsizetype samples = m_hub->statsHistory.size();
        QTest::mouseClick(screen.findChild<QAbstractButton *>("resumeButton"), Qt::LeftButton);
        QVERIFY(m_hub->monitoring);
        QTRY_COMPARE(m_hub->statsHistory.size(), samples + 1); // a new sample at once
        QTRY_COMPARE(textOf(&screen, "monitorStatus"), QStringLiteral("LIVE — updating every 3s"));
    }

    void monitorFigures() {
        // Has to be set before the screen is built, because the constructor starts monitoring when
        // it is off.
        m_hub->monitoring = true; // keep the screen from sampling this machine
        MonitorScreen screen(m_hub.get());
        // The memory fields keep their defaults and the disk's figures are both 0, so the shares
        // have a total of zero and must still read 0% and 0.0%.
        SystemStats failed; // a sample whose memory query failed, with one empty disk
        failed.cpuPercent = 50;
        failed.disks = {DiskInfo{"", "C:", 0, 0}};
        m_hub->_takeStats(failed);
        QTRY_VERIFY(shown(&screen, "monitorBody"));
        QWidget *ram = screen.findChild<QWidget *>("gaugeRAM");
        QCOMPARE(textOf(ram, "gaugePercent"), QStringLiteral("0%"));
        QCOMPARE(textOf(ram, "gaugeDetail"), QStringLiteral("0 MB / 0 MB"));
        QCOMPARE(ram->findChild<Gauge *>()->color(), QColor(0xFF4CAF50));
        QWidget *cpu = screen.findChild<QWidget *>("gaugeCPU");
        QCOMPARE(textOf(cpu, "gaugeDetail"), QStringLiteral("50.0%"));
        // Exactly 50 percent already falls into the orange band, while the RAM gauge at 0 stays
        // green.
        QCOMPARE(cpu->findChild<Gauge *>()->color(), QColor(0xFFFF9800));
        QCOMPARE(textOf(&screen, "diskPercent"), QStringLiteral("0.0%"));
        QVERIFY(!shown(&screen, "historyChart"));

        SystemStats busy;
        busy.cpuPercent = 80;
        busy.ramTotalMB = 16234;
        busy.ramUsedMB = 8117;
        m_hub->_takeStats(busy);
        // Gives the screen time to react; without it, the check that the chart is hidden would
        // pass before any refresh could have shown it.
        QTest::qWait(20);
        QVERIFY(!shown(&screen, "historyChart")); // two samples
        // The third sample is the first that brings up the chart.
        m_hub->_takeStats(busy);
        QTRY_VERIFY(shown(&screen, "historyChart"));
        QCOMPARE(textOf(&screen, "historyTitle"), QStringLiteral("RECENT HISTORY (3 samples)"));
        // 8117 / 1024 is about 7.93, and 8117 is exactly half of 16234, hence 50%.
        QCOMPARE(textOf(ram, "gaugeDetail"), QStringLiteral("7.9 GB / 15.9 GB"));
        QCOMPARE(textOf(ram, "gaugePercent"), QStringLiteral("50%"));
        QCOMPARE(cpu->findChild<Gauge *>()->color(), QColor(0xFFF44336));
        // The busy sample lists no disks, so the bar from the first sample must be gone, not just
        // hidden.
        QVERIFY(screen.findChildren<QWidget *>("diskBar").isEmpty());
    }
};

// Written out instead of QTEST_MAIN so that the theme is applied after the application exists and
// before a test builds a widget. The result of qExec becomes the exit code, which is nonzero when
// a test fails.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    AppTheme::apply(app);
    TestUiEmuMon test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_emumon.moc"
