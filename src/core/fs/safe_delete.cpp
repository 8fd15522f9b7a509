#include "fs/safe_delete.h"

#include "fs/file_status.h"
#include "fs/protected_locations.h"
#include "fs/qt_path.h"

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
std::atomic<const RemoveHooks *> testHooks{nullptr};

// The bin takes a path, not an open handle: what the path names and the folder it lies in are
// checked right before the move, as the deletion checks them.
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
    const auto status = statNoFollow(toNative(absolute));
    if (!status) {
        fail(QStringLiteral("not found"));
        return;
    }
    const auto parent = statNoFollow(toNative(QFileInfo(absolute).absolutePath()));
    if ((options.expected.known() && status->id() != options.expected) ||
        (options.expectedParent.known() &&
         (!parent || parent->kind != EntryKind::Directory || parent->id() != options.expectedParent))) {
        fail(QStringLiteral("changed while being removed"));
        return;
    }
    QString inBin;
    bool taken = QFile::moveToTrash(absolute, &inBin);
    // Qt 6.4 on Linux, when it cannot set up the trash folder, still "moves" the entry into
    // files/ and info/ below the working folder: put it back and call it a refusal.
    if (taken && !inBin.isEmpty() && QDir::isRelativePath(inBin)) {
        const QString stray = QDir::current().absoluteFilePath(inBin);
        if (QFile::rename(stray, absolute)) {
            const QFileInfo moved(stray);
            QFile::remove(QDir::cleanPath(moved.absolutePath() + QStringLiteral("/../info/") +
                                          moved.fileName() + QStringLiteral(".trashinfo")));
            taken = false;
        } else {
            inBin = stray;
        }
    }
    if (!taken) {
        outcome.binRefused = true;
        fail(QStringLiteral("the Recycle Bin would not take it"));
        return;
    }
    outcome.binPath = inBin;
    outcome.entriesRemoved = 1;
    outcome.bytesInBin = status->kind == EntryKind::File ? std::max<qint64>(0, status->allocated) : 0;
    const auto moved = inBin.isEmpty() ? std::nullopt : statNoFollow(toNative(inBin));
    // A bin on another volume (or none: the system deleted it outright) freed the space.
    if (!moved || moved->volume != status->volume)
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
    if (outcome.refused())
        return outcome;
    if (options.toRecycleBin) {
        moveToRecycleBin(path, mode, options, outcome);
        return outcome;
    }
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
