/*
 * Deletes a path only after a guard has been asked about it, and gathers what happened in a
 * DeleteOutcome. Each remove() call first gets its refusal text, and a non-empty one ends the call
 * before anything is touched. Otherwise the path goes either to moveToRecycleBin() or to
 * removeNative(), whose report is copied into the outcome with native-separator paths. The hooks
 * pointer and the live counters are shared by the whole process.
 */
#include "fs/safe_delete.h"

#include "fs/file_status.h"
#include "fs/protected_locations.h"
#include "fs/qt_path.h"
#include "fs/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace quenra::fs {

QString DeleteOutcome::errorText() const {
    if (refused())
        return refusal;
    if (failures.isEmpty())
        return {};
    if (failures.size() == 1)
        return failures.first();
    // With three failures this gives the first one followed by "(and 2 more)".
    return QStringLiteral("%1 (and %2 more)").arg(failures.first()).arg(failures.size() - 1);
}

QString SafeDelete::refusalFor(const QString &path) {
    return refusalFor(path, ProtectedLocations(ProtectScope::EveryDeletion));
}

QString SafeDelete::refusalFor(const QString &path, const ProtectedLocations &guard) {
    if (path.trimmed().isEmpty())
        return QStringLiteral("Refused to delete an empty path");
    const QString reason = guard.reasonFor(path);
    if (reason.isEmpty())
        return {};
    return QStringLiteral("Refused to delete %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

namespace {
// Atomic because a removal may read the pointer on one thread while another sets it. Only the
// pointer is kept, so the hooks must outlive every removal that uses them.
std::atomic<const RemoveHooks *> testHooks{nullptr};

// The move goes from the entry's folder held open and is checked in the bin (fs/trash.h).
void moveToRecycleBin(const QString &path, RemoveMode mode, const RemoveOptions &options,
                      DeleteOutcome &outcome) {
    const QString shown = QDir::toNativeSeparators(path);
    const auto fail = [&](const QString &reason) {
        outcome.failures << shown + QStringLiteral(": ") + reason;
    };
    if (mode != RemoveMode::Entry) {
        fail(QStringLiteral("only a whole entry can go to the Recycle Bin"));
        return;
    }
    const QString absolute = QDir(path).absolutePath();
    // This one status serves the identity check, the move and the byte counts below, so all three
    // speak of the same entry. A link is judged as itself, not as its target.
    const auto status = statNoFollow(toNative(absolute));
    if (!status) {
        fail(QStringLiteral("not found"));
        return;
    }
    // An expected identity that is not known skips this check, and whatever entry is at the path
    // now is taken.
    if (options.expected.known() && status->id() != options.expected) {
        fail(QStringLiteral("changed while being removed"));
        return;
    }
    const TrashOutcome moved = moveToTrash(absolute, status->id(), options.expectedParent, options.hooks);
    if (!moved.moved) {
        outcome.binRefused = moved.binRefused;
        fail(moved.error);
        return;
    }
    outcome.binPath = moved.binPath;
    outcome.binEntry = moved.identity;
    outcome.binFolder = moved.parent;
    outcome.entriesRemoved = 1;
    // A file with 4096 bytes allocated gives bytesInBin 4096, and bytesRemoved stays 0 unless the
    // bin is on another volume. Folders and negative allocations count as 0.
    outcome.bytesInBin = status->kind == EntryKind::File ? std::max<qint64>(0, status->allocated) : 0;
    // A bin on another volume freed the space.
    if (moved.identity.volume != status->volume)
        outcome.bytesRemoved = outcome.bytesInBin;
}
} // namespace

void SafeDelete::setTestHooks(const RemoveHooks *hooks) {
    testHooks = hooks;
}

RemoveCounters &SafeDelete::liveCounters() {
    static RemoveCounters counters;
    return counters;
}

DeleteOutcome SafeDelete::remove(const QString &path, RemoveMode mode, const RemoveOptions &options) {
    return remove(path, ProtectedLocations(ProtectScope::EveryDeletion), mode, options);
}

DeleteOutcome SafeDelete::remove(const QString &path, const ProtectedLocations &guard, RemoveMode mode,
                                 const RemoveOptions &options) {
    DeleteOutcome outcome;
    outcome.refusal = refusalFor(path, guard);
    // Must come before both branches, since neither of them consults the guard again.
    if (outcome.refused())
        return outcome;
    if (options.toRecycleBin) {
        moveToRecycleBin(path, mode, options, outcome);
        return outcome;
    }
    // The caller's options are const, so the defaults go into a copy; hooks or counters the caller
    // supplied are kept.
    RemoveOptions withHooks = options;
    if (!withHooks.hooks)
        withHooks.hooks = testHooks;
    if (!withHooks.live)
        withHooks.live = &liveCounters();
    const RemoveReport report =
        removeNative(toNative(QDir::toNativeSeparators(QDir(path).absolutePath())), mode, withHooks);
    outcome.entriesRemoved = report.entriesRemoved;
    outcome.bytesRemoved = report.bytesRemoved;
    outcome.topRemoved = report.topRemoved;
    outcome.topFailed = report.topFailed;
    outcome.listed = report.listed;
    for (const RemoveFailure &f : report.failures)
        outcome.failures << QDir::toNativeSeparators(fromNative(f.path)) + QStringLiteral(": ") +
                                QString::fromStdString(f.reason);
    return outcome;
}

} // namespace quenra::fs
