#include "hub/app_provider.h"

namespace quenra {

void AppProvider::startLargeFileScan(const QString &rootPath, int minSizeMb) {
    ScanRun<QList<LargeFileItem>> run;
    run.service = &largeFileService;
    run.state = &largeFileScanState;
    run.slot = &largeFileRun;
    run.clear = [this] { largeFiles.clear(); };
    run.produce = [this, rootPath, minSizeMb](const Sink<QList<LargeFileItem>> &sink) {
        largeFileService.scanLargeFiles(rootPath, minSizeMb, sink);
    };
    // Each result is a whole snapshot of the list so far.
    run.take = [this](QList<LargeFileItem> &&snapshot) { largeFiles = std::move(snapshot); };
    run.rootError = &largeFileRootError;
    run.root = rootPath;
    startRun(std::move(run));
}

void AppProvider::stopLargeFileScan() {
    stopRun(largeFileService, largeFileScanState);
}

void AppProvider::deleteLargeFile(const LargeFileItem &item, std::function<void(bool)> done) {
    runBlocking([this, item] { return largeFileService.deleteIfUnchanged(item); },
                [this, item, done = std::move(done)](bool deleted) {
                    if (!deleted) {
                        if (done)
                            done(false);
                        return;
                    }
                    _recordClean(item.name, QStringLiteral("large_file"), item.sizeBytes, item.path)
                        .then(this, [this, item, done](bool) {
                            largeFiles.removeIf([&](const LargeFileItem &i) { return i.path == item.path; });
                            notify();
                            if (done)
                                done(true);
                        });
                });
}

void AppProvider::openFileInExplorer(const QString &path) {
    runBlocking([this, path] { return largeFileService.openInExplorer(path); }, [](bool) {});
}

qint64 AppProvider::totalLargeFilesSize() const {
    qint64 total = 0;
    for (const LargeFileItem &item : largeFiles)
        total += item.sizeBytes;
    return total;
}

} // namespace quenra
