/*
 * Finds the largest files under a folder, deletes one at a time and keeps the list in step with
 * later changes on disk. A scan tries the volume's file table first and walks the folders if that
 * gives no list; either way the result arrives as a whole list, not file by file. Details of how
 * the scan went are collected in shared objects and copied to the members when the run finishes.
 * _applyLargeFileLooks later edits the same list, using the size limit that the scan remembered.
 */
#include "hub/app_provider.h"

#include "fs/qt_path.h"

#include <algorithm>

namespace quenra {

namespace {

QStringList firstUnreadable(const fs::WalkProgress &progress) {
    QStringList names;
    for (const fs::NativeString &folder : progress.firstUnreadable())
        names << fs::fromNative(folder);
    return names;
}

} // namespace

void AppProvider::startLargeFileScan(const QString &rootPath, int minSizeMb) {
    // Filled by the worker's walk, read when the run finishes.
    auto walked = std::make_shared<fs::WalkProgress>();
    // The item type is a whole list, unlike the other scans, because the service sends snapshots
    // that replace each other.
    ScanRun<QList<LargeFileItem>> run;
    run.service = &largeFileService;
    run.state = &largeFileScanState;
    run.slot = &largeFileRun;
    run.clear = [this, rootPath, minSizeMb] {
        largeFiles.clear();
        largeFileScanRoot = rootPath;
        // Kept beyond the scan: _applyLargeFileLooks needs the limit to decide which files still
        // belong in the list.
        largeFileScanMinMb = minSizeMb;
        largeFileUnreadableFolders = 0;
        largeFileFirstUnreadable.clear();
        largeFileSource = ListingSource{};
    };
    // The volume's file table stands in for the walk where it can be read; how the list was
    // made is handed to the GUI thread when the run ends.
    auto how = std::make_shared<ListingSource>();
    run.produce = [this, rootPath, minSizeMb, walked, how,
                   finder = volumeFinder](const Sink<QList<LargeFileItem>> &sink) {
        QList<LargeFileItem> fromTable;
        // The limit is widened to 64 bits before the multiplication. 2048 MB is 2147483648 bytes,
        // one more than a 32-bit int can hold. Without a finder, an empty VolumeAccess is passed.
        if (largestFromVolume(finder ? finder(rootPath) : VolumeAccess{}, largeFileService.cancelFlag(),
                              qint64(minSizeMb) * 1048576, LargeFileService::kMaxItems, fromTable, *how)) {
            sink(std::move(fromTable));
            return;
        }
        // The attempt above can also end without a list because the scan was cancelled, and then
        // the walk must not start.
        if (!largeFileService.isCancelled())
            largeFileService.scanLargeFiles(rootPath, minSizeMb, sink, walked.get());
    };
    // Each result is a whole snapshot of the list so far.
    run.take = [this](QList<LargeFileItem> &&snapshot) { largeFiles = std::move(snapshot); };
    // If the table supplied the list, no walk took place and walked is still as it was created.
    run.finish = [this, walked, how] {
        largeFileUnreadableFolders = walked->unreadable();
        largeFileFirstUnreadable = firstUnreadable(*walked);
        largeFileSource = *how;
    };
    run.rootError = &largeFileRootError;
    run.root = rootPath;
    startRun(std::move(run));
}

void AppProvider::stopLargeFileScan() {
    stopRun(largeFileService, largeFileScanState);
}

void AppProvider::deleteLargeFile(const LargeFileItem &item, std::function<void(bool)> done,
                                  bool permanently) {
    // The bin is used when the setting asks for it and the caller did not ask for a permanent
    // delete. The value is fixed here, so a setting changed meanwhile does not mix the two ways in
    // one delete.
    const bool toBin = !permanently && movesToRecycleBin();
    largeFileBinRefusal.clear();
    runBlocking([this, item, toBin] { return largeFileService.disposeIfUnchanged(item, toBin); },
                [this, item, toBin, done = std::move(done)](const fs::DeleteOutcome &outcome) {
                    // Success with no entry removed also counts as not deleted: the row stays and
                    // done gets false.
                    if (!outcome.ok() || outcome.entriesRemoved == 0) {
                        // A refusal by the bin leaves its text for display. Other failures reach
                        // the caller as false without a text here.
                        if (outcome.binRefused)
                            largeFileBinRefusal = outcome.errorText();
                        notify();
                        if (done)
                            done(false);
                        return;
                    }
                    QList<QPair<QString, QString>> inBin;
                    QList<BinIdentity> inBinIds;
                    // Where the file went inside the bin is recorded just for a move to the bin; a
                    // permanent delete passes empty lists and 0 bytes.
                    if (toBin) {
                        inBin.append({item.path, outcome.binPath});
                        inBinIds.append({outcome.binEntry, outcome.binFolder});
                    }
                    _recordClean(item.name, QStringLiteral("large_file"),
                                 outcome.bytesRemoved, item.path, inBin,
                                 toBin ? outcome.bytesInBin : 0, inBinIds)
                        .then(this, [this, item, done](bool) {
                            // The row goes after the record is written, and is found by path
                            // because the list may have changed since the delete began.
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

// Brings the list up to date with fresh looks at single files. A listed file is refreshed if it
// still has a status and removed if it has none. An unlisted one is added if it exists and is not
// marked as known; a known one stays out.
void AppProvider::_applyLargeFileLooks(const QList<FileLook> &looks) {
    if (looks.isEmpty())
        return;
    for (const FileLook &look : looks) {
        const auto at = std::find_if(largeFiles.begin(), largeFiles.end(),
                                     [&](const LargeFileItem &i) { return i.path == look.path; });
        if (at == largeFiles.end() && look.status && !look.known) {
            LargeFileItem item = LargeFileItem::make(look.path, look.status->size,
                                                     QDateTime::fromMSecsSinceEpoch(look.status->mtimeMs));
            item.allocatedBytes = look.status->allocated;
            largeFiles.append(item);
        } else if (at != largeFiles.end() && !look.status) {
            // The iterator is invalid after the erase, which is why each look searches the list
            // afresh.
            largeFiles.erase(at);
        } else if (at != largeFiles.end()) {
            at->sizeBytes = look.status->size;
            at->allocatedBytes = look.status->allocated;
            at->modified = QDateTime::fromMSecsSinceEpoch(look.status->mtimeMs);
        }
    }
    // A file that shrank below the threshold no longer belongs; the list stays largest first.
    const qint64 minBytes = qint64(largeFileScanMinMb) * 1048576;
    // With a limit of 100 MB, which is 104857600 bytes, a file of exactly that size stays and one
    // a byte smaller goes.
    largeFiles.removeIf([minBytes](const LargeFileItem &i) { return i.sizeBytes < minBytes; });
    std::stable_sort(largeFiles.begin(), largeFiles.end(),
                     [](const LargeFileItem &a, const LargeFileItem &b) { return a.sizeBytes > b.sizeBytes; });
    // Has to follow the sort: cutting the end off then drops the smallest files and not arbitrary
    // ones.
    if (largeFiles.size() > LargeFileService::kMaxItems)
        largeFiles.resize(LargeFileService::kMaxItems);
}

// Adds the file sizes, not allocatedBytes, so the total can differ from the space the files take
// up on disk.
qint64 AppProvider::totalLargeFilesSize() const {
    qint64 total = 0;
    for (const LargeFileItem &item : largeFiles)
        total += item.sizeBytes;
    return total;
}

} // namespace quenra
