#pragma once

#include "fs/cancellable.h"
#include "system/clean_target.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quenra {

// Outcome of one clean: whether it counts as done, and the text shown for it.
struct SystemCleanResult {
    bool success = false;
    QString message;
    // Bytes on disk the deletion freed; -1 when another program did the deleting (the Recycle
    // Bin), so that only measuring before and after can tell.
    qint64 bytesFreed = -1;
};

// Builds the fixed list of system clean targets and measures and empties their folders.
// Every operation blocks; the hub runs them off the GUI thread. The cancel flag only stops
// measurements, so that closing the app does not wait for a huge cache to be summed.
class SystemCleanerService : public Cancellable {
public:
    // The 19 targets, read from the environment now, unmeasured and never cleaned; rated alike
    // with the fast-scan rows that name the same folders (rateAlike).
    static QList<CleanTarget> buildTargets();
    // The targets as written, before that.
    static QList<CleanTarget> targetsAsWritten();

    // Sum of the sizes of the given folders, each distinct folder counted once.
    qint64 calculateSize(const QStringList &paths) const;
    // One folder's size; 0 when it does not exist.
    qint64 _dirSize(const QString &folder) const;

    // Empties the target's folders (never the folders themselves), or the Recycle Bin.
    SystemCleanResult cleanTarget(const CleanTarget &target) const;
    // Windows' bin through the shell (PowerShell); elsewhere the desktop trash's files/ and
    // info/, through the deletion primitive.
    SystemCleanResult _emptyRecycleBin() const;
    SystemCleanResult _emptyShellBin() const;
    // What the Recycle Bin holds now: the shell's figure on Windows, elsewhere the desktop
    // trash's files/ and info/ measured as every folder is. 0 when there is none.
    qint64 measureRecycleBin() const;
    // What a target holds now: its folders, or for the Recycle Bin the bin's own measure.
    qint64 measureTarget(const CleanTarget &target) const;
};

} // namespace quenra
