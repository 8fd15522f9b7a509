#include "hub/app_provider.h"

namespace quenra {

void AppProvider::startLargeFileScan(const QString &rootPath, int minSizeMb) {
    resetCleanTally(QStringLiteral("large_file"));
    ScanRun<QList<LargeFileItem>> run;
    run.service = &largeFileService;
    run.state = &largeFileScanState;
    run.slot = &largeFileRun;
    run.clear = [this, rootPath, minSizeMb] {
        largeFiles.clear();
        largeFileScanRoot = rootPath;
        largeFileScanMinMb = minSizeMb;
    };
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

void AppProvider::deleteLargeFile(const LargeFileItem &item, std::function<void(bool)> done,
                                  bool permanently) {
    const bool toBin = !permanently && movesToRecycleBin();
    largeFileBinRefusal.clear();
    runBlocking([this, item, toBin] { return largeFileService.disposeIfUnchanged(item, toBin); },
                [this, item, toBin, done = std::move(done)](const fs::DeleteOutcome &outcome) {
                    const bool gone = outcome.ok() && outcome.entriesRemoved > 0;
                    tallyClean(QStringLiteral("large_file"),
                               outcome.bytesRemoved + (toBin ? outcome.bytesInBin : 0), gone);
                    if (!gone) {
                        if (outcome.binRefused)
                            largeFileBinRefusal = outcome.errorText();
                        notify();
                        if (done)
                            done(false);
                        return;
                    }
                    QList<QPair<QString, QString>> inBin;
                    if (toBin)
                        inBin.append({item.path, outcome.binPath});
                    _recordClean(item.name, QStringLiteral("large_file"),
                                 outcome.bytesRemoved, item.path, inBin,
                                 toBin ? outcome.bytesInBin : 0)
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
