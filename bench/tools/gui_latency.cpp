// How long the GUI thread is held up while a scan of a big tree runs: each screen is shown,
// its scan started through the hub, and a 5 ms timer notes the longest gap between its ticks
// until the scan is done. Prints one line per scan.
//
//   quenra-gui-latency ROOT [DUPES_ROOT]

#include "hub/app_provider.h"
#include "screens/duplicate_finder_screen.h"
#include "screens/large_file_screen.h"
#include "screens/projects_screen.h"
#include "screens/storage_screen.h"
#include "store/database_service.h"
#include "theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

using namespace quenra;
using namespace quenra::ui;

namespace {

void measure(const char *name, QWidget *screen, const std::function<void()> &start,
             const std::function<bool()> &done) {
    screen->resize(1200, 800);
    screen->show();
    // The first paint of a window (fonts, glyph caches) is start-up cost, not the scan's.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    qint64 longestEnded = 0; // when the longest gap ended, from the start of the scan
    const auto tick = [&] {
        const qint64 gap = sinceTick.restart();
        if (gap > longest) {
            longest = gap;
            longestEnded = clock.elapsed();
        }
    };
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    clock.start();
    sinceTick.start();
    ticker.start();
    start();
    while (!done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The last redraws after the result arrived count too.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    tick();
    std::printf("%s: %lld ms in all, GUI thread held up at most %lld ms (until %lld ms)\n", name,
                (long long)clock.elapsed(), (long long)longest, (long long)longestEnded);
    std::fflush(stdout);
    screen->hide();
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quenra-gui-latency ROOT [DUPES_ROOT]\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString dupesRoot = argc > 2 ? QString::fromLocal8Bit(argv[2]) : root;
    AppTheme::initResources();
    QTemporaryDir data;
    DatabaseService db;
    const QString failure = db.init(data.path());
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    AppProvider hub(&db);

    auto storage = std::make_unique<StorageScreen>(&hub, nullptr);
    measure(
        "storage hotspots", storage.get(), [&] { hub.startStorageScan(root); },
        [&] { return hub.storageScanState == ScanState::done; });
    auto large = std::make_unique<LargeFileScreen>(&hub);
    measure(
        "large files (0 MB and up)", large.get(), [&] { hub.startLargeFileScan(root, 0); },
        [&] { return hub.largeFileScanState == ScanState::done; });
    auto projects = std::make_unique<ProjectsScreen>(&hub, nullptr);
    measure(
        "Flutter projects", projects.get(), [&] { hub.startProjectScan(root); },
        [&] { return hub.projectScanState == ScanState::done; });
    auto dupes = std::make_unique<DuplicateFinderScreen>(&hub);
    measure(
        "duplicates", dupes.get(), [&] { hub.startDuplicateScan(dupesRoot); },
        [&] { return hub.dupScanState == ScanState::done; });
    return 0;
}
