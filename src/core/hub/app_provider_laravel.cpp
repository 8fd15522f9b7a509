/*
 * Scans a folder for Laravel projects and cleans one folder of a project or the whole project.
 * Both cleans work on copies through runBlocking and meet in _finishLaravelClean, which updates
 * the list, the tally and the clean record. The state of each clean lives in maps under a key: the
 * project path for a whole project, or path, '|' and relative folder for a single one. A
 * generation number, raised by each new scan, keeps a late result away from the new rows.
 */
#include "hub/app_provider.h"

#include "fs/failure_lines.h"
#include "laravel/laravel_clean_item.h"
#include "projects/project_activity.h"

namespace quenra {

// The clean is done before this body runs, because its result is an argument. Measuring here
// therefore sees the project as the clean left it, and since the cleans build this object in their
// worker, the disk work stays there too.
LaravelCleanRun::LaravelCleanRun(LaravelCleanResult cleaned, LaravelProject before)
    : result(std::move(cleaned)), project(std::move(before)) {
    LaravelScannerService::measure(project);
}

qint64 AppProvider::totalLaravelReclaimable() const {
    qint64 total = 0;
    for (const LaravelProject &project : laravelProjects)
        total += project.totalReclaimable();
    return total;
}

// A project counts here if it is active and also has something to reclaim; an active project with
// nothing to clean is left out.
QStringList AppProvider::activeLaravelPaths() const {
    QStringList paths;
    for (const LaravelProject &project : laravelProjects) {
        if (project.active && project.totalReclaimable() > 0)
            paths << project.path;
    }
    return paths;
}

void AppProvider::startLaravelScan(const QString &rootPath) {
    resetCleanTally(QStringLiteral("laravel"));
    // Shared between the walk, which fills it, and laravelUnreadable, which lets others read it. A
    // fresh one per scan keeps an older walk from adding to the new figures.
    auto unreadable = std::make_shared<fs::WalkProgress>();
    startRun(ScanRun<LaravelProject>{
        &laravelService,
        &laravelScanState,
        &laravelRun,
        [this, unreadable] {
            laravelUnreadable = unreadable;
            laravelProjects.clear();
            laravelCleaning.clear();
            laravelCleaned.clear();
            laravelMessages.clear();
            laravelFailures.clear();
            laravelOutcomes.clear();
            // Cleans still running hold the old number, so their results no longer match and are
            // kept out of the maps cleared above.
            ++laravelListGeneration;
        },
        [this, rootPath, unreadable,
         since = ProjectActivity::windowStart(activeProjectDays())](const Sink<LaravelProject> &sink) {
            laravelService.scanLaravelProjects(
                rootPath,
                [this, &sink, since](LaravelProject project) {
                    // Activity is decided before the project is passed on, so a row is complete
                    // when it reaches the list. The time limit was worked out once for the whole
                    // scan, which measures all projects against the same moment.
                    project.active =
                        ProjectActivity::changedSince(project.path, since, laravelService.cancelFlag());
                    return sink(std::move(project));
                },
                {}, unreadable.get());
        },
        [this](LaravelProject &&project) { laravelProjects.push_back(std::move(project)); },
        {},
        &laravelRootError,
        rootPath,
    });
}

void AppProvider::stopLaravelScan() {
    stopRun(laravelService, laravelScanState);
}

void AppProvider::cleanLaravelFolder(const LaravelProject &project, const QString &relativePath,
                                     std::function<void()> done) {
    // Project D:/shop and folder vendor give the key D:/shop|vendor and the record path
    // D:/shop/vendor. The '|' is also how _finishLaravelClean tells a folder's clean from a whole
    // project's.
    const QString key = project.path + u'|' + relativePath;
    laravelCleaning[key] = true;
    notify();
    const LaravelCleanItem *item = LaravelCleanItem::byRelativePath(relativePath);
    // An unknown folder goes to the service as it is, which answers "Unknown folder: ...".
    const QString folderKey = item ? item->key : relativePath;
    const QString itemName = project.name + u'/' + relativePath;
    const QString recordPath = project.path + u'/' + relativePath;
    const quint64 generation = laravelListGeneration;
    runBlocking(
        [project, folderKey] {
            return LaravelCleanRun{LaravelScannerService::cleanFolder(project.path, folderKey), project};
        },
        [this, key, generation, itemName, recordPath, done](LaravelCleanRun run) {
            _finishLaravelClean(key, generation, run, itemName, recordPath, done);
        });
}

void AppProvider::cleanAllLaravel(const LaravelProject &project, std::function<void()> done) {
    // The bare path, without '|', marks this as a whole-project clean and serves as the record
    // path as well.
    const QString key = project.path;
    laravelCleaning[key] = true;
    notify();
    const QString itemName = project.name + QStringLiteral(" (all)");
    const quint64 generation = laravelListGeneration;
    runBlocking(
        [project] {
            return LaravelCleanRun{LaravelScannerService::cleanAll(project.path), project};
        },
        [this, key, generation, itemName, done](LaravelCleanRun run) {
            _finishLaravelClean(key, generation, run, itemName, key, done);
        });
}

void AppProvider::_finishLaravelClean(const QString &key, quint64 generation, const LaravelCleanRun &run,
                                      const QString &itemName, const QString &recordPath,
                                      std::function<void()> done) {
    const LaravelCleanResult &result = run.result;
    // A scan that started meanwhile cleared the maps; its rows are not this clean's.
    if (generation == laravelListGeneration) {
        laravelCleaning[key] = false;
        laravelCleaned[key] = result.success;
        // Shows 0 for an unsuccessful clean, while the tally below is given the bytes that were
        // really removed.
        laravelFreed[key] = result.success ? result.bytesRemoved : 0;
        laravelFailures[key] = result.failures;
        laravelOutcomes[key] = result.folders;
        // A whole-project clean says what became of every folder: what the folders' own cleans
        // said before is history.
        if (!key.contains(u'|'))
            for (const LaravelCleanItem &item : LaravelCleanItem::all())
                laravelOutcomes.remove(key + u'|' + item.relativePath);
        laravelMessages[key] = result.failures.isEmpty()
                                   ? result.text
                                   : result.text + u'\n' + fs::failureLines(result.failures, 3);
        // The sizes shown are what is there now, not what the scan saw.
        for (LaravelProject &project : laravelProjects) {
            if (project.path == run.project.path)
                project = run.project;
        }
    }
    // Outside the generation check, so a clean that outlived its list is still counted. It counts
    // as fully done just when there are no failures, even if the service reports success.
    tallyClean(QStringLiteral("laravel"), result.bytesRemoved, result.success && result.failures.isEmpty());
    const auto finish = [this, done] {
        notify();
        if (done)
            done();
    };
    // Nothing freed, nothing to record.
    if (!result.success || result.bytesRemoved <= 0) {
        // Each way out goes through finish, and so does a record that could not be written. A
        // caller waiting for done hears of the end in all these cases.
        finish();
        return;
    }
    // The record carries what was really removed, not the size seen at the scan: a folder that
    // was already gone frees nothing, and entries that could not be deleted are still there.
    _recordClean(itemName, QStringLiteral("laravel"), result.bytesRemoved, recordPath)
        .then(this, [finish](bool) { finish(); })
        .onFailed(this, [finish] { finish(); });
}

} // namespace quenra
