#include "hub/app_provider.h"

#include "laravel/laravel_clean_item.h"

namespace quenra {

qint64 AppProvider::totalLaravelReclaimable() const {
    qint64 total = 0;
    for (const LaravelProject &project : laravelProjects)
        total += project.totalReclaimable();
    return total;
}

void AppProvider::startLaravelScan(const QString &rootPath) {
    startRun(ScanRun<LaravelProject>{
        &laravelService,
        &laravelScanState,
        &laravelRun,
        [this] {
            laravelProjects.clear();
            laravelCleaning.clear();
            laravelCleaned.clear();
            laravelMessages.clear();
            ++laravelListGeneration;
        },
        [this, rootPath](const Sink<LaravelProject> &sink) {
            laravelService.scanLaravelProjects(rootPath, sink);
        },
        [this](LaravelProject &&project) { laravelProjects.push_back(std::move(project)); },
        {},
    });
}

void AppProvider::stopLaravelScan() {
    stopRun(laravelService, laravelScanState);
}

void AppProvider::cleanLaravelFolder(const LaravelProject &project, const QString &relativePath,
                                     std::function<void()> done) {
    const QString key = project.path + u'|' + relativePath;
    laravelCleaning[key] = true;
    notify();
    const LaravelCleanItem *item = LaravelCleanItem::byRelativePath(relativePath);
    // An unknown folder goes to the service as it is, which answers "Unknown folder: ...".
    const QString folderKey = item ? item->key : relativePath;
    const QString path = project.path;
    const QString itemName = project.name + u'/' + relativePath;
    const QString recordPath = path + u'/' + relativePath;
    const quint64 generation = laravelListGeneration;
    runBlocking([path, folderKey] { return LaravelScannerService::cleanFolder(path, folderKey); },
                [this, key, generation, itemName, recordPath, done](const LaravelCleanResult &result) {
                    _finishLaravelClean(key, generation, result, itemName, recordPath, done);
                });
}

void AppProvider::cleanAllLaravel(const LaravelProject &project, std::function<void()> done) {
    const QString key = project.path;
    laravelCleaning[key] = true;
    notify();
    const QString itemName = project.name + QStringLiteral(" (all)");
    const quint64 generation = laravelListGeneration;
    runBlocking([key] { return LaravelScannerService::cleanAll(key); },
                [this, key, generation, itemName, done](const LaravelCleanResult &result) {
                    _finishLaravelClean(key, generation, result, itemName, key, done);
                });
}

void AppProvider::_finishLaravelClean(const QString &key, quint64 generation,
                                      const LaravelCleanResult &result, const QString &itemName,
                                      const QString &recordPath, std::function<void()> done) {
    // A scan that started meanwhile cleared the maps; its rows are not this clean's.
    if (generation == laravelListGeneration) {
        laravelCleaning[key] = false;
        laravelCleaned[key] = result.success;
        laravelMessages[key] = result.text;
    }
    const auto finish = [this, done] {
        notify();
        if (done)
            done();
    };
    if (!result.success) {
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
