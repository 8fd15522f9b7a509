// The hub's Dev Projects operations: the artefacts of every project kind.

#include "hub/app_provider.h"

#include "fs/failure_lines.h"
#include "fs/format_bytes.h"
#include "projects/project_activity.h"

#include <algorithm>

namespace quenra {

namespace {

// An empty kinds list means no filter, so every project passes.
bool ofKinds(const ArtefactProject &project, const QStringList &kinds) {
    return kinds.isEmpty() || kinds.contains(project.kind);
}

// The project as it is after a clean: the folders that went are no longer listed.
ArtefactProject afterClean(ArtefactProject project, const ArtefactCleanResult &result) {
    // The project came in by value, so only this copy is edited. A folder leaves only when its
    // path is in removed, and one that was kept or failed stays listed.
    project.artefacts.removeIf(
        [&result](const ArtefactFolder &f) { return result.removed.contains(f.path); });
    return project;
}

} // namespace

void AppProvider::startArtefactScan(const QString &rootPath) {
    resetCleanTally(QStringLiteral("artefacts"));
    ScanRun<ArtefactProject> run;
    run.service = &artefactScanner;
    run.state = &artefacts.state;
    run.slot = &artefacts.run;
    // Drops the rows together with the maps keyed by project, since a flag or message from the
    // earlier list would otherwise show on a project found again. The step of generation makes
    // late callbacks from before it recognisable.
    run.clear = [this] {
        artefacts.items.clear();
        artefacts.cleaning.clear();
        artefacts.cleaned.clear();
        artefacts.messages.clear();
        artefacts.results.clear();
        artefacts.entriesSeen = 0;
        artefacts.walking.clear();
        ++artefacts.generation;
    };
    // The lambda is built before clear has run, so it takes the number that clear is about to set:
    // with generation at 4 now, clear makes it 5 and the progress reports carry 5.
    run.produce = [this, rootPath, since = ProjectActivity::windowStart(activeProjectDays()),
                   generation = artefacts.generation + 1](const Sink<ArtefactProject> &sink) {
        ArtefactScanner::Options options;
        options.activeSince = since;
        artefactScanner.scan(
            rootPath, options, sink, [this, generation](quint64 seen, const QString &folder) {
                // The queued call runs later in this object's thread, so the fields are written
                // there and not in the thread that walks the folders.
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, seen, folder] {
                        // A report can still be waiting in the queue when the scan has ended or a
                        // new one has begun, and it must not overwrite the newer state.
                        if (generation != artefacts.generation || artefacts.state != ScanState::scanning)
                            return;
                        artefacts.entriesSeen = seen;
                        artefacts.walking = folder;
                        notify();
                    },
                    Qt::QueuedConnection);
            });
    };
    run.take = [this](ArtefactProject &&project) { artefacts.items.push_back(std::move(project)); };
    run.finish = [this] { artefacts.walking.clear(); };
    run.rootError = &artefacts.rootError;
    run.root = rootPath;
    startRun(std::move(run));
}

void AppProvider::stopArtefactScan() {
    stopRun(artefactScanner, artefacts.state);
}

// Cleans one project off the calling thread. The done callback is also called when the project is
// already being cleaned, so a caller that waits for it, such as cleanArtefactProjects, is not left
// hanging.
void AppProvider::cleanArtefactProject(const ArtefactProject &project, std::function<void()> done) {
    const QString key = project.key();
    if (artefacts.cleaning.value(key)) {
        if (done)
            done();
        return;
    }
    // The flag is kept per key, so it blocks a second clean of the same project but not a clean of
    // another one.
    artefacts.cleaning[key] = true;
    notify();
    const quint64 generation = artefacts.generation;
    runBlocking([project] { return ArtefactScanner::clean(project); },
                [this, project, key, generation, done](const ArtefactCleanResult &result) {
                    // A scan that started meanwhile cleared the maps; its rows are not this clean's.
                    if (generation == artefacts.generation) {
                        artefacts.cleaning[key] = false;
                        // Only a clean without trouble marks the project as cleaned. After a
                        // partial one it can still be picked by artefactCleanAllProjects, as long
                        // as some size is left.
                        artefacts.cleaned[key] = result.ok();
                        QString text = QStringLiteral("Freed %1").arg(formatBytes(result.bytesRemoved));
                        if (!result.kept.isEmpty())
                            text += QStringLiteral("; %1 kept: tracked by git").arg(result.kept.size());
                        if (!result.failures.isEmpty())
                            text += u'\n' + fs::failureLines(result.failures, 3);
                        artefacts.messages[key] = text;
                        artefacts.results[key] = result;
                        for (ArtefactProject &item : artefacts.items)
                            if (item.key() == key)
                                item = afterClean(item, result);
                    }
                    // Shared by all the ways out below, including a failed record, so the next
                    // project in a batch starts whether or not the record could be written.
                    const auto finish = [this, done] {
                        notify();
                        if (done)
                            done();
                    };
                    // Both tests are needed: removed folders that held no bytes still count as a
                    // clean and are recorded. The record does not depend on generation, because
                    // the space was freed even if a newer scan has replaced the rows.
                    if (result.bytesRemoved <= 0 && result.removed.isEmpty()) {
                        finish();
                        return;
                    }
                    // One record per project, with what really went.
                    _recordClean(project.name, QStringLiteral("artefacts"), result.bytesRemoved, project.path)
                        .then(this, [finish](bool) { finish(); })
                        .onFailed(this, [finish] { finish(); });
                });
}

// Picks what a clean of everything would take: projects of the wanted kinds that have some size
// and are not yet cleaned. With skipActive, active ones are left out as well.
QList<ArtefactProject> AppProvider::artefactCleanAllProjects(bool skipActive,
                                                             const QStringList &kinds) const {
    QList<ArtefactProject> chosen;
    for (const ArtefactProject &p : artefacts.items) {
        if (!ofKinds(p, kinds) || p.sizeBytes() <= 0 || artefacts.cleaned.value(p.key()) ||
            (skipActive && p.active))
            continue;
        chosen << p;
    }
    return chosen;
}

// The active projects that the same filters would let through, as paths. Several items may share
// one path, which is listed once.
QStringList AppProvider::activeArtefactPaths(const QStringList &kinds) const {
    QStringList paths;
    for (const ArtefactProject &p : artefacts.items)
        if (ofKinds(p, kinds) && p.active && p.sizeBytes() > 0 && !artefacts.cleaned.value(p.key()) &&
            !paths.contains(p.path))
            paths << p.path;
    return paths;
}

// Runs the cleans as a chain in which each one's callback starts the next. A second call during a
// batch starts nothing and calls done at once.
void AppProvider::cleanArtefactProjects(const QList<ArtefactProject> &projects, std::function<void()> done) {
    if (artefacts.cleaningAll) {
        if (done)
            done();
        return;
    }
    artefacts.cleaningAll = true;
    // Held by shared pointer so that every copy of the step function works on the same list and
    // the same function.
    auto left = std::make_shared<QList<ArtefactProject>>(projects);
    auto next = std::make_shared<std::function<void()>>();
    // One after another: the folders of many projects usually share one disk.
    *next = [this, left, next, done] {
        if (left->isEmpty()) {
            // Locals stand in for the captures, which may not be read once the function has been
            // moved out of its box. The move also breaks the cycle of next holding a function that
            // holds next.
            AppProvider *hub = this;
            const std::function<void()> finished = done;
            // Taken out of its box, the function that holds itself lives until this call ends;
            // nothing it captured is used after this.
            const std::function<void()> self = std::move(*next);
            // Cleared before the callback, so that finished may start another batch.
            hub->artefacts.cleaningAll = false;
            hub->notify();
            if (finished)
                finished();
            return;
        }
        // A project that is already being cleaned calls back at once, and the chain goes on to the
        // next without waiting for it.
        const ArtefactProject project = left->takeFirst();
        cleanArtefactProject(project, [next] { (*next)(); });
    };
    (*next)();
}

// Sums the sizes of the listed projects. With excludeFlutter, a project whose path is also in
// projects is left out: of 300 MB and 200 MB, with the second one in both lists, 300 MB remain.
qint64 AppProvider::totalArtefactsReclaimable(bool excludeFlutter) const {
    qint64 total = 0;
    for (const ArtefactProject &p : artefacts.items) {
        if (excludeFlutter && std::any_of(projects.cbegin(), projects.cend(),
                                          [&p](const FlutterProject &f) { return f.path == p.path; }))
            continue;
        total += p.sizeBytes();
    }
    return total;
}

} // namespace quenra
