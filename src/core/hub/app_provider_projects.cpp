// The hub's Flutter project and storage hotspot operations.

#include "hub/app_provider.h"

#include "fs/qt_path.h"
#include "projects/project_activity.h"

#include <QPromise>

#include <algorithm>

namespace quenra {

namespace {

// lastSeen is the moment of this call, so each save of a project also renews the time it was last
// seen.
CachedProject cacheEntry(const FlutterProject &project, qint64 buildSize) {
    CachedProject cached;
    cached.path = project.path;
    cached.type = QStringLiteral("flutter");
    cached.lastSeen = QDateTime::currentDateTime();
    cached.buildSize = buildSize;
    return cached;
}

// The promise is started and finished before its future is handed out, so a caller can chain on it
// just as on a real clean. A QPromise destroyed unfinished would cancel the future, and then()
// continuations would not run.
QFuture<void> readyFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// One cleanAll run: the paths taken at its start and the position reached.
struct CleanAllRun {
    // Only paths are held, because the hub's project list can be replaced while the run waits for
    // a clean. cleanNext looks each one up again.
    QStringList paths;
    qsizetype next = 0;
    QPromise<void> promise;
};

// Cleans one project at a time: the loop only skips, and the first project worth cleaning ends
// this call, whose continuation calls cleanNext again. With paths A, B, C and B already cleaned,
// the continuation after A starts at next = 1, passes over B, starts C and leaves next = 3. The
// call after C finds nothing left and ends the run.
void cleanNext(AppProvider *hub, const std::shared_ptr<CleanAllRun> &run) {
    while (run->next < run->paths.size()) {
        const QString &path = run->paths.at(run->next++);
        // A project may have been cleaned from its card, be in a clean right now, or be gone
        // after a new scan since the run started: cleaning it again would record it twice.
        const auto it = std::find_if(hub->projects.cbegin(), hub->projects.cend(),
                                     [&path](const FlutterProject &p) { return p.path == path; });
        if (it == hub->projects.cend() || it->buildSize <= 0 || hub->cleanedProjects.value(path) ||
            hub->cleaningProjects.value(path))
            continue;
        // The continuation holds the shared run, which keeps the position and the promise alive
        // between two cleans.
        hub->cleanProject(*it).then(hub, [hub, run] { cleanNext(hub, run); });
        return;
    }
    // The flag falls before the promise finishes, so whoever waits on the run can start another
    // cleanAll at once.
    hub->m_cleaningAll = false;
    run->promise.finish();
}

} // namespace

void AppProvider::startProjectScan(const QString &root) {
    resetCleanTally(QStringLiteral("flutter"));
    // clear empties the hub's lists, produce walks on the worker thread, and take appends each
    // project on the GUI thread.
    ScanRun<FlutterProject> run;
    run.service = &scanner;
    run.state = &projectScanState;
    run.slot = &m_projectRun;
    // Each run gets its own counter. A superseded run still busy in its walk goes on writing to
    // the old one, which its lambdas keep alive, and cannot spoil the new figures.
    auto unreadable = std::make_shared<fs::WalkProgress>();
    run.clear = [this, unreadable] {
        projectUnreadable = unreadable;
        projects.clear();
        cleaningProjects.clear();
        cleanedProjects.clear();
        projectCleanOutput.clear();
    };
    // The start of the activity window is worked out here, once, so that all projects of the run
    // are held against the same moment however long the walk takes.
    run.produce = [this, root, unreadable, since = ProjectActivity::windowStart(activeProjectDays())](
                      const Sink<FlutterProject> &sink) {
        scanner.scanFlutterProjects(
            root,
            [this, &sink, since](FlutterProject project) {
                // The activity check runs on the worker before the project is handed over, with
                // the scan's cancel flag passed along.
                project.active = ProjectActivity::changedSince(project.path, since, scanner.cancelFlag());
                return sink(std::move(project));
            },
            unreadable.get());
    };
    run.rootError = &projectRootError;
    run.root = root;
    run.take = [this](FlutterProject &&project) {
        // The cache entry must be made first: the move on the next line leaves project without its
        // contents.
        db->cacheProject(cacheEntry(project, project.buildSize));
        projects.push_back(std::move(project));
    };
    startRun(std::move(run));
}

void AppProvider::stopProjectScan() {
    stopRun(scanner, projectScanState);
}

// Cleans one project's build output and then updates the maps, the tally, the list and the
// records. The future finishes after failures as well and carries no verdict; cleanedProjects
// holds that. A second call for a path still being cleaned gets a finished future at once and does
// not wait for the first.
QFuture<void> AppProvider::cleanProject(const FlutterProject &project) {
    const QString path = project.path;
    if (cleaningProjects.value(path))
        return readyFuture();
    cleaningProjects[path] = true;
    notify();

    // QPromise can only be moved, so it is shared: both the result handler and the later save
    // continuation need to hold it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> finished = promise->future();
    runBlocking([this, path] { return cleaner.cleanProject(path); },
                [this, project, promise](const ProjectCleanResult &result) {
                    const QString &path = project.path;
                    cleaningProjects[path] = false;
                    cleanedProjects[path] = result.success;
                    projectCleanOutput[path] = result.output;
                    tallyClean(QStringLiteral("flutter"), result.bytesFreed, result.success);
                    // A failed clean leaves buildSize alone and its cleanedProjects entry false,
                    // so a later cleanAll picks the project again.
                    if (!result.success) {
                        notify();
                        promise->finish();
                        return;
                    }
                    // The list may have been cleared or filled anew during the clean, so the
                    // project is found again by its path and may be gone.
                    const auto it = std::find_if(projects.begin(), projects.end(),
                                                 [&path](const FlutterProject &p) { return p.path == path; });
                    if (it != projects.end())
                        it->buildSize = 0;
                    projectFreed[path] = result.bytesFreed;
                    // What the tool really freed. Both writes change the document at once; the
                    // later save carries both, so wait for that one.
                    _recordClean(project.name, QStringLiteral("flutter"), result.bytesFreed, path);
                    QFuture<bool> saved = db->cacheProject(cacheEntry(project, project.buildSize));
                    const auto done = [this, promise] {
                        notify();
                        promise->finish();
                    };
                    // A canceled save skips then(), so onCanceled has to finish the promise too.
                    // Otherwise a cleanAll run would never move on, and m_cleaningAll would stay
                    // true.
                    saved.then(this, [done](bool) { done(); }).onCanceled(this, done);
                });
    return finished;
}

// Chooses the projects that still have build output and were not cleaned since the scan. Skipped
// counts only active projects that would otherwise have been chosen: with skipActive and sizes 500
// (active), 0 (active) and 300 (inactive), the 300 is chosen and skipped becomes 1.
QList<FlutterProject> AppProvider::cleanAllProjects(bool skipActive, int *skipped) const {
    QList<FlutterProject> chosen;
    int passed = 0;
    for (const FlutterProject &p : projects) {
        if (p.buildSize <= 0 || cleanedProjects.value(p.path))
            continue;
        if (skipActive && p.active)
            ++passed;
        else
            chosen << p;
    }
    if (skipped)
        *skipped = passed;
    return chosen;
}

// Uses the same conditions under which cleanAllProjects passes over a project, so for the same
// list its length equals that skipped count.
QStringList AppProvider::activeProjectPaths() const {
    QStringList paths;
    for (const FlutterProject &p : projects) {
        if (p.active && p.buildSize > 0 && !cleanedProjects.value(p.path))
            paths << p.path;
    }
    return paths;
}

QFuture<void> AppProvider::cleanAll(bool skipActive) {
    // A second press while a run goes on would clean alongside it.
    if (m_cleaningAll)
        return readyFuture();
    auto run = std::make_shared<CleanAllRun>();
    for (const FlutterProject &p : cleanAllProjects(skipActive, &lastCleanAllSkipped))
        run->paths << p.path;
    run->promise.start();
    QFuture<void> finished = run->promise.future();
    // This must be set before cleanNext: with nothing to clean, cleanNext clears the flag and
    // finishes the promise within the call, and setting it afterwards would block later runs.
    m_cleaningAll = true;
    cleanNext(this, run);
    return finished;
}

void AppProvider::toggleSort() {
    sortBySize = !sortBySize;
    notify();
}

// Sorts a copy, so the hub's list keeps the order of discovery, and the stable sort keeps that
// order among equals. Names compare by character code, which puts "Zeta" before "alpha".
QList<FlutterProject> AppProvider::sortedProjects() const {
    QList<FlutterProject> sorted = projects;
    if (sortBySize)
        std::stable_sort(sorted.begin(), sorted.end(), [](const FlutterProject &a, const FlutterProject &b) {
            return a.buildSize > b.buildSize;
        });
    else
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const FlutterProject &a, const FlutterProject &b) { return a.name < b.name; });
    return sorted;
}

qint64 AppProvider::totalReclaimable() const {
    qint64 total = 0;
    for (const FlutterProject &p : projects)
        total += p.buildSize;
    return total;
}

void AppProvider::startStorageScan(const QString &root) {
    // The analysis shares the scanner's flag with the project scan; a stopped project scan
    // must not end it before it starts.
    scanner.reset();
    m_stopped.remove(&storageScanState);
    storageItems.clear();
    storageWhole = StorageItem{};
    storageSource = ListingSource{};
    storageScanRoot = root;
    storageEntriesMeasured = 0;
    storageMeasuringPath.clear();
    // The new number is taken before the root check, so even a start that fails there makes an
    // older analysis drop its result.
    const quint64 id = m_storageRun.begin();
    storageRootError = fs::rootProblem(root);
    if (!storageRootError.isEmpty()) {
        // A superseded analysis may have left the timer running and its progress in place.
        m_storageProgressTimer.stop();
        m_storageProgress.reset();
        storageScanState = ScanState::done;
        notify();
        return;
    }
    storageScanState = ScanState::scanning;
    notify();

    // The worker holds its own reference, so resetting m_storageProgress for another run does not
    // pull the counter away from it.
    auto progress = std::make_shared<fs::WalkProgress>();
    m_storageProgress = progress;
    // Every scan comes through here with the same timer; without UniqueConnection each new scan
    // would add one more poll per tick.
    connect(&m_storageProgressTimer, &QTimer::timeout, this, &AppProvider::_pollStorageProgress,
            Qt::UniqueConnection);
    m_storageProgressTimer.start(250);
    runBlocking(
        [this, root, progress, finder = volumeFinder] {
            return analyseStorage(scanner, finder ? finder(root) : VolumeAccess{}, root, progress.get());
        },
        [this, id](const StorageAnalysis &analysis) {
            // This has to come before the timer is touched, since the timer and the progress now
            // belong to the newer run.
            if (!m_storageRun.isCurrent(id))
                return;
            m_storageProgressTimer.stop();
            m_storageProgress.reset();
            storageItems = analysis.items;
            storageWhole = analysis.whole;
            storageSource = analysis.source;
            storageScanState = ScanState::done;
            notify();
        });
}

void AppProvider::stopStorageScan() {
    // What was measured before the stop is kept and shown as partial.
    stopRun(scanner, storageScanState);
}

void AppProvider::_pollStorageProgress() {
    if (!m_storageProgress)
        return;
    const quint64 entries = m_storageProgress->entries();
    const QString folder = fs::fromNative(m_storageProgress->folder());
    // At four polls a second, listeners are told only when the count or the folder has changed.
    if (entries == storageEntriesMeasured && folder == storageMeasuringPath)
        return;
    storageEntriesMeasured = entries;
    storageMeasuringPath = folder;
    notify();
}

} // namespace quenra
