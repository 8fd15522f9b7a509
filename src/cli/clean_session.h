#pragma once

// What every `clean` verb shares: its options, the data store and hub it cleans through (so
// the guards, the cleaning and the history records are the app's own), the plan shown before
// anything goes, the question asked, and the report at the end.

#include "cli_verb.h"

#include "hub/app_provider.h"
#include "store/database_service.h"

#include <QFuture>

#include <functional>
#include <memory>

namespace quenra::cli {

// One thing a clean would delete, as the plan shows it.
struct PlannedClean {
    QString name;
    QString path;
    qint64 sizeBytes = 0;
};

// What became of one planned item.
struct CleanResult {
    QString name;
    QString path;
    qint64 bytesFreed = 0;
    QString error; // empty when it went
};

// What a plan frees: a folder inside another planned one (or the same one twice) counts once.
qint64 plannedTotal(const QList<PlannedClean> &plan);
// The plan with each folder once.
QList<PlannedClean> eachFolderOnce(const QList<PlannedClean> &plan);

class CleanSession {
public:
    // Takes --dry-run, --yes, --skip-active and --no-skip-active out of args; any other option
    // left is a usage error.
    CleanSession(QStringList args, bool json);

    const QStringList &args() const { return m_args; }
    bool skipActive() const { return m_skipActive; }
    AppProvider &hub() { return *m_hub; }

    // Takes an option that stands alone ("--safe-only"); true when it was given.
    bool takeFlag(const QString &name);
    // Takes an option with a value ("--kind node,rust"); empty when it was not given.
    QString takeValue(const QString &name) { return takeOption(m_args, name); }
    // Refuses options the verb does not know, after it took its own.
    void refuseUnknownOptions() const;

    // Runs the event loop until ready() holds, checked at every hub notification. While it
    // waits, a terminal shows what deletion has removed so far under label.
    void waitUntil(const std::function<bool()> &ready, const QString &label = {});
    // True once the user interrupted (Ctrl-C, the console closed, SIGTERM): the item in hand is
    // finished and recorded, no further one is started.
    bool interrupted() const;
    template <class T> void wait(QFuture<T> future) {
        waitUntil([&future] { return future.isFinished(); });
    }

    // Projects passed by because they are in active use; told in the report.
    void setSkippedActive(const QStringList &paths) { m_skippedActive = paths; }

    // Shows the plan and settles whether to go on: a dry run never does; --yes always does;
    // otherwise a person at a terminal is asked, and without one nothing is deleted.
    bool approve(const QList<PlannedClean> &plan);

    // Prints what was freed and what failed; the exit status: 0 when all went, 1 otherwise
    // (also when nothing was deleted because nobody said yes), 130 when interrupted.
    int report(const QList<PlannedClean> &plan, const QList<CleanResult> &results);

private:
    void printPlan(const QList<PlannedClean> &plan, bool dryRun) const;

    QStringList m_args;
    bool m_json = false;
    bool m_dryRun = false;
    bool m_yes = false;
    bool m_declined = false; // asked to clean, but nobody said yes
    bool m_skipActive = true;
    QStringList m_skippedActive;
    std::unique_ptr<DatabaseService> m_db;
    std::unique_ptr<AppProvider> m_hub;
};

} // namespace quenra::cli
