#include "fs/safe_delete.h"

#include "fs/protected_locations.h"
#include "fs/qt_path.h"

#include <QDir>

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
}

void SafeDelete::setTestHooks(const RemoveHooks *hooks) {
    testHooks = hooks;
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
    RemoveOptions withHooks = options;
    if (!withHooks.hooks)
        withHooks.hooks = testHooks;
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
