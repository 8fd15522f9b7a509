/*
 * Measures and cleans the system targets and reports how much they can still free.
 * initSystemTargets builds the list once and starts the first measurement; scans and cleans then
 * work on a copy of a target away from the list and find it again by id when the result arrives.
 * Each operation hands back a future, and whenAllDone joins those of several targets into one. The
 * list systemTargets is the shared state: a scan sets sizes and identities, a clean uses them and
 * writes back what is left.
 */
#include "hub/app_provider.h"

#include "platform/recycle_bin_query.h"
#include "platform/user_folders.h"

#include <QPromise>

#include <algorithm>
#include <memory>

namespace quenra {

namespace {

// A future the caller can wait on, finished by whoever holds the promise.
struct Completion {
    // Copies of a Completion share this one promise, so a lambda that captured a copy finishes the
    // future the caller already holds.
    std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();
    Completion() { promise->start(); }
    QFuture<void> future() const { return promise->future(); }
    // Const, because a copy captured by a lambda that is not mutable is itself const.
    void finish() const { promise->finish(); }
};

QFuture<void> finishedFuture() {
    Completion done;
    done.finish();
    return done.future();
}

// Finishes once every part has finished.
QFuture<void> whenAllDone(QObject *context, const QList<QFuture<void>> &parts) {
    // With no parts, no continuation would ever bring the count to zero, so the answer is given
    // here.
    if (parts.isEmpty())
        return finishedFuture();
    Completion all;
    // The full count is set before the first continuation is attached, so parts that have already
    // finished cannot end the whole early: three parts count 2, 1, 0. A plain number is enough
    // because the continuations run in the context's thread.
    auto left = std::make_shared<qsizetype>(parts.size());
    for (QFuture<void> part : parts) {
        part.then(context, [all, left] {
            if (--*left == 0)
                all.finish();
        });
    }
    return all.future();
}

} // namespace

// The pointer leads into systemTargets and holds only while the list stays unchanged. Code that
// resumes after a worker step therefore looks the target up again instead of keeping it.
CleanTarget *AppProvider::systemTarget(const QString &targetId) {
    for (CleanTarget &target : systemTargets) {
        if (target.id == targetId)
            return &target;
    }
    return nullptr;
}

// Only the first call builds and measures. Later calls get a finished future even if that first
// measurement is still going on.
QFuture<void> AppProvider::initSystemTargets() {
    if (!systemTargets.isEmpty())
        return finishedFuture();
    // Measurements may run long; the hub stops them when it goes away.
    addStoppable(&systemCleaner);
    systemTargets = SystemCleanerService::buildTargets();
    notify();
    return scanAllSystemTargets();
}

QFuture<void> AppProvider::scanAllSystemTargets() {
    resetCleanTally(QStringLiteral("system"));
    systemScanning = true;
    notify();
    QList<QFuture<void>> scans;
    for (const CleanTarget &target : std::as_const(systemTargets))
        scans << _scanTarget(target.id);
    Completion done;
    // systemScanning stays true until the slowest target has reported, while each target's own
    // isScanning falls as soon as it is measured.
    whenAllDone(this, scans).then(this, [this, done] {
        systemScanning = false;
        notify();
        done.finish();
    });
    return done.future();
}

QFuture<void> AppProvider::_scanTarget(const QString &targetId) {
    CleanTarget *target = systemTarget(targetId);
    if (!target)
        return finishedFuture();
    target->isScanning = true;
    notify();
    Completion done;
    runBlocking(
        [this, snapshot = *target] {
            // One identity per path, in path order, taken just before the measurement. They are
            // stored in the target, so the snapshot a later clean works on carries them.
            QList<fs::PathIdentity> identities;
            for (const QString &path : snapshot.paths)
                identities << fs::identify(path);
            return std::make_pair(systemCleaner.measureTarget(snapshot), identities);
        },
        [this, targetId, done](const std::pair<qint64, QList<fs::PathIdentity>> &measure) {
                    if (CleanTarget *measured = systemTarget(targetId)) {
                        measured->sizeBytes = measure.first;
                        measured->identities = measure.second;
                        measured->isScanning = false;
                    }
                    // The bin's figure is one: the Dashboard shows what this target measured.
                    if (targetId == QLatin1String("recycle"))
                        recycleBinBytes = measure.first;
                    // Runs even when the target is no longer listed, since scanAllSystemTargets
                    // waits for this future.
                    notify();
                    done.finish();
                });
    return done.future();
}

QList<CleanTarget> AppProvider::targetsByCategory(CleanCategory category) const {
    QList<CleanTarget> matching;
    for (const CleanTarget &target : systemTargets) {
        if (target.category == category)
            matching << target;
    }
    return matching;
}

// Deletes, measures again and books the result. An unknown id or a target already being cleaned
// gives a finished future and changes nothing.
QFuture<void> AppProvider::cleanSystemTarget(const QString &targetId) {
    CleanTarget *target = systemTarget(targetId);
    if (!target || target->isCleaning)
        return finishedFuture();
    target->isCleaning = true;
    notify();

    struct Outcome {
        SystemCleanResult result;
        qint64 left = 0;
    };
    // Kept now because the result handler overwrites sizeBytes. When the deletion reports a
    // negative bytesFreed, 500 before and 120 left give 380 freed, and a target that grew
    // meanwhile gives 0.
    const qint64 before = target->sizeBytes;
    Completion done;
    runBlocking(
        [this, snapshot = *target] {
            Outcome outcome{systemCleaner.cleanTarget(snapshot), 0};
            // Locked files stay behind: what is left is measured, not assumed to be nothing.
            outcome.left = systemCleaner.measureTarget(snapshot);
            return outcome;
        },
        [this, targetId, before, done](const Outcome &outcome) {
            CleanTarget *cleaned = systemTarget(targetId);
            if (!cleaned) {
                done.finish();
                return;
            }
            cleaned->isCleaning = false;
            cleaned->isCleaned = outcome.result.success;
            cleaned->resultMessage = outcome.result.message;
            // Size and leftover mark are updated before success is looked at, so a failed clean
            // shows its real remainder too.
            cleaned->sizeBytes = outcome.left;
            cleaned->leftSomething = outcome.left > 0;
            if (!outcome.result.success) {
                tallyClean(QStringLiteral("system"), 0, false);
                notify();
                done.finish();
                return;
            }
            // What the deletion freed, as counted while deleting; measured only when another
            // program deleted.
            qint64 freed = outcome.result.bytesFreed >= 0 ? outcome.result.bytesFreed
                                                          : std::max<qint64>(0, before - outcome.left);
            // Files Quenra moved to the bin are freed now, under their own records: the
            // emptying's record counts only the rest of what the bin held. The record names no
            // folder, so this is the one place that settles them; the bin's folders are what
            // other findings see change.
            if (targetId == QLatin1String("recycle")) {
                // If the emptying freed 900 and 600 of that is settled under earlier records, 300
                // is booked here. The floor of 0 covers a settled sum larger than the freed one.
                freed = std::max<qint64>(0, freed - _settleEmptiedBin());
                _refreshOverlapping(platform::userRecycleBins() + platform::desktopTrashFolders());
            }
            cleaned->freedBytes = freed;
            tallyClean(QStringLiteral("system"), freed, true);
            const QString path = cleaned->paths.isEmpty() ? QString() : cleaned->paths.first();
            // The future finishes only after the record has been dealt with, so waiting for a
            // clean includes its record.
            _recordClean(cleaned->name, QStringLiteral("system"), freed, path).then(this, [this, done](bool) {
                notify();
                done.finish();
            });
        });
    return done.future();
}

// A target whose last clean failed stays a candidate, and so does one cleaned only in part, as
// long as its size is at least 1.
QStringList AppProvider::cleanAllCandidates() const {
    QStringList chosen;
    for (const CleanTarget &target : systemTargets) {
        if (target.sizeBytes >= 1 && (target.isCleaned != true || target.partlyCleaned()))
            chosen << target.id;
    }
    return chosen;
}

QFuture<void> AppProvider::cleanAllSystemTargets() {
    return cleanSystemTargets(cleanAllCandidates());
}

// The cleans are started without waiting for one another. An id listed twice does no harm:
// isCleaning is already set, so the second call returns a finished future.
QFuture<void> AppProvider::cleanSystemTargets(const QStringList &targetIds) {
    QList<QFuture<void>> cleans;
    for (const QString &id : targetIds)
        cleans << cleanSystemTarget(id);
    return whenAllDone(this, cleans);
}

// Sizes below 1 are left out, so a negative value cannot lower the sum.
qint64 AppProvider::totalSystemReclaimable() const {
    qint64 total = 0;
    for (const CleanTarget &target : systemTargets) {
        if (target.sizeBytes >= 1)
            total += target.sizeBytes;
    }
    return total;
}

} // namespace quenra
