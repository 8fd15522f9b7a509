// Every destination with long names, long paths and many rows, at the sizes people use: nothing
// pushed out of sight, no texts drawn over each other, every cut text readable as a tooltip; and
// every control reachable by Tab, showing its focus ring.

#include "hub_fixture.h"
#include "kit/badge.h"
#include "kit/card.h"
#include "kit/elided_label.h"
#include "kit/keyboard_focus.h"
#include "kit/label.h"
#include "kit/sidebar_btn.h"
#include "kit/stat_card.h"
#include "screens/destination.h"
#include "screens/home_screen.h"
#include "theme.h"
#include "window/dalmora_cleaner_app.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace quenra;
using namespace quenra::ui;

namespace {

const QString kLongName =
    QStringLiteral("customer_onboarding_flow_with_extended_analytics_and_offline_sync_experimental_v2");
const QString kLongFolder = QStringLiteral("a_rather_deeply_nested_workspace_folder_that_keeps_going");

QString longPath(int i) {
    return QStringLiteral("/home/developer/%1/%2/%3/%4_%5")
        .arg(kLongFolder, kLongFolder, QStringLiteral("projects"), kLongName)
        .arg(i);
}

// Fills every list the destinations show with long texts; services are not run.
void fillLongData(test::HubFixture &fx) {
    AppProvider &hub = *fx.hub;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 12; ++i) {
        hub.projects << FlutterProject{kLongName + QString::number(i), longPath(i), (i + 1) * 3'333'333'333LL,
                                       now};
        hub.storageItems << StorageItem{kLongName + QString::number(i), longPath(i),
                                        (20 - i) * 1'000'000'000LL, i % 2 == 0, {}};
        GitRepo repo;
        repo.name = kLongName + QString::number(i);
        repo.path = longPath(i);
        repo.sizeBytes = (i + 1) * 900'000'000LL;
        hub.gitRepos << repo;
        LaravelProject laravel;
        laravel.name = kLongName + QString::number(i);
        laravel.path = longPath(i);
        laravel.vendorSize = 812'000'000;
        laravel.nodeModulesSize = 1'500'000'000;
        hub.laravelProjects << laravel;
        EmulatorItem emulator;
        emulator.name = kLongName + QStringLiteral(".avd");
        emulator.path = longPath(i);
        emulator.sizeBytes = 9'000'000'000;
        emulator.type = i % 3 == 0   ? QStringLiteral("AVD")
                        : i % 3 == 1 ? QStringLiteral("System Image")
                                     : QStringLiteral("Cache");
        hub.emulatorItems << emulator;
        hub.startupEntries << StartupEntry{
            kLongName, longPath(i) + QStringLiteral(".exe --minimized --tray"),
            QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
            i % 2 ? QStringLiteral("HKCU") : QStringLiteral("Folder")};
        FastScanItem finding;
        finding.name = kLongName + QString::number(i);
        finding.path = longPath(i);
        finding.category = i % 2 ? QStringLiteral("cache") : QStringLiteral("ai_models");
        finding.sizeBytes = 3'110'000'000LL;
        finding.desc =
            QStringLiteral("Downloaded model weights and caches kept by an assistant that ") + kLongName;
        finding.safety = i % 3 ? QStringLiteral("caution") : QStringLiteral("safe");
        finding.isSelected = i < 3;
        hub.fastScanItems << finding;
        DuplicateGroup group;
        group.hash = QStringLiteral("0123456789abcdef0123456789abcdef");
        group.sizeBytes = 250'000'000;
        for (int copy = 0; copy < 3; ++copy)
            group.files << DuplicateFile::make(longPath(i) + QStringLiteral("/copy%1.bin").arg(copy), 0);
        hub.dupGroups << group;
    }
    for (int i = 0; i < 60; ++i)
        hub.largeFiles << LargeFileItem::make(longPath(i) + QStringLiteral("/") + kLongName +
                                                  QStringLiteral(".iso"),
                                              (100 - i) * 100'000'000LL, now);
    hub.projectScanState = hub.storageScanState = hub.dupScanState = hub.largeFileScanState =
        hub.gitScanState = hub.laravelScanState = hub.fastScanState = ScanState::done;
    hub.aiMessage =
        QStringLiteral("AI is not configured. Open Settings and enter the endpoint address and key. ")
            .repeated(3);
    SystemStats stats;
    stats.cpuPercent = 42;
    stats.ramTotalMB = 32768;
    stats.ramUsedMB = 20000;
    for (int i = 0; i < 3; ++i)
        stats.disks << DiskInfo{kLongName, QStringLiteral("/dev/nvme0n1p%1").arg(i), 1907, 388};
    hub.currentStats = stats;
    hub.statsHistory = {stats, stats};
    hub.monitoring = true; // the screen would otherwise start sampling and replace the disks
    for (int day = 0; day < 40; ++day)
        for (int i = 0; i < (day == 0 ? 25 : 2); ++i)
            fx.db->addCleanRecord(
                test::makeRecord(kLongName + QString::number(i),
                                 day % 2 ? QStringLiteral("flutter") : QStringLiteral("large_file"),
                                 3'340'000'000LL, now.addDays(-day).addSecs(-i)));
}

bool isMachinery(const QWidget *w) {
    // Parts that Qt lays out itself, and the focus ring, which covers its host on purpose.
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<const QScrollBar *>(p) || p->objectName() == u"focusRing" ||
            p->objectName().endsWith(u"container") || p->inherits("QComboBoxPrivateContainer"))
            return true;
    }
    return false;
}

bool scrollsSideways(const QAbstractScrollArea *area) {
    // Strips that scroll sideways by design: the extension chips and today's cleans.
    return area->objectName() == u"chipScroll" || area->objectName() == u"todayScroll";
}

bool isText(const QWidget *w) {
    return qobject_cast<const QLabel *>(w) || qobject_cast<const ElidedLabel *>(w) ||
           qobject_cast<const Badge *>(w);
}

QString describe(const QWidget *w) {
    QString text;
    if (const auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (const auto *e = qobject_cast<const ElidedLabel *>(w))
        text = e->text();
    else if (const auto *b = qobject_cast<const Badge *>(w))
        text = b->text();
    return QStringLiteral("%1 '%2' \"%3\" at %4,%5 %6x%7")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text.left(40))
        .arg(w->x())
        .arg(w->y())
        .arg(w->width())
        .arg(w->height());
}

// Every fault a user would see, one line each.
QStringList layoutFaults(QWidget *root) {
    QStringList faults;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || isMachinery(w))
            continue;
        QWidget *parent = w->parentWidget();
        const auto *area = parent ? qobject_cast<QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
        if (area && area->viewport() == parent) {
            // Content of a scrolling list: it may run below, never beside, the visible part.
            if (!scrollsSideways(area) && w->width() > parent->width())
                faults << QStringLiteral("wider than its scrolling view (%1, needs %2): ")
                                  .arg(parent->width())
                                  .arg(w->minimumSizeHint().width()) +
                              describe(w);
        } else if (parent && (w->x() < 0 || w->geometry().right() >= parent->width() + 1 ||
                              w->geometry().bottom() >= parent->height() + 1)) {
            faults << QStringLiteral("outside its parent ") + describe(parent) + QStringLiteral(": ") +
                          describe(w);
        }
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(w);
            scroll && !scrollsSideways(scroll) && scroll->horizontalScrollBar()->isVisible())
            faults << QStringLiteral("scrolls sideways: ") + describe(w);
        if (auto *view = qobject_cast<QAbstractItemView *>(w);
            view && view->model() && view->model()->rowCount() > 0) {
            const QRect row = view->visualRect(view->model()->index(0, 0));
            if (row.width() > view->viewport()->width())
                faults << QStringLiteral("row wider than its list: ") + describe(w);
        }
        if (auto *label = qobject_cast<QLabel *>(w);
            label && !label->text().isEmpty() && label->textFormat() == Qt::PlainText) {
            const QFontMetrics fm(label->font());
            const int room = label->contentsRect().width();
            const bool fits =
                label->wordWrap()
                    ? label->heightForWidth(room) <= label->contentsRect().height() + 1
                    : fm.boundingRect(QRect(0, 0, 100000, 100000), 0, label->text()).width() <= room + 1;
            if (!fits)
                faults << QStringLiteral("text cut without ellipsis: ") + describe(w);
        }
        if (auto *elided = qobject_cast<ElidedLabel *>(w);
            elided && elided->isElided() && !elided->toolTip().startsWith(elided->text()))
            faults << QStringLiteral("cut text without its tooltip: ") + describe(w);
        if (auto *card = qobject_cast<StatCard *>(w)) {
            const StatCard::Layout l = card->layoutFor(card->size());
            if (l.titleText != card->title() || l.subtitleText != card->subtitle() ||
                l.value.intersects(l.subtitle) || l.value.intersects(l.glyphBox) ||
                l.subtitle.bottom() > card->height())
                faults << QStringLiteral("stat card texts do not all show: ") + card->title();
        }
        if (isText(w)) {
            for (QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (sibling != w && sibling->isVisible() && isText(sibling) && w < sibling &&
                    w->geometry().intersects(sibling->geometry()))
                    faults << QStringLiteral("texts overlap: ") + describe(w) + QStringLiteral(" / ") +
                                  describe(sibling);
            }
        }
    }
    return faults;
}

// The controls Tab should reach on the shown screen and in the sidebar.
QList<QWidget *> tabTargets(QWidget *window) {
    QList<QWidget *> out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Of a group of exclusive choices (tabs), Tab reaches the chosen one and arrows the rest.
        const auto *choice = qobject_cast<QAbstractButton *>(w);
        if (choice && choice->group() && choice->group()->exclusive() && !choice->isChecked())
            continue;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !isMachinery(w) &&
            !w->focusProxy())
            out << w;
    }
    return out;
}

// With QUENRA_LAYOUT_SHOTS set to a folder and a real display (Xvfb), each window looked at is
// also saved from the display by imagemagick's import, for a person to look at.
void shootForReview(QWidget *window, const QString &name) {
    const QString folder = qEnvironmentVariable("QUENRA_LAYOUT_SHOTS");
    if (folder.isEmpty())
        return;
    window->move(0, 0);
    window->raise();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(300);
    const QString file = folder + u'/' + QString(name).replace(u' ', u'-') + QStringLiteral(".png");
    QCOMPARE(QProcess::execute(QStringLiteral("import"),
                               {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                QStringLiteral("960x640+0+0"), file}),
             0);
}

} // namespace

// The main window at a size with the home screen in it, active so that it takes focus.
struct ShownWindow {
    DalmoraCleanerApp window;
    HomeScreen *home;
    ShownWindow(AppProvider *hub, QSize size) : window(hub), home(new HomeScreen(hub)) {
        window.setContent(home);
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // Shows a destination and lets its coalesced redraw run.
    void select(int destination) {
        home->select(destination);
        QTest::qWait(30);
        // Scroll bars that appear change the room, which lays the content out once more.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

class TestUiLayout : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QCOMPARE(m_fx.open(), QString());
        fillLongData(m_fx);
        // The system targets are made and measured once; let that finish before looking.
        m_fx.hub->initSystemTargets();
        QTRY_VERIFY_WITH_TIMEOUT(!m_fx.hub->systemTargets.isEmpty() && !m_fx.hub->systemScanning, 20000);
    }
    void cleanup() { m_fx.close(); }

    void everyDestinationFits_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("destination");
        QTest::addColumn<bool>("scanning");
        for (const QSize size : {QSize(960, 640), QSize(1024, 700), QSize(1280, 720), QSize(1920, 1080)})
            for (int i = 0; i < destinationCount; ++i)
                QTest::addRow("%dx%d %s", size.width(), size.height(),
                              qPrintable(destinationInfo(Destination(i)).label))
                    << size << i << false;
        // Scans under way with results already found.
        for (int i = 0; i < destinationCount; ++i)
            QTest::addRow("scanning %s", qPrintable(destinationInfo(Destination(i)).label))
                << QSize(960, 640) << i << true;
    }
    void everyDestinationFits() {
        QFETCH(QSize, size);
        QFETCH(int, destination);
        QFETCH(bool, scanning);
        AppProvider &hub = *m_fx.hub;
        if (scanning)
            hub.projectScanState = hub.storageScanState = hub.dupScanState = hub.largeFileScanState =
                hub.gitScanState = hub.laravelScanState = hub.fastScanState = ScanState::scanning;
        ShownWindow shown(m_fx.hub.get(), size);
        shown.select(destination);
        // A minimum size above the window's would make the window itself grow past the screen.
        QCOMPARE(shown.window.size(), size);
        const QStringList faults = layoutFaults(&shown.window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        if (size == QSize(960, 640))
            shootForReview(&shown.window, (scanning ? QStringLiteral("scanning-") : QString()) +
                                              destinationInfo(Destination(destination)).label);

        QWidget *screen = shown.home->currentScreen();
        if (destination == int(Destination::history)) {
            // The day list keeps at least half of the screen, however many cleans today has.
            const QWidget *days = screen->findChild<QWidget *>(QStringLiteral("dayList"));
            QVERIFY2(days->height() >= screen->height() / 2, qPrintable(QString::number(days->height())));
        }
        if (destination == int(Destination::largeFiles)) // the filters stay while results come in
            QVERIFY(screen->findChild<QWidget *>(QStringLiteral("chipScroll"))->isVisible());
    }

    // Premium's tunnel manager is a second page of one destination.
    void tunnelManagerFits() {
        ShownWindow shown(m_fx.hub.get(), QSize(960, 640));
        shown.select(int(Destination::premium));
        shown.home->setShowTunnel(true);
        QTest::qWait(30);
        const QStringList faults = layoutFaults(&shown.window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        shootForReview(&shown.window, QStringLiteral("Premium-tunnel"));
    }

    // Every label as drawn, on the card or page under it, reaches 4.5:1 (WCAG 2.1 AA).
    void labelsAreReadable_data() { tabReachesEveryControl_data(); }
    void labelsAreReadable() {
        QFETCH(int, destination);
        ShownWindow shown(m_fx.hub.get(), QSize(1280, 720));
        shown.select(destination);
        QStringList faint;
        for (const Label *label : shown.window.findChildren<Label *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            QColor under = Palette::background;
            for (const QWidget *p = label->parentWidget(); p; p = p->parentWidget()) {
                if (const auto *card = qobject_cast<const Card *>(p)) {
                    under = card->fill();
                    break;
                }
            }
            const double ratio = Palette::contrastRatio(label->shownColor(), under);
            if (ratio < 4.5)
                faint << QStringLiteral("%1 (%2:1)").arg(describe(label)).arg(ratio, 0, 'f', 2);
        }
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(u'\n')));
    }

    // The colours the kit picks for filled buttons, tinted texts, outlines and the focus ring.
    void themePairs_data() {
        QTest::addColumn<QColor>("colour");
        for (const QColor c :
             {Palette::primary, Palette::positive, Palette::reclaimable, Palette::junk, Palette::red,
              Palette::orange, Palette::green, Palette::blue, Palette::lightBlue, Palette::premium,
              Palette::textSmall, Palette::whiteAlpha(0.25), Palette::accentLight})
            QTest::addRow("%s", qPrintable(c.name(QColor::HexArgb))) << c;
    }
    void themePairs() {
        QFETCH(QColor, colour);
        // Text on a button filled with the colour.
        QVERIFY(Palette::contrastRatio(Palette::textOn(colour), colour) >= 4.5);
        // The colour as text on the cards, on the page, and on its own tint (badges, outline buttons).
        QVERIFY(Palette::contrastRatio(Palette::legible(colour), Palette::surface) >= 4.5);
        QVERIFY(Palette::contrastRatio(Palette::legible(colour, Palette::background), Palette::background) >=
                4.5);
        const QColor tint = Palette::withOpacity(colour, 0.15);
        QVERIFY(Palette::contrastRatio(Palette::legible(colour, tint), tint) >= 4.5);
        // Outlines of controls and the focus ring stand out from the cards and the page.
        for (const QColor &under : {Palette::surface, Palette::background}) {
            QVERIFY(Palette::contrastRatio(Palette::controlOutline, under) >= 3);
            QVERIFY(Palette::contrastRatio(Palette::focusRing, under) >= 3);
        }
    }

    void tabReachesEveryControl_data() {
        QTest::addColumn<int>("destination");
        for (int i = 0; i < destinationCount; ++i)
            QTest::addRow("%s", qPrintable(destinationInfo(Destination(i)).label)) << i;
    }
    void tabReachesEveryControl() {
        QFETCH(int, destination);
        ShownWindow shown(m_fx.hub.get(), QSize(1280, 720));
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        shown.select(destination);
        HomeScreen *home = shown.home;

        QList<QWidget *> missing = tabTargets(&shown.window);
        const qsizetype total = missing.size();
        QVERIFY(total > destinationCount); // the sidebar and at least one control of the screen
        home->sidebarButton(0)->setFocus(Qt::TabFocusReason);
        QWidget *start = QApplication::focusWidget();
        for (int step = 0; step < 4 * total && !missing.isEmpty(); ++step) {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            missing.removeAll(focused);
            // The focused control shows the ring, round itself or the field it belongs to.
            QWidget *ring = KeyboardFocus::ring();
            QVERIFY2(ring && (ring->parentWidget() == focused || ring->parentWidget()->isAncestorOf(focused)),
                     qPrintable(describe(focused)));
            QTest::keyClick(focused, Qt::Key_Tab);
            if (QApplication::focusWidget() == start)
                break;
        }
        QStringList names;
        for (QWidget *w : missing)
            names << describe(w);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not reached by Tab:\n") + names.join(u'\n')));
    }

    // Arrows walk the sidebar, Enter opens the focused destination and brings it into view.
    void sidebarByKeyboard() {
        ShownWindow shown(m_fx.hub.get(), QSize(960, 640));
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        HomeScreen *home = shown.home;
        home->sidebarButton(0)->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < int(Destination::history); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), home->sidebarButton(int(Destination::history)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(home->selectedIndex(), int(Destination::history));
        const auto *scroll = shown.window.findChild<QScrollArea *>(QStringLiteral("sidebarScroll"));
        const QRect visible = scroll->viewport()->rect();
        const QWidget *button = home->sidebarButton(int(Destination::history));
        QVERIFY(visible.contains(QRect(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size())));

        // Chosen from elsewhere, the destination scrolls back into view.
        home->select(int(Destination::dashboard));
        const QWidget *first = home->sidebarButton(0);
        QVERIFY(visible.contains(QRect(first->mapTo(scroll->viewport(), QPoint(0, 0)), first->size())));
        QVERIFY(scroll->verticalScrollBar()->isVisible()); // the column says that it scrolls

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5, Qt::ControlModifier);
        QCOMPARE(home->selectedIndex(), 4);
    }

private:
    test::HubFixture m_fx;
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    AppTheme::apply(app);
    TestUiLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_layout.moc"
