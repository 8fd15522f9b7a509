// How long the GUI thread is held up while a scan of a big tree runs: each screen is shown,
// its scan started through the hub, and a 5 ms timer notes the longest gap between its ticks
// until the scan is done. Prints one line per scan. Long lists are also driven the way a user
// would (stop, scroll, open a row, select in every group) and each step is timed.
//
//   quenra-gui-latency [--only WORK,...] ROOT [DUPES_ROOT]
//                      [--groups ROOT] [--repos ROOT] [--projects ROOT] [--history DATA_DIR]
//                      [--profile ROOT]
//
// WORK: storage large projects dupes groups repos flutter laravel history close. A work whose
// tree is not given is left out. "close" closes each scan's screen and its hub at a few moments
// of a scan of ROOT and times how long closing takes (what the app waits for before it exits);
// the fast scan and the system targets look in the profile tree (--profile), else in ROOT.

#include "hub/app_provider.h"
#include "kit/check_chip.h"
#include "kit/gradient_button.h"
#include "kit/outline_button.h"
#include "screens/duplicates/duplicate_finder_screen.h"
#include "screens/duplicates/duplicate_group_list.h"
#include "screens/fastscan/fast_scan_screen.h"
#include "screens/git/git_cleanup_screen.h"
#include "screens/history/history_screen.h"
#include "screens/laravel/laravel_screen.h"
#include "screens/largefiles/large_file_screen.h"
#include "screens/projects/projects_screen.h"
#include "screens/storage/storage_screen.h"
#include "screens/system/system_clean_screen.h"
#include "store/database_service.h"
#include "theme.h"

#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

using namespace quenra;
using namespace quenra::ui;

namespace {

// Notes the longest gap between the ticks of a 5 ms timer while it runs.
class StallWatch {
public:
    StallWatch() {
        m_ticker.setInterval(5);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_sinceTick.start();
        m_ticker.start();
    }
    void tick() {
        const qint64 gap = m_sinceTick.restart();
        if (gap > m_longest) {
            m_longest = gap;
            m_longestEnded = m_clock.elapsed();
        }
    }
    qint64 elapsed() const { return m_clock.elapsed(); }
    qint64 longest() const { return m_longest; }
    qint64 longestEnded() const { return m_longestEnded; }

private:
    QTimer m_ticker;
    QElapsedTimer m_clock, m_sinceTick;
    qint64 m_longest = 0, m_longestEnded = 0;
};

void settle(int ms) {
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Sleeps until something happens on the GUI thread, then handles it. Not
// QApplication::processEvents(WaitForMoreEvents, ms): with a time limit it never waits, and a loop
// around it spins a core that the scans being measured need.
void waitForEvents() {
    QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents);
}

// Lets queued work, layouts and paints run out.
void drain() {
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void show(QWidget *screen) {
    screen->resize(1200, 800);
    screen->show();
    // The first paint of a window (fonts, glyph caches) is start-up cost, not the scan's.
    settle(300);
}

// Shows the screen, starts its scan and waits until state reads done.
void measure(const char *name, AppProvider *hub, QWidget *screen, const std::function<void()> &start,
             const ScanState &state) {
    show(screen);
    StallWatch watch;
    // The state may still read done from an earlier run until the new one has begun (a run at
    // a root that is no folder begins and ends in one go: it notifies scanning, then done).
    // Watched from before the start: a scan may begin, and even end, inside it.
    bool begun = false;
    const QMetaObject::Connection watching =
        QObject::connect(hub, &AppProvider::changed, [&] { begun = begun || state == ScanState::scanning; });
    start();
    while (!begun || state != ScanState::done)
        waitForEvents();
    QObject::disconnect(watching);
    // The last redraws after the result arrived count too.
    drain();
    watch.tick();
    std::printf("%s: %lld ms in all, GUI thread held up at most %lld ms (until %lld ms)\n", name,
                (long long)watch.elapsed(), (long long)watch.longest(), (long long)watch.longestEnded());
    std::fflush(stdout);
}

// Times one user action and the redraw it causes; the GUI thread is held for all of it.
qint64 timed(const std::function<void()> &action) {
    QElapsedTimer clock;
    clock.start();
    action();
    drain();
    return clock.elapsed();
}

// Repaints the list at every page from top to bottom; the slowest frame, and the median.
struct Frames {
    qint64 slowest = 0, median = 0;
};
Frames scrollFrames(QAbstractScrollArea *view) {
    QScrollBar *bar = view->verticalScrollBar();
    drain(); // a layout still pending is the list's cost, not scrolling's
    std::vector<qint64> frames;
    const int step = std::max(1, bar->pageStep());
    for (int value = 0; value <= bar->maximum(); value += step) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(value);
        view->viewport()->repaint();
        frames.push_back(frame.nsecsElapsed() / 1000);
    }
    bar->setValue(0);
    if (frames.empty())
        return {};
    std::sort(frames.begin(), frames.end());
    return {frames.back() / 1000, frames[frames.size() / 2] / 1000};
}

void printFrames(const char *what, QAbstractScrollArea *view) {
    const Frames f = scrollFrames(view);
    std::printf("%s: scrolling page by page, slowest frame %lld ms, median %lld ms\n", what,
                (long long)f.slowest, (long long)f.median);
}

qint64 peakResidentMb() {
#ifdef Q_OS_LINUX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
#else
    return -1;
#endif
}

// Duplicates on a tree of many groups: the search, then Stop, scrolling, opening a group and the
// selection helpers, each timed.
void measureDuplicatesAtScale(AppProvider &hub, const QString &root) {
    auto screen = std::make_unique<DuplicateFinderScreen>(&hub);
    DuplicateGroupModel *model = screen->model();
    // When the first group reached the hub on the GUI thread, and when its row was made.
    QElapsedTimer sinceStart;
    qint64 firstTaken = -1, firstShown = -1;
    const QMetaObject::Connection taken = QObject::connect(&hub, &AppProvider::changed, [&] {
        if (firstTaken < 0 && !hub.dupGroups.isEmpty())
            firstTaken = sinceStart.elapsed();
    });
    const QMetaObject::Connection shown = QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] {
        if (firstShown < 0)
            firstShown = sinceStart.elapsed();
    });
    sinceStart.start();
    measure(
        "duplicates, many groups", &hub, screen.get(), [&] { hub.startDuplicateScan(root); },
        hub.dupScanState);
    QObject::disconnect(taken);
    QObject::disconnect(shown);
    std::printf("duplicates, many groups: %d groups, first group on screen %lld ms after it reached the GUI "
                "thread (%lld ms after the start), peak resident %lld MB\n",
                model->rowCount(), (long long)(firstShown - firstTaken), (long long)firstShown,
                (long long)peakResidentMb());

    QTreeView *view = screen->groupView();
    printFrames("duplicates, many groups", view);
    const QModelIndex middle = model->index(model->rowCount() / 2, 0);
    view->scrollTo(middle);
    drain();
    const qint64 expand = timed([&] { screen->pressRow(middle, {10, 10}); });
    const QModelIndex file = model->index(1, 0, middle);
    const qint64 tick = timed([&] { screen->pressRow(file, {60, 10}); });
    auto *keepAll = screen->findChild<OutlineButton *>(QStringLiteral("keepOldestAll"));
    const qint64 all = timed([&] { QTest::mouseClick(keepAll, Qt::LeftButton); });
    std::printf("duplicates, many groups: open a group %lld ms, tick a file %lld ms, keep one copy in "
                "every group %lld ms (%d files selected)\n",
                (long long)expand, (long long)tick, (long long)all, hub.selectedDuplicateCount());
    printFrames("duplicates, many groups, with a selection", view);

    // Stop in the middle of a second search: how long until the worker has let go.
    StallWatch watch;
    bool begun = false;
    const QMetaObject::Connection watching = QObject::connect(
        &hub, &AppProvider::changed, [&] { begun = begun || hub.dupScanState == ScanState::scanning; });
    hub.startDuplicateScan(root);
    while (!begun)
        waitForEvents();
    QObject::disconnect(watching);
    while (hub.dupGroups.isEmpty() && hub.dupScanState != ScanState::done)
        waitForEvents();
    QElapsedTimer stopping;
    stopping.start();
    auto *stop = screen->findChild<GradientButton *>(QStringLiteral("stopButton"));
    QTest::mouseClick(stop, Qt::LeftButton);
    while (hub.workerPool()->activeThreadCount() > 0)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 stopped = stopping.elapsed();
    drain();
    watch.tick();
    std::printf("duplicates, many groups: Stop after %d groups ended the search in %lld ms, GUI thread "
                "held up at most %lld ms\n",
                int(hub.dupGroups.size()), (long long)stopped, (long long)watch.longest());
    std::fflush(stdout);
}

// Closing while a scan runs: the window goes, then the hub, which stops its services and waits
// for every worker, as the app does on exit. Each scan is closed at several moments of its run
// (some scans change phase: walk, then sizing, then hashing); a close after the scan had already
// ended does not count.
struct CloseCase {
    const char *name;
    std::function<QWidget *(AppProvider *)> screen;
    std::function<void(AppProvider &)> start;
    std::function<bool(const AppProvider &)> running;
};

void measureClosing(const CloseCase &c) {
    qint64 longest = -1;
    int during = 0, tries = 0;
    for (int delay : {100, 400, 1500, 4000}) {
        ++tries;
        QTemporaryDir data;
        auto db = std::make_unique<DatabaseService>();
        if (!db->init(data.path()).isEmpty())
            return;
        auto hub = std::make_unique<AppProvider>(db.get());
        std::unique_ptr<QWidget> screen(c.screen(hub.get()));
        screen->resize(1200, 800);
        screen->show();
        drain();
        c.start(*hub);
        settle(delay);
        const bool stillRunning = c.running(*hub);
        QElapsedTimer closing;
        closing.start();
        screen->close();
        screen.reset();
        hub.reset();
        db.reset();
        const qint64 ms = closing.elapsed();
        if (stillRunning) {
            ++during;
            longest = std::max(longest, ms);
        }
    }
    if (during == 0)
        std::printf("close, %s: the scan had ended before every close (tree too small)\n", c.name);
    else
        std::printf("close, %s: closed during the scan %d of %d times, slowest close %lld ms\n", c.name,
                    during, tries, (long long)longest);
    std::fflush(stdout);
}

void measureClosingEveryScan(const QString &root, const QString &profileTree) {
    // The fast scan and the system targets read where the profile's variables point: the
    // profile tree's user as bench/run lays it out, else the big tree itself.
    const QString user = profileTree.isEmpty() ? root : profileTree + QStringLiteral("/Users/bench");
    const QString local = profileTree.isEmpty() ? root : user + QStringLiteral("/AppData/Local");
    const std::pair<const char *, QString> variables[] = {
        {"USERPROFILE", user},
        {"HOME", user},
        {"LOCALAPPDATA", local},
        {"APPDATA", profileTree.isEmpty() ? root : user + QStringLiteral("/AppData/Roaming")},
        {"TEMP", profileTree.isEmpty() ? root : local + QStringLiteral("/Temp")},
        {"SystemRoot", profileTree.isEmpty() ? root : profileTree + QStringLiteral("/Windows")},
    };
    for (const auto &[name, value] : variables)
        qputenv(name, value.toLocal8Bit());
    const auto scanning = [](const ScanState &state) { return state == ScanState::scanning; };
    const CloseCase cases[] = {
        {"storage", [](AppProvider *h) -> QWidget * { return new StorageScreen(h, nullptr); },
         [&](AppProvider &h) { h.startStorageScan(root); },
         [&](const AppProvider &h) { return scanning(h.storageScanState); }},
        {"large files", [](AppProvider *h) -> QWidget * { return new LargeFileScreen(h); },
         [&](AppProvider &h) { h.startLargeFileScan(root, 0); },
         [&](const AppProvider &h) { return scanning(h.largeFileScanState); }},
        {"Flutter projects", [](AppProvider *h) -> QWidget * { return new ProjectsScreen(h, nullptr); },
         [&](AppProvider &h) { h.startProjectScan(root); },
         [&](const AppProvider &h) { return scanning(h.projectScanState); }},
        {"duplicates", [](AppProvider *h) -> QWidget * { return new DuplicateFinderScreen(h); },
         [&](AppProvider &h) { h.startDuplicateScan(root, 0); },
         [&](const AppProvider &h) { return scanning(h.dupScanState); }},
        {"Git", [](AppProvider *h) -> QWidget * { return new GitCleanupScreen(h); },
         [&](AppProvider &h) { h.startGitScan(root); },
         [&](const AppProvider &h) { return scanning(h.gitScanState); }},
        {"Laravel", [](AppProvider *h) -> QWidget * { return new LaravelScreen(h); },
         [&](AppProvider &h) { h.startLaravelScan(root); },
         [&](const AppProvider &h) { return scanning(h.laravelScanState); }},
        {"fast scan", [](AppProvider *h) -> QWidget * { return new FastScanScreen(h); },
         [](AppProvider &h) { h.startFastScan(); },
         [&](const AppProvider &h) { return scanning(h.fastScanState); }},
        {"system targets", [](AppProvider *h) -> QWidget * { return new SystemCleanScreen(h); },
         [](AppProvider &h) { h.initSystemTargets(); },
         [](const AppProvider &h) { return h.systemScanning; }},
    };
    for (const CloseCase &c : cases)
        measureClosing(c);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QStringList only;
    QString groupsRoot, reposRoot, projectsRoot, historyData, profileTree;
    QStringList roots;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--only") && hasValue)
            only += args[++i].split(u',');
        else if (a == QLatin1String("--groups") && hasValue)
            groupsRoot = args[++i];
        else if (a == QLatin1String("--repos") && hasValue)
            reposRoot = args[++i];
        else if (a == QLatin1String("--projects") && hasValue)
            projectsRoot = args[++i];
        else if (a == QLatin1String("--history") && hasValue)
            historyData = args[++i];
        else if (a == QLatin1String("--profile") && hasValue)
            profileTree = args[++i];
        else
            roots << a;
    }
    if (roots.isEmpty() && groupsRoot.isEmpty() && reposRoot.isEmpty() && projectsRoot.isEmpty() &&
        historyData.isEmpty()) {
        std::fprintf(stderr, "usage: quenra-gui-latency [--only WORK,...] ROOT [DUPES_ROOT] [--groups ROOT] "
                             "[--repos ROOT] [--projects ROOT] [--history DATA_DIR] [--profile ROOT]\n");
        return 2;
    }
    const QString root = roots.value(0);
    const QString dupesRoot = roots.value(1, root);
    const auto wants = [&](const char *work, const QString &tree) {
        return !tree.isEmpty() && (only.isEmpty() || only.contains(QLatin1String(work)));
    };
    AppTheme::initResources();
    QTemporaryDir data;
    DatabaseService db;
    // The history work reads a data folder made beforehand; the others start from an empty one.
    const QString failure = db.init(wants("history", historyData) ? historyData : data.path());
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    AppProvider hub(&db);

    if (wants("storage", root)) {
        StorageScreen screen(&hub, nullptr);
        measure(
            "storage hotspots", &hub, &screen, [&] { hub.startStorageScan(root); }, hub.storageScanState);
    }
    if (wants("large", root)) {
        LargeFileScreen screen(&hub);
        measure(
            "large files (0 MB and up)", &hub, &screen, [&] { hub.startLargeFileScan(root, 0); },
            hub.largeFileScanState);
        qint64 slowest = 0;
        QString slowestChip;
        for (CheckChip *chip : screen.findChildren<CheckChip *>()) {
            const QString name = chip->objectName();
            const qint64 ms = timed([&] {
                if (auto *again = screen.findChild<CheckChip *>(name))
                    QTest::mouseClick(again, Qt::LeftButton);
            });
            if (ms >= slowest) {
                slowest = ms;
                slowestChip = name;
            }
        }
        std::printf("large files: slowest filter chip %lld ms (%s)\n", (long long)slowest,
                    qPrintable(slowestChip));
    }
    if (wants("projects", root)) {
        ProjectsScreen screen(&hub, nullptr);
        measure(
            "Flutter projects", &hub, &screen, [&] { hub.startProjectScan(root); }, hub.projectScanState);
    }
    if (wants("dupes", dupesRoot)) {
        DuplicateFinderScreen screen(&hub);
        measure(
            "duplicates", &hub, &screen, [&] { hub.startDuplicateScan(dupesRoot); }, hub.dupScanState);
    }
    if (wants("groups", groupsRoot))
        measureDuplicatesAtScale(hub, groupsRoot);
    if (wants("repos", reposRoot)) {
        GitCleanupScreen screen(&hub);
        measure(
            "Git repositories", &hub, &screen, [&] { hub.startGitScan(reposRoot); }, hub.gitScanState);
        std::printf("Git repositories: %lld found\n", (long long)hub.gitRepos.size());
    }
    if (wants("flutter", projectsRoot)) {
        ProjectsScreen screen(&hub, nullptr);
        measure(
            "Flutter projects, many", &hub, &screen, [&] { hub.startProjectScan(projectsRoot); },
            hub.projectScanState);
        std::printf("Flutter projects, many: %lld found\n", (long long)hub.projects.size());
    }
    if (wants("laravel", projectsRoot)) {
        LaravelScreen screen(&hub);
        measure(
            "Laravel projects", &hub, &screen, [&] { hub.startLaravelScan(projectsRoot); },
            hub.laravelScanState);
        std::printf("Laravel projects: %lld found\n", (long long)hub.laravelProjects.size());
    }
    if (wants("history", historyData)) {
        StallWatch watch;
        QElapsedTimer clock;
        clock.start();
        HistoryScreen screen(&hub);
        const qint64 built = clock.elapsed();
        show(&screen);
        const qint64 shown = clock.elapsed() - 300;
        watch.tick();
        std::printf("history: shown in %lld ms (%lld of them making the screen), GUI thread held up at most "
                    "%lld ms\n",
                    (long long)shown, (long long)built, (long long)watch.longest());
        if (auto *list = screen.findChild<QTreeView *>())
            printFrames("history", list);
        // Other features' scans notify many times a second while the screen stays open.
        const qint64 notified = timed([&] { hub.notify(); });
        std::printf("history: redraw after a notification that changed no record %lld ms\n",
                    (long long)notified);
    }
    if (wants("close", root))
        measureClosingEveryScan(root, profileTree);
    std::fflush(stdout);
    return 0;
}
