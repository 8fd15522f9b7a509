#pragma once

#include "fs/cancellable.h"
#include "fs/safe_delete.h"
#include "largefiles/large_file_item.h"

#include <QList>

#include <functional>

namespace quenra {

namespace fs {
class WalkProgress;
}

// Walks a tree and keeps the hundred biggest files that reach a minimum size. Blocking; the
// hub runs it off the GUI thread.
class LargeFileService : public Cancellable {
public:
    static constexpr int kMaxItems = 100;
    static constexpr int kSnapshotEvery = 500; // files between two snapshots

    using SnapshotSink = std::function<bool(QList<LargeFileItem>)>;

    // Hands a copy of the result, largest first, to sink every kSnapshotEvery files and the
    // whole result once more when the walk ends uncancelled. Nothing for a missing root.
    // Stops when sink answers false or the service is cancelled; the caller resets the flag
    // before a run, so that a stop that comes first is not lost.
    void scanLargeFiles(const QString &rootPath, int minSizeMb, const SnapshotSink &sink,
                        fs::WalkProgress *progress = nullptr);

    // Shows the file in the platform's file manager: Explorer with the file selected on
    // Windows, the containing folder elsewhere. True once the launcher ran, whatever it answered.
    bool openInExplorer(const QString &path);

    // Deletes that one regular file; false on any failure or when the path is no longer one.
    bool deleteFile(const QString &path);
    // Deletes the file only while it still has the size and time the scan saw: a file put in
    // its place since is someone else's.
    bool deleteIfUnchanged(const LargeFileItem &item);
    // The same, deleting it or moving it to the Recycle Bin.
    fs::DeleteOutcome disposeIfUnchanged(const LargeFileItem &item, bool toRecycleBin);
};

} // namespace quenra
