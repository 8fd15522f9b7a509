#include "hub/app_provider.h"

namespace quenra {

void AppProvider::startLargeFileScan(const QString &rootPath, int minSizeMb) {
    ScanRun<QList<LargeFileItem>> run;
    run.service = &largeFileService;
    run.state = &largeFileScanState;
    run.slot = &largeFileRun;
    run.clear = [this, rootPath, minSizeMb] {
        largeFiles.clear();
        largeFileScanRoot = rootPath;
        largeFileScanMinMb = minSizeMb;
        largeFileSource = ListingSource{};
    };
    // The volume's file table stands in for the walk where it can be read; how the list was
    // made is handed to the GUI thread when the run ends.
    auto how = std::make_shared<ListingSource>();
    run.produce = [this, rootPath, minSizeMb, how, finder = volumeFinder](const Sink<QList<LargeFileItem>> &sink) {
        QList<LargeFileItem> fromTable;
        if (largestFromVolume(finder ? finder(rootPath) : VolumeAccess{}, largeFileService.cancelFlag(),
                              qint64(minSizeMb) * 1048576, LargeFileService::kMaxItems, fromTable, *how)) {
            sink(std::move(fromTable));
            return;
        }
        if (!largeFileService.isCancelled())
            largeFileService.scanLargeFiles(rootPath, minSizeMb, sink);
    };
    run.finish = [this, how] { largeFileSource = *how; };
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
                    if (!outcome.ok() || outcome.entriesRemoved == 0) {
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
