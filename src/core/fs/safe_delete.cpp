#include "fs/safe_delete.h"

#include "fs/protected_locations.h"
#include "fs/qt_path.h"

#include <QDir>

namespace quenra::fs {

namespace {

QString normalised(const QString &path) {
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
    while (p.size() > 1 && p.endsWith(u'/') && !(p.size() == 3 && p.at(1) == u':'))
        p.chop(1);
    return p;
}

bool isSameOrAncestor(const QString &candidate, const QString &protectedPath) {
    if (protectedPath.isEmpty())
        return false;
    if (protectedPath.compare(candidate, kPathCase) == 0)
        return true;
    const QString prefix = candidate.endsWith(u'/') ? candidate : candidate + u'/';
    return protectedPath.startsWith(prefix, kPathCase);
}

QString checkOne(const QString &p) {
    for (const QFileInfo &drive : QDir::drives()) {
        if (normalised(drive.absoluteFilePath()).compare(p, kPathCase) == 0)
            return QStringLiteral("a drive root");
    }
    if (p == QStringLiteral("/") || (p.size() <= 3 && p.size() >= 2 && p.at(1) == u':'))
        return QStringLiteral("a drive root");

    QStringList homes{QDir::homePath(), qEnvironmentVariable("USERPROFILE"), qEnvironmentVariable("HOME")};
    for (const QString &home : homes) {
        if (home.isEmpty())
            continue;
        QStringList forms{normalised(home)};
        const QString canonical = QFileInfo(home).canonicalFilePath();
        if (!canonical.isEmpty())
            forms << normalised(canonical);
        for (const QString &form : forms) {
            if (isSameOrAncestor(p, form))
                return QStringLiteral("the user's profile folder or one of its parents");
        }
    }
    for (const char *var : {"SystemRoot", "windir"}) {
        const QString sys = qEnvironmentVariable(var);
        if (!sys.isEmpty() && isSameOrAncestor(p, normalised(sys)))
            return QStringLiteral("the system folder");
    }
    return {};
}

} // namespace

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
    if (path.trimmed().isEmpty())
        return QStringLiteral("Refused to delete an empty path");
    const QString reason = ProtectedLocations::check(path, ProtectScope::EveryDeletion);
    if (reason.isEmpty())
        return {};
    return QStringLiteral("Refused to delete %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

DeleteOutcome SafeDelete::remove(const QString &path, RemoveMode mode, const RemoveHooks *hooks) {
    DeleteOutcome outcome;
    outcome.refusal = refusalFor(path);
    if (outcome.refused())
        return outcome;
    const RemoveReport report =
        removeNative(toNative(QDir::toNativeSeparators(QDir(path).absolutePath())), mode, hooks);
    outcome.entriesRemoved = report.entriesRemoved;
    outcome.bytesRemoved = report.bytesRemoved;
    for (const RemoveFailure &f : report.failures)
        outcome.failures << QDir::toNativeSeparators(fromNative(f.path)) + QStringLiteral(": ") +
                                QString::fromStdString(f.reason);
    return outcome;
}

} // namespace quenra::fs
