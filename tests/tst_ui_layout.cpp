// Every destination with long names, long paths and many rows, at the sizes people use: nothing
// pushed out of sight, no texts drawn over each other, every cut text readable as a tooltip; and
// every control reachable by Tab, showing its focus ring.

#include "hub_fixture.h"
#include "kit/badge.h"
#include "kit/card.h"
#include "kit/elided_label.h"
#include "kit/expandable_card.h"
#include "kit/keyboard_focus.h"
#include "kit/label.h"
#include "kit/sidebar_btn.h"
#include "kit/stat_card.h"
#include "screens/home/destination.h"
#include "screens/home/home_screen.h"
#include "screens/settings/settings_dialog.h"
#include "theme.h"
#include "window/dalmora_cleaner_app.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>

#include <algorithm>
#include <functional>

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

// Fills every list the destinations show with long texts; services are not run. binCopy is a
// file that stands for items kept in the Recycle Bin, which History offers to restore.
void fillLongData(test::HubFixture &fx, const QString &binCopy) {
    AppProvider &hub = *fx.hub;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 12; ++i) {
        hub.projects << FlutterProject{kLongName + QString::number(i), longPath(i), (i + 1) * 3'333'333'333LL,
                                       now};
        StorageItem storage;
        storage.name = kLongName + QString::number(i);
        storage.path = longPath(i);
        storage.size = (20 - i) * 1'000'000'000LL;
        storage.isDirectory = i % 2 == 0;
        hub.storageItems << storage;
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
    for (int i = 0; i < 3; ++i) {
        CleanRecord moved = test::makeRecord(kLongName + QStringLiteral("_bin%1").arg(i),
                                             QStringLiteral("large_file"), 0, now.addDays(-i).addSecs(-90));
        moved.inBin = {{longPath(i) + QStringLiteral(".iso"), binCopy}};
        moved.bytesInBin = 4'200'000'000LL;
        fx.db->addCleanRecord(moved);
    }
}

// The moments a destination is seen in: before any scan, while one runs with results coming
// in, after it, and after cleans (marks, outcomes and failures on the rows).
enum class Phase { before, scanning, done, cleaned };
const char *const phaseNames[] = {"before", "scanning", "done", "cleaned"};

void setPhase(AppProvider &hub, Phase phase) {
    if (phase == Phase::before) {
        hub.projects.clear();
        hub.storageItems.clear();
        hub.gitRepos.clear();
        hub.laravelProjects.clear();
        hub.emulatorItems.clear();
        hub.fastScanItems.clear();
        hub.dupGroups.clear();
        hub.largeFiles.clear();
        hub.aiMessage.clear();
        hub.projectScanState = hub.storageScanState = hub.dupScanState = hub.largeFileScanState =
            hub.gitScanState = hub.laravelScanState = hub.fastScanState = ScanState::idle;
    } else if (phase == Phase::scanning) {
        hub.projectScanState = hub.storageScanState = hub.dupScanState = hub.largeFileScanState =
            hub.gitScanState = hub.laravelScanState = hub.fastScanState = ScanState::scanning;
    } else if (phase == Phase::cleaned) {
        const QString failure = QStringLiteral("Error: access denied: ") + longPath(0);
        for (int i = 0; i < 4; ++i) {
            hub.cleanedProjects[hub.projects[i].path] = true;
            hub.projectCleanOutput[hub.projects[i].path] = failure;
            hub.laravelCleaned[hub.laravelProjects[i].path] = true;
            hub.laravelCleaned[hub.laravelProjects[i].path + QStringLiteral("|vendor")] = true;
            hub.laravelFailures[hub.laravelProjects[i].path] = {failure};
            hub.gitRepos[i].gcSucceeded = i != 1;
            hub.gitRepos[i].sizeAfter = hub.gitRepos[i].sizeBytes / 3;
            hub.emulatorItems[i].isDeleted = i != 1;
            hub.emulatorDeleteErrors[hub.emulatorItems[1].path] = failure;
            hub.fastScanItems[i].isCleaned = i != 1;
            if (i == 1)
                hub.fastScanItems[i].cleanFailure = failure;
        }
        hub.largeFiles.remove(0, 3);
        hub.dupDeleteMessage = failure;
    }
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

// Whether a layout, or one nested in it, places w.
bool places(const QLayout *layout, const QWidget *w) {
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w || places(item->layout(), w))
            return true;
    }
    return false;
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
        if (auto *button = qobject_cast<QAbstractButton *>(w);
            button && !button->text().isEmpty() && button->width() < button->sizeHint().width())
            faults << QStringLiteral("action's label cut (%1 of %2): ")
                              .arg(button->width())
                              .arg(button->sizeHint().width()) +
                          button->text();
        if (auto *elided = qobject_cast<ElidedLabel *>(w);
            elided && elided->isElided() && !elided->toolTip().startsWith(elided->text()))
            faults << QStringLiteral("cut text without its tooltip: ") + describe(w);
        if (auto *elided = qobject_cast<ElidedLabel *>(w)) {
            const QFontMetrics fm(elided->font());
            for (const QString &line : elided->visibleLines())
                if (fm.horizontalAdvance(line) > elided->width() + 1)
                    faults << QStringLiteral("a line runs past its label: ") + describe(w);
        }
        if (auto *card = qobject_cast<StatCard *>(w)) {
            const StatCard::Layout l = card->layoutFor(card->size());
            if (l.titleText != card->title() || l.subtitleText != card->subtitle() ||
                l.value.intersects(l.subtitle) || l.value.intersects(l.glyphBox) ||
                l.subtitle.bottom() > card->height())
                faults << QStringLiteral("stat card texts do not all show: ") + card->title();
        }
        // Sections a layout places side by side or one under the other never cover each other
        // (a heading drawn over the list below it, with room to spare).
        if (parent && places(parent->layout(), w) && w->width() > 0 && w->height() > 0) {
            for (QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (sibling != w && w < sibling && sibling->isVisible() && !isMachinery(sibling) &&
                    sibling->width() > 0 && sibling->height() > 0 && places(parent->layout(), sibling) &&
                    w->geometry().intersects(sibling->geometry()))
                    faults << QStringLiteral("sections overlap: ") + describe(w) + QStringLiteral(" / ") +
                                  describe(sibling);
            }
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

// Where w sits inside root as laid out, leaving out how far scrolling lists are scrolled:
// Tab scrolls them while the chain is walked.
QRect placeIn(const QWidget *w, const QWidget *root) {
    QPoint at;
    for (const QWidget *x = w; x && x != root; x = x->parentWidget()) {
        const QWidget *parent = x->parentWidget();
        const auto *area =
            parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
        if (!area || area->viewport() != parent)
            at += x->pos();
    }
    return QRect(at, w->size());
}

// Steps of a Tab chain that go against reading order: back up to an earlier line, or leftwards
// within a line (controls whose heights overlap share a line).
QStringList readingOrderFaults(const QList<QWidget *> &chain, const QWidget *root) {
    QStringList faults;
    for (qsizetype i = 1; i < chain.size(); ++i) {
        const QRect from = placeIn(chain[i - 1], root);
        const QRect to = placeIn(chain[i], root);
        const bool sameLine = from.top() <= to.bottom() && to.top() <= from.bottom();
        if (to.bottom() < from.top() || (sameLine && to.right() < from.left()))
            faults << QStringLiteral("Tab goes back from %1 to %2")
                          .arg(describe(chain[i - 1]), describe(chain[i]));
    }
    return faults;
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
    const QString crop = QStringLiteral("%1x%2+0+0").arg(window->width()).arg(window->height());
    QCOMPARE(QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                          QStringLiteral("-crop"), crop, file}),
             0);
}

} // namespace

// The main window at a size with the home screen in it, active so that it takes focus.
struct ShownWindow {
    DalmoraCleanerApp window;
    HomeScreen *home;
    ShownWindow(AppProvider *hub, QSize size) : window(hub), home(new HomeScreen(hub)) {
        window.setContent(home);
        // As on a screen whose work area is that size.
        window.setMinimumSize(DalmoraCleanerApp::minimumSizeFor(QRect(QPoint(), size)));
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        // On a display with no window manager (Xvfb), nothing activates a window but itself.
        if (QTest::qWaitForWindowExposed(&window))
            window.activateWindow();
    }
    // Shows a destination and lets its coalesced redraw run; the first card that opens is open,
    // so that what it holds is looked at too.
    void select(int destination) {
        home->select(destination);
        QTest::qWait(30);
        if (auto *card = home->currentScreen()->findChild<ExpandableCard *>())
            card->setExpanded(true);
        QTest::qWait(30);
        // Scroll bars that appear change the room, which lays the content out once more.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

// A widget that holds others and acts on no key: a scroll area that is not a list or a text
// view, a plain widget or frame.
bool isBareContainer(const QWidget *w) {
    if (qobject_cast<const QAbstractScrollArea *>(w))
        return !qobject_cast<const QAbstractItemView *>(w) && !qobject_cast<const QTextEdit *>(w) &&
               !qobject_cast<const QPlainTextEdit *>(w);
    const QMetaObject *type = w->metaObject();
    return type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject;
}

// Where w is cut off by a scroll area holding it, scrolled as it is now; empty when it shows whole
// (or fills the whole view, being larger than it).
QString hiddenPart(const QWidget *w) {
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        const auto *area = qobject_cast<const QScrollArea *>(p);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(w))
            continue;
        const QRect view = area->viewport()->rect();
        const QRect at(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        const bool larger = at.width() > view.width() || at.height() > view.height();
        if (!view.contains(at) && !(larger && view.intersects(at)))
            return QStringLiteral("%1 out of view in %2 (%3,%4 of %5x%6)")
                .arg(describe(w), describe(area))
                .arg(at.x())
                .arg(at.y())
                .arg(view.width())
                .arg(view.height());
    }
    return QString();
}

// Tabs (or Shift+Tabs) once round window's chain from the focused control: every control is
// reached, each is a control, shows the focus ring and is scrolled into view, and within part the
// steps follow reading order.
void checkTabChain(QWidget *window, QWidget *part, bool backwards = false, const QString &shots = QString()) {
    QList<QWidget *> missing = tabTargets(window);
    const qsizetype total = missing.size();
    QWidget *start = QApplication::focusWidget();
    QList<QWidget *> inPart;
    for (int step = 0; step < 4 * total; ++step) {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        missing.removeAll(focused);
        if ((part == window || part->isAncestorOf(focused)) && !inPart.contains(focused))
            inPart << focused;
        // A stop is a control; a scroll area or a plain container does nothing when it has focus.
        QVERIFY2(!isBareContainer(focused), qPrintable(QStringLiteral("Tab stops on ") + describe(focused)));
        // The focused control shows the ring, round itself or the field it belongs to; a list
        // that rings its own current item has one.
        QWidget *ring = KeyboardFocus::ring();
        if (focused->property("focusRingOnItems").toBool()) {
            const auto *list = qobject_cast<QAbstractItemView *>(focused);
            QVERIFY2(!ring && list && list->currentIndex().isValid(), qPrintable(describe(focused)));
        } else {
            QVERIFY2(ring && (ring->parentWidget() == focused || ring->parentWidget()->isAncestorOf(focused)),
                     qPrintable(describe(focused)));
        }
        const QString hidden = hiddenPart(ring ? ring->parentWidget() : focused);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
        if (!shots.isEmpty())
            shootForReview(window, QStringLiteral("%1-tab-%2").arg(shots).arg(step, 3, 10, QLatin1Char('0')));
        QTest::keyClick(focused, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
        if (QApplication::focusWidget() == start)
            break;
    }
    QStringList names;
    for (QWidget *w : missing)
        names << describe(w);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not reached by Tab:\n") + names.join(u'\n')));
    if (backwards)
        std::reverse(inPart.begin(), inPart.end());
    const QStringList wrongWay = readingOrderFaults(inPart, part);
    QVERIFY2(wrongWay.isEmpty(), qPrintable(wrongWay.join(u'\n')));
}

using HubChange = std::function<void(AppProvider &)>;
Q_DECLARE_METATYPE(HubChange)

// The key of the card or row w belongs to, as the screen marked it for keeping focus.
QString itemKeyOf(const QWidget *w) {
    for (; w; w = w->parentWidget())
        if (w->property("focusKey").isValid())
            return w->property("focusKey").toString();
    return QString();
}

class TestUiLayout : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QCOMPARE(m_fx.open(), QString());
        QVERIFY(m_bin.isValid());
        QFile binCopy(m_bin.filePath(QStringLiteral("kept.iso")));
        QVERIFY(binCopy.open(QIODevice::WriteOnly));
        fillLongData(m_fx, binCopy.fileName());
        // The system targets are made and measured once; let that finish before looking.
        m_fx.hub->initSystemTargets();
        QTRY_VERIFY_WITH_TIMEOUT(!m_fx.hub->systemTargets.isEmpty() && !m_fx.hub->systemScanning, 20000);
    }
    void cleanup() { m_fx.close(); }

    void everyDestinationFits_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("destination");
        QTest::addColumn<int>("phase");
        for (const QSize size : {QSize(800, 540), QSize(960, 640), QSize(1024, 700), QSize(1280, 720), QSize(1920, 1080)})
            for (int i = 0; i < destinationCount; ++i)
                QTest::addRow("%dx%d %s", size.width(), size.height(),
                              qPrintable(destinationInfo(Destination(i)).label))
                    << size << i << int(Phase::done);
        // Before a scan, while one runs with results already found, and after cleans, at the
        // smallest size, the usual minimum and the largest size.
        for (const Phase phase : {Phase::before, Phase::scanning, Phase::cleaned})
            for (const QSize size : {QSize(800, 540), QSize(960, 640), QSize(1920, 1080)})
                for (int i = 0; i < destinationCount; ++i)
                    QTest::addRow("%s %dx%d %s", phaseNames[int(phase)], size.width(), size.height(),
                                  qPrintable(destinationInfo(Destination(i)).label))
                        << size << i << int(phase);
    }
    void everyDestinationFits() {
        QFETCH(QSize, size);
        QFETCH(int, destination);
        QFETCH(int, phase);
        setPhase(*m_fx.hub, Phase(phase));
        ShownWindow shown(m_fx.hub.get(), size);
        shown.select(destination);
        // A minimum size above the window's would make the window itself grow past the screen.
        QCOMPARE(shown.window.size(), size);
        // From the usual minimum up, every destination is in sight without scrolling the sidebar.
        if (size.width() >= 960 && size.height() >= 640) {
            const auto *column = shown.window.findChild<QScrollArea *>(QStringLiteral("sidebarScroll"));
            QCOMPARE(column->verticalScrollBar()->maximum(), 0);
            for (int i = 0; i < destinationCount; ++i) {
                const QWidget *button = shown.home->sidebarButton(i);
                const QRect at(button->mapTo(column->viewport(), QPoint()), button->size());
                QVERIFY2(column->viewport()->rect().contains(at),
                         qPrintable(destinationInfo(Destination(i)).label + QStringLiteral(" only by scrolling")));
            }
        }
        const QStringList faults = layoutFaults(&shown.window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        if (size == QSize(960, 640) || size == QSize(1920, 1080))
            shootForReview(&shown.window, QStringLiteral("%1-%2-%3")
                                              .arg(size.width())
                                              .arg(QString::fromLatin1(phaseNames[phase]),
                                                   destinationInfo(Destination(destination)).label));

        QWidget *screen = shown.home->currentScreen();
        if (destination == int(Destination::history)) {
            // The day list keeps at least half of the screen, however many cleans today has.
            const QWidget *days = screen->findChild<QWidget *>(QStringLiteral("dayList"));
            QVERIFY2(days->height() >= screen->height() / 2, qPrintable(QString::number(days->height())));
        }
        if (destination == int(Destination::largeFiles) && Phase(phase) != Phase::before)
            // the filters stay while results come in
            QVERIFY(screen->findChild<QWidget *>(QStringLiteral("chipScroll"))->isVisible());
    }

    // The checks above see what they look for: a section drawn over its neighbour.
    void overlapIsSeen() {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *heading = new Label(QStringLiteral("In the Recycle Bin"), 15, 600, Palette::textMedium);
        auto *list = new QWidget;
        list->setMinimumHeight(80);
        column->addWidget(heading);
        column->addWidget(list);
        page.resize(400, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(layoutFaults(&page).isEmpty());
        heading->move(list->pos()); // as a fixed height that ignores its content would draw it
        const QStringList faults = layoutFaults(&page);
        QVERIFY2(faults.size() == 1 && faults.first().startsWith(QStringLiteral("sections overlap")),
                 qPrintable(faults.join(u'\n')));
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

    // Every text as drawn, on the card or page under it, reaches 4.5:1 (WCAG 2.1 AA), before a
    // scan and with results, at the usual size and the smallest.
    void labelsAreReadable_data() {
        QTest::addColumn<int>("destination");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("phase");
        for (const QSize size : {QSize(1280, 720), QSize(960, 640)})
            for (const Phase phase : {Phase::before, Phase::done})
                for (int i = 0; i < destinationCount; ++i)
                    QTest::addRow("%s %dx%d %s", phaseNames[int(phase)], size.width(), size.height(),
                                  qPrintable(destinationInfo(Destination(i)).label))
                        << i << size << int(phase);
    }
    void labelsAreReadable() {
        QFETCH(int, destination);
        QFETCH(QSize, size);
        QFETCH(int, phase);
        setPhase(*m_fx.hub, Phase(phase));
        ShownWindow shown(m_fx.hub.get(), size);
        shown.select(destination);
        QStringList faint;
        const auto check = [&faint](const QWidget *text, const QColor &shown) {
            QColor under = Palette::background;
            for (const QWidget *p = text->parentWidget(); p; p = p->parentWidget()) {
                if (const auto *card = qobject_cast<const Card *>(p)) {
                    under = card->fill();
                    break;
                }
            }
            const double ratio = Palette::contrastRatio(shown, under);
            if (ratio < 4.5)
                faint << QStringLiteral("%1 (%2:1)").arg(describe(text)).arg(ratio, 0, 'f', 2);
        };
        for (const Label *label : shown.window.findChildren<Label *>())
            if (label->isVisible() && !label->text().isEmpty())
                check(label, label->shownColor());
        for (const ElidedLabel *label : shown.window.findChildren<ElidedLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                check(label, label->shownColor());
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
        // The focus ring stands out round a control filled with the colour (see-through ones are
        // tints, not fills), by itself or by the line inside it.
        QVERIFY(colour.alpha() < 255 || Palette::contrastRatio(Palette::focusRing, colour) >= 3 ||
                Palette::contrastRatio(Palette::focusRingGap, colour) >= 3);
        // Outlines of controls and the focus ring stand out from the cards and the page.
        for (const QColor &under : {Palette::surface, Palette::background}) {
            QVERIFY(Palette::contrastRatio(Palette::controlOutline, under) >= 3);
            QVERIFY(Palette::contrastRatio(Palette::focusRing, under) >= 3);
        }
    }

    void tabReachesEveryControl_data() {
        QTest::addColumn<int>("destination");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1280, 720), QSize(960, 640)})
            for (int i = 0; i < destinationCount; ++i) {
                const QByteArray label = destinationInfo(Destination(i)).label.toUtf8();
                QTest::addRow("%dx%d %s", size.width(), size.height(), label.constData()) << i << false << size;
                // Coming into a list from below lands on its last control, far from where it is scrolled.
                QTest::addRow("%dx%d %s, Shift+Tab", size.width(), size.height(), label.constData())
                    << i << true << size;
            }
    }
    void tabReachesEveryControl() {
        QFETCH(int, destination);
        QFETCH(bool, backwards);
        QFETCH(QSize, size);
        ShownWindow shown(m_fx.hub.get(), size);
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        shown.select(destination);
        HomeScreen *home = shown.home;
        // The sidebar is one stop, the destination shown, the arrows walking the rest of it.
        const QList<QWidget *> targets = tabTargets(&shown.window);
        for (int i = 0; i < destinationCount; ++i)
            QCOMPARE(targets.contains(home->sidebarButton(i)), i == destination);
        QVERIFY(std::any_of(targets.cbegin(), targets.cend(),
                            [home](QWidget *w) { return home->currentScreen()->isAncestorOf(w); }));
        // The window gave it focus when it opened; taken again as by Tab, it shows the ring.
        home->sidebarButton(destination)->clearFocus();
        home->sidebarButton(destination)->setFocus(Qt::TabFocusReason);
        // Each stop of the smallest window is looked at by a person, when shots are asked for.
        const bool shoot = !backwards && size == QSize(960, 640);
        checkTabChain(&shown.window, home->currentScreen(), backwards,
                      shoot ? destinationInfo(Destination(destination)).label : QString());
    }

    // Settings: its fields and switches are reached in reading order, each showing the ring,
    // and none of its texts is cut.
    void settingsByKeyboard() {
        SettingsDialog dialog(m_fx.hub.get());
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The stored keys arrive a turn later; their fields wait disabled until then.
        QTRY_VERIFY(dialog.findChild<QWidget *>(QStringLiteral("aiApiKey"))->isEnabled());
        const QStringList faults = layoutFaults(&dialog);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        tabTargets(&dialog).first()->setFocus(Qt::TabFocusReason);
        checkTabChain(&dialog, &dialog);
        shootForReview(&dialog, QStringLiteral("settings"));
    }

    // A redraw that makes cards anew, or shows other items in reused rows, leaves focus on the
    // same control of the same item, or of its neighbour when the item went away.
    void focusStaysOnItemAcrossRedraws_data() {
        QTest::addColumn<int>("destination");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("focusedAt"); // in the hub's list
        QTest::addColumn<HubChange>("change");
        QTest::addColumn<int>("expectedAt"); // in the hub's list as it was before the change

        QTest::addRow("dashboard, any notification")
            << int(Destination::dashboard) << QStringLiteral("cleanButton") << 10 // of the largest
            << HubChange([](AppProvider &) {}) << 10;
        QTest::addRow("emulators, another item deleted")
            << int(Destination::emulators) << QStringLiteral("deleteButton") << 3
            << HubChange([](AppProvider &hub) { hub.emulatorItems[0].isDeleted = true; }) << 3;
        QTest::addRow("emulators, the item itself went")
            << int(Destination::emulators) << QStringLiteral("deleteButton") << 3
            << HubChange([](AppProvider &hub) { hub.emulatorItems.removeAt(3); }) << 6; // next of its group
        QTest::addRow("emulators, the last of a group went")
            << int(Destination::emulators) << QStringLiteral("deleteButton") << 11
            << HubChange([](AppProvider &hub) { hub.emulatorItems.removeAt(11); }) << 8;
        QTest::addRow("history, a clean recorded")
            << int(Destination::history) << QStringLiteral("restoreButton") << 1
            << HubChange([](AppProvider &hub) {
                   hub.db->addCleanRecord(test::makeRecord(QStringLiteral("fresh"), QStringLiteral("git"), 1,
                                                           QDateTime::currentDateTime()));
               })
            << 1;
        QTest::addRow("fast scan, findings sorted anew")
            << int(Destination::fastScan) << QStringLiteral("findingCheck") << 2
            << HubChange(
                   [](AppProvider &hub) { std::reverse(hub.fastScanItems.begin(), hub.fastScanItems.end()); })
            << 2;
    }
    void focusStaysOnItemAcrossRedraws() {
        QFETCH(int, destination);
        QFETCH(QString, control);
        QFETCH(int, focusedAt);
        QFETCH(HubChange, change);
        QFETCH(int, expectedAt);
        AppProvider &hub = *m_fx.hub;
        // An item's key is its path, or for a record in the Recycle Bin its id, in list order.
        const auto pathAt = [&hub, destination](int i) {
            if (destination == int(Destination::history)) {
                QStringList ids;
                for (const DaySummary &day : hub.daySummaries())
                    for (const CleanRecord &record : day.records)
                        if (AppProvider::canRestore(record))
                            ids << record.id;
                return ids.at(i);
            }
            return destination == int(Destination::emulators)  ? hub.emulatorItems.at(i).path
                   : destination == int(Destination::fastScan) ? hub.fastScanItems.at(i).path
                                                               : hub.projects.at(i).path;
        };
        const QString focusedKey = pathAt(focusedAt);
        const QString expectedKey = pathAt(expectedAt);
        ShownWindow shown(m_fx.hub.get(), QSize(1280, 720));
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        shown.select(destination);
        QWidget *start = nullptr;
        for (QWidget *w : shown.home->currentScreen()->findChildren<QWidget *>(control))
            if (itemKeyOf(w) == focusedKey && w->isVisible())
                start = w;
        QVERIFY(start);
        start->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), start);

        change(hub);
        hub.notify();
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == control &&
                    itemKeyOf(QApplication::focusWidget()) == expectedKey);
        QVERIFY(KeyboardFocus::ring()); // still shown: the keyboard is still in use
    }

    // Arrows walk the sidebar, Enter opens the focused destination and brings it into view (in
    // a window lower than the usual minimum, the only one where the column scrolls).
    void sidebarByKeyboard() {
        ShownWindow shown(m_fx.hub.get(), QSize(800, 540));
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

    // Focus moved to a control brings it into view; focus that only comes back to it (the window
    // activated again, by a click that must land where the pointer is) leaves the view alone.
    void returningFocusKeepsTheScroll_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("Tab") << int(Qt::TabFocusReason) << true;
        QTest::newRow("window activated again") << int(Qt::ActiveWindowFocusReason) << false;
        QTest::newRow("popup closed") << int(Qt::PopupFocusReason) << false;
    }
    void returningFocusKeepsTheScroll() {
        QFETCH(int, reason);
        QFETCH(bool, scrolls);
        ShownWindow shown(m_fx.hub.get(), QSize(800, 540)); // the column scrolls only below 960x640
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        QWidget *first = shown.home->sidebarButton(0);
        first->setFocus(Qt::MouseFocusReason);
        auto *bar =
            shown.window.findChild<QScrollArea *>(QStringLiteral("sidebarScroll"))->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum()); // the wheel took the column down, away from the focus
        first->clearFocus();
        first->setFocus(Qt::FocusReason(reason));
        QCOMPARE(QApplication::focusWidget(), first);
        QCOMPARE(bar->value() == bar->maximum(), !scrolls);
    }

    // Opening a destination from inside the content (a shortcut, a quick action) leaves focus on
    // the destination's sidebar button, where Tab starts, not on the window or a closed screen;
    // the ring shows when the keyboard did it.
    void openingMovesFocusToTheDestination_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("control"); // focused first, by Tab
        QTest::addColumn<int>("key");         // with Ctrl, or Enter alone
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("byKeyboard"); // the focus ring shows

        QTest::addRow("Ctrl+5 from a quick action")
            << int(Destination::dashboard) << QStringLiteral("quickAction1") << int(Qt::Key_5)
            << int(Destination::devProjects) << true;
        QTest::addRow("Ctrl+1 from a finding")
            << int(Destination::fastScan) << QStringLiteral("findingCheck") << int(Qt::Key_1)
            << int(Destination::dashboard) << true;
        QTest::addRow("Ctrl+2 from inside the destination shown")
            << int(Destination::fastScan) << QStringLiteral("findingCheck") << int(Qt::Key_2)
            << int(Destination::fastScan) << true;
        QTest::addRow("Ctrl+3 from another sidebar button")
            << int(Destination::dashboard) << QStringLiteral("sidebarButton7") << int(Qt::Key_3)
            << int(Destination::flutter) << true;
        QTest::addRow("Enter on a quick action")
            << int(Destination::dashboard) << QStringLiteral("quickAction%1").arg(int(Destination::history))
            << int(Qt::Key_Return) << int(Destination::history) << true;
        QTest::addRow("a quick action clicked")
            << int(Destination::dashboard) << QStringLiteral("quickAction%1").arg(int(Destination::history))
            << 0 << int(Destination::history) << false;
    }
    void openingMovesFocusToTheDestination() {
        QFETCH(int, from);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, expected);
        QFETCH(bool, byKeyboard);
        ShownWindow shown(m_fx.hub.get(), QSize(1280, 720));
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        shown.select(from);
        HomeScreen *home = shown.home;
        QWidget *start = shown.window.findChild<QWidget *>(control);
        QVERIFY(start);
        start->setFocus(Qt::TabFocusReason);
        if (key == 0)
            QTest::mouseClick(start, Qt::LeftButton);
        else
            QTest::keyClick(start, Qt::Key(key), key == Qt::Key_Return ? Qt::NoModifier : Qt::ControlModifier);
        QTRY_COMPARE(home->selectedIndex(), expected);
        QTRY_COMPARE(QApplication::focusWidget(), home->sidebarButton(expected));
        QCOMPARE(KeyboardFocus::ring() != nullptr, byKeyboard);
    }

private:
    test::HubFixture m_fx;
    QTemporaryDir m_bin;
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    AppTheme::apply(app);
    TestUiLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_layout.moc"
