#pragma once

#include "fs/remove_tree.h"

#include <QString>
#include <QStringList>

namespace quenra::fs {

class ProtectedLocations;

struct DeleteOutcome {
    QString refusal;        // set when nothing was touched because the path is protected
    qint64 entriesRemoved = 0;
    qint64 bytesRemoved = 0;
    QStringList failures;   // "path: reason", one per entry that could not be removed
    // ContentsOnly: the folder's direct entries removed whole, and those that stayed after a
    // failure; whether the folder could be read to its end.
    qint64 topRemoved = 0;
    qint64 topFailed = 0;
    bool listed = true;
    // toRecycleBin: where the bin keeps the entry now, or why it would not take it (then the
    // entry is left as it was). Bytes moved into a bin on the entry's own volume free nothing
    // until the bin is emptied; bytesRemoved counts only what left the volume.
    QString binPath;
    bool binRefused = false;
    qint64 bytesInBin = 0;
    FileId binEntry;  // the entry in the bin, checked there to be the one moved
    FileId binFolder; // the folder it was taken from

    bool refused() const { return !refusal.isEmpty(); }
    bool ok() const { return !refused() && failures.isEmpty(); }
    // The text a user is shown when something went wrong; empty when all went well.
    QString errorText() const;
};

// Deletion as every cleaner does it: refuses protected places, then removes through the
// backend. Blocking; call it off the GUI thread.
class SafeDelete {
public:
    // Judged by the every-deletion part of ProtectedLocations, read afresh for this call.
    static DeleteOutcome remove(const QString &path, RemoveMode mode = RemoveMode::Entry,
                                const RemoveOptions &options = {});
    // Judged by guard: a cleaner builds one for its whole operation, with the scope its
    // targets call for.
    static DeleteOutcome remove(const QString &path, const ProtectedLocations &guard,
                                RemoveMode mode = RemoveMode::Entry, const RemoveOptions &options = {});

    // Hooks that every removal without hooks of its own uses; tests drive races through the
    // cleaners with them. Null to stop.
    static void setTestHooks(const RemoveHooks *hooks);
    // What every removal of this process without counters of its own has removed so far.
    static RemoveCounters &liveCounters();

    // Why path must never be deleted (a drive root, the profile folder or one of its
    // ancestors, the system folder: the every-deletion part of ProtectedLocations), or an
    // empty text when it may be.
    static QString refusalFor(const QString &path);
    // The same, judged by guard.
    static QString refusalFor(const QString &path, const ProtectedLocations &guard);
};

} // namespace quenra::fs
