/*
 * Cleans one kind of thing per run: runClean picks the function by the first argument and gives it
 * a CleanSession holding the remaining ones. Each cleaner follows the same path: read options and
 * arguments, let the AppProvider hub scan, build a plan, have the session approve it, clean, then
 * report results against that plan. The hub works asynchronously and leaves its outcome in its own
 * members, so every start is followed by a wait before those members are read. Wrong arguments
 * throw CliError with status 2 before anything is cleaned. An item the hub has no outcome for is
 * mostly left out of the results, which is how an interrupted run shows what it never reached.
 */
#include "arg_parser.h"
#include "clean_session.h"

#include "artefacts/project_kind.h"
#include "fastscan/fast_scan_service.h"
#include "fs/format_bytes.h"
#include "fs/path_text.h"
#include "fs/protected_locations.h"
#include "fs/qt_path.h"
#include "laravel/laravel_clean_item.h"
#include "platform/environment.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace quenra::cli {

namespace {

// A fast-scan location's id: its name in lower case, every run of other characters a dash
// ("Gradle Caches" is gradle-caches).
int cleanFastScan(CleanSession &session) {
    // Known options are taken first, since whatever is left is refused by the next call; the
    // arguments are read after that.
    const bool safeOnly = session.takeFlag(QStringLiteral("--safe-only"));
    session.refuseUnknownOptions();
    const QStringList wanted = session.args();
    // With --safe-only and no names, every location found counts as named and the safety test
    // below does the choosing.
    if (wanted.isEmpty() && !safeOnly)
        throw CliError{2, QStringLiteral("clean fast-scan needs location ids or names, or --safe-only")};

    AppProvider &hub = session.hub();
    QList<FastScanItem> found;
    hub.fastScanService.fastScan(hub.db->getCommunityPaths(), [&found](FastScanItem item) {
        // The count is one ahead of the list because the item is added after the line is drawn;
        // its path has to be read before the move.
        progress(QStringLiteral("%1 found, %2").arg(found.size() + 1).arg(item.path));
        found.push_back(std::move(item));
        return true;
    });
    endProgress();

    // Ids and names belong to the catalogue: a shared or suggested location whose last folder
    // happens to read "npm-cache" is chosen only by its full path.
    const auto matches = [](const FastScanItem &item, const QString &word) {
        if (item.outside)
            return fs::isFullPath(word) && fs::ProtectedLocations::normalised(item.path)
                       .compare(fs::ProtectedLocations::normalised(word), fs::kPathCase) == 0;
        // The id is compared exactly and the name without regard to case: "gradle-caches" and
        // "gradle caches" both choose "Gradle Caches", while "Gradle-Caches" fits neither.
        return catalogueId(item.name) == word || item.name.compare(word, Qt::CaseInsensitive) == 0;
    };
    // A location asked for by name but not there at all is a typing error; one that is there
    // but empty just has nothing to clean.
    // One catalogue, built once: it is made anew on every call.
    const QList<CatalogueEntry> catalogue =
        FastScanService::getCommonPaths() + FastScanService::getMoreDeveloperCaches();
    // All words are checked before a plan exists, so one mistyped name stops the run with nothing
    // cleaned. The catalogue covers locations that are not on this machine; the found list adds
    // the outside ones, which match by path.
    for (const QString &word : wanted) {
        const bool known = std::any_of(catalogue.cbegin(), catalogue.cend(),
                                       [&](const CatalogueEntry &e) {
                                           return catalogueId(e.name) == word ||
                                                  e.name.compare(word, Qt::CaseInsensitive) == 0;
                                       }) ||
                           std::any_of(found.cbegin(), found.cend(),
                                       [&](const FastScanItem &item) { return matches(item, word); });
        if (!known)
            throw CliError{2, QStringLiteral("unknown fast-scan location: %1").arg(word)};
    }
    QList<PlannedClean> plan;
    for (FastScanItem &item : found) {
        const bool named =
            wanted.isEmpty() ||
            std::any_of(wanted.cbegin(), wanted.cend(), [&](const QString &w) { return matches(item, w); });
        // A location must pass all three tests. One that is named but not rated safe drops out
        // silently under --safe-only, and an empty one never reaches the plan.
        item.isSelected = named && (!safeOnly || item.safety == u"safe") && item.sizeBytes > 0;
        if (item.isSelected)
            plan.push_back({item.name, item.path, item.sizeBytes});
    }
    // The reduced plan replaces the first one, so that approval, cleaning and report all work from
    // the same rows.
    plan = eachFolderOnce(plan);
    if (!session.approve(plan))
        return session.report(plan, {});

    // One at a time, so that an interrupt stops between two of them.
    for (FastScanItem &item : found)
        item.isSelected = false;
    // The hub cleans whatever is selected in its own list, so the list goes in with every
    // selection cleared and the loop below switches on one row at a time.
    hub.fastScanItems = found;
    for (const PlannedClean &planned : std::as_const(plan)) {
        if (session.interrupted())
            break;
        // Path and name are both compared, because two entries may share one of them. Assigning
        // the result to every item also clears the row chosen in the previous round.
        for (FastScanItem &item : hub.fastScanItems)
            item.isSelected = item.path == planned.path && item.name == planned.name;
        hub.cleanSelectedFastScan();
        // The next round changes the selection, so the running clean has to be over first.
        session.waitUntil([&hub] { return !hub.fastScanCleaning(); }, planned.name);
    }
    QList<CleanResult> results;
    for (const PlannedClean &planned : plan) {
        for (const FastScanItem &item : std::as_const(hub.fastScanItems)) {
            if (item.path != planned.path || item.name != planned.name)
                continue;
            if (!item.isCleaned.has_value() && item.cleanFailure.isEmpty())
                break; // never started: interrupted before it
            // The hub's own failure text comes first; the general wording is only for an item that
            // was tried, gave no reason and still does not count as cleaned.
            QString error = item.cleanFailure;
            if (error.isEmpty() && !item.cleaned())
                error = QStringLiteral("not cleaned");
            results.push_back({item.name, item.path, item.freedBytes, error});
            // The first match settles it, which gives at most one result for each planned row.
            break;
        }
    }
    return session.report(plan, results);
}

// Cleans the system targets named by id. A target answers to its internal id and to the form
// systemTargetId() makes of it; error texts and suggestions use the second form. Measuring comes
// between checking the ids and planning, because the plan needs sizes.
int cleanSystem(CleanSession &session) {
    session.refuseUnknownOptions();
    const QStringList ids = session.args();
    if (ids.isEmpty())
        throw CliError{2, QStringLiteral("clean system needs one or more target ids")};
    AppProvider &hub = session.hub();
    const QList<CleanTarget> all = SystemCleanerService::buildTargets();
    const auto named = [&ids](const CleanTarget &t) {
        return ids.contains(t.id) || ids.contains(systemTargetId(t.id));
    };
    for (const QString &id : ids) {
        // Checked against the built target list before the measuring starts, so a typing error is
        // answered at once.
        if (std::none_of(all.cbegin(), all.cend(),
                         [&id](const CleanTarget &t) { return t.id == id || systemTargetId(t.id) == id; })) {
            QStringList known;
            for (const CleanTarget &t : all)
                known << systemTargetId(t.id);
            // An empty answer means there is no near name, and the question is then left off the
            // message.
            const QString near = nearestName(id, known);
            throw CliError{2, QStringLiteral("unknown system target: %1").arg(id) +
                                  (near.isEmpty() ? QString() : QStringLiteral("; did you mean %1?").arg(near))};
        }
    }
    progress(QStringLiteral("Measuring the system targets"));
    session.wait(hub.initSystemTargets());
    endProgress();

    QList<PlannedClean> plan;
    QStringList chosen;
    for (const CleanTarget &target : std::as_const(hub.systemTargets)) {
        // A target that was named but measured as empty is passed over without an error.
        if (!named(target) || target.sizeBytes <= 0)
            continue;
        // A target can cover several folders; they share one row and one size, with the paths
        // joined by "; ".
        plan.push_back({target.name, target.paths.join(QStringLiteral("; ")), target.sizeBytes});
        // Ids are kept beside the plan because the hub cleans by id, while a plan row holds only
        // name, paths and size.
        chosen << target.id;
    }
    if (!session.approve(plan))
        return session.report(plan, {});
    for (const QString &id : std::as_const(chosen)) {
        if (session.interrupted())
            break;
        const QFuture<void> cleaning = hub.cleanSystemTarget(id);
        // Looked up only for the name to show while waiting; if the hub has no such target, the id
        // is shown instead.
        const CleanTarget *target = hub.systemTarget(id);
        session.waitUntil([&cleaning] { return cleaning.isFinished(); }, target ? target->name : id);
    }

    QList<CleanResult> results;
    for (const PlannedClean &planned : plan) {
        // The target is read again from the hub, since the cleaning changed it after the plan was
        // made.
        const CleanTarget *target = nullptr;
        for (const CleanTarget &t : std::as_const(hub.systemTargets))
            if (t.name == planned.name)
                target = &t;
        // Neither an outcome nor a message means the target was never started, so it gets no
        // result.
        if (!target || (!target->isCleaned.has_value() && !target->resultMessage.has_value()))
            continue;
        // Comparing the optional with true fails for an unset value as well: a target with a
        // message but no outcome is reported as an error.
        QString error = target->isCleaned == true
                            ? QString()
                            : target->resultMessage.value_or(QStringLiteral("not cleaned"));
        // Partly cleaned is not cleaned: what stayed is said, as for the other cleans.
        if (error.isEmpty() && target->partlyCleaned())
            error = QStringLiteral("%1 left: %2")
                        .arg(formatBytes(target->sizeBytes), target->resultMessage.value_or(QString()));
        // The path comes from the plan row, so that plan and result show the same text.
        results.push_back({target->name, planned.path, target->freedBytes, error});
    }
    return session.report(plan, results);
}

// Cleans the build output of the projects found under a root. The hub chooses them in one call,
// and each is then cleaned on its own, so that an interrupt takes effect between two projects.
// Outcomes are looked up by project path.
int cleanProjects(CleanSession &session) {
    session.refuseUnknownOptions();
    const QString root = requireRoot(session.args());
    AppProvider &hub = session.hub();
    hub.startProjectScan(root);
    session.waitUntil([&hub] { return hub.projectScanState == ScanState::done; });

    int skipped = 0;
    // The returned list is what the plan shows; the projects in it are cleaned one by one further
    // down, after approval.
    const QList<FlutterProject> chosen = hub.cleanAllProjects(session.skipActive(), &skipped);
    QList<PlannedClean> plan;
    for (const FlutterProject &p : chosen)
        plan.push_back({p.name, p.path, p.buildSize});
    // Set before approve(), because both ways out from here end in a report.
    session.setSkippedActive(session.skipActive() ? hub.activeProjectPaths() : QStringList());
    if (!session.approve(plan))
        return session.report(plan, {});
    for (const FlutterProject &p : chosen) {
        if (session.interrupted())
            break;
        // The future stays in this scope until the wait is over, as the condition holds it by
        // reference.
        const QFuture<void> cleaning = hub.cleanProject(p);
        session.waitUntil([&cleaning] { return cleaning.isFinished(); }, p.name);
    }

    QList<CleanResult> results;
    for (const PlannedClean &planned : plan) {
        // A missing key and a stored false mean different things: not started, and started but
        // failed. So contains() is asked before value().
        if (!hub.cleanedProjects.contains(planned.path))
            continue; // never started: interrupted before it
        const bool ok = hub.cleanedProjects.value(planned.path);
        QString error;
        if (!ok) {
            // The command's output serves as the reason; output that is blank after trimming gives
            // way to the general text.
            error = hub.projectCleanOutput.value(planned.path).trimmed();
            if (error.isEmpty())
                error = QStringLiteral("not cleaned");
        }
        // A failed project is reported with 0 bytes freed, whatever the hub has noted for it.
        results.push_back({planned.name, planned.path, ok ? hub.projectFreed.value(planned.path) : 0, error});
    }
    return session.report(plan, results);
}

// Cleans Laravel projects under a root. The plan has one row for each folder with something in it,
// but the cleaning and the results go by project: a project with two filled folders gives two
// planned rows and one result.
int cleanLaravel(CleanSession &session) {
    session.refuseUnknownOptions();
    const QString root = requireRoot(session.args());
    AppProvider &hub = session.hub();
    hub.startLaravelScan(root);
    session.waitUntil([&hub] { return hub.laravelScanState == ScanState::done; });

    // The plan names the folders that go, each with its size; a project is cleaned whole.
    QList<PlannedClean> plan;
    QList<LaravelProject> chosen;
    for (const LaravelProject &p : std::as_const(hub.laravelProjects)) {
        // Left out are projects with nothing to reclaim and, when active ones are to be skipped,
        // the active ones.
        if (p.totalReclaimable() <= 0 || (session.skipActive() && p.active))
            continue;
        chosen << p;
        // Sizes are looked up by relative path, and a folder of size 0 gets no row.
        for (const LaravelCleanItem &folder : LaravelCleanItem::all()) {
            const qint64 size = p.sizeFor(folder.relativePath);
            if (size > 0)
                plan.push_back({p.name + u'/' + folder.relativePath,
                                QDir::toNativeSeparators(platform::joinPath(p.path, folder.relativePath)), size});
        }
    }
    session.setSkippedActive(session.skipActive() ? hub.activeLaravelPaths() : QStringList());
    if (!session.approve(plan))
        return session.report(plan, {});
    for (const LaravelProject &p : std::as_const(chosen)) {
        if (session.interrupted())
            break;
        // The callback writes to this local by reference, so the wait below must last until it has
        // been called.
        bool finished = false;
        hub.cleanAllLaravel(p, [&finished] { finished = true; });
        session.waitUntil([&finished] { return finished; }, p.name);
    }

    // One result per project, as History records it.
    QList<CleanResult> results;
    for (const LaravelProject &p : std::as_const(chosen)) {
        if (!hub.laravelCleaned.contains(p.path))
            continue; // never started: interrupted before it
        // Whole means that the hub recorded success and also listed no failures; a success with
        // failures beside it is reported as an error.
        const bool whole = hub.laravelCleaned.value(p.path) && hub.laravelFailures.value(p.path).isEmpty();
        QString error;
        if (!whole) {
            error = hub.laravelMessages.value(p.path).trimmed();
            if (error.isEmpty())
                error = QStringLiteral("not cleaned");
        }
        // Freed bytes are given even when the project was not cleaned whole, unlike in
        // cleanProjects.
        results.push_back({p.name, QDir::toNativeSeparators(p.path), hub.laravelFreed.value(p.path), error});
    }
    return session.report(plan, results);
}

// Cleans build output of projects of every kind, or of the kinds given with --kind. Folders
// tracked by git appear neither in the plan nor in the results. All chosen projects go to the hub
// in a single call, and the outcome is then taken apart folder by folder.
int cleanArtefacts(CleanSession &session) {
    const QString kindOption = session.takeValue(QStringLiteral("--kind")).value_or(QString());
    session.refuseUnknownOptions();
    const QString root = requireRoot(session.args());
    QStringList kinds;
    // Empty parts are dropped and blanks trimmed, so "a, ,b" is refused for its blank middle part
    // while "a,,b" gives two kinds. Without the option the list stays empty.
    for (const QString &id : kindOption.split(u',', Qt::SkipEmptyParts)) {
        if (!ProjectKind::byId(id.trimmed()))
            throw CliError{2, QStringLiteral("unknown project kind: %1").arg(id)};
        kinds << id.trimmed();
    }
    AppProvider &hub = session.hub();
    hub.startArtefactScan(root);
    session.waitUntil([&hub] { return hub.artefacts.state == ScanState::done; });

    // The same kinds are passed again for the skipped active projects below, so that both lists
    // cover the same selection.
    const QList<ArtefactProject> chosen = hub.artefactCleanAllProjects(session.skipActive(), kinds);
    // Every folder that goes is listed once, with its size; the record is one per project.
    QList<PlannedClean> plan;
    // A project may contribute several rows, each named by the project and the folder's relative
    // path; the results below build their names the same way.
    for (const ArtefactProject &p : chosen)
        for (const ArtefactFolder &f : p.artefacts)
            if (!f.tracked)
                plan.push_back({p.name + u'/' + f.relativePath, f.path, f.sizeBytes});
    session.setSkippedActive(session.skipActive() ? hub.activeArtefactPaths(kinds) : QStringList());
    if (!session.approve(plan))
        return session.report(plan, {});
    bool finished = false;
    // There is no loop here that could stop between projects: from this call on, the hub and the
    // session's wait have the run in hand.
    hub.cleanArtefactProjects(chosen, [&finished] { finished = true; });
    session.waitUntil([&finished] { return finished; });

    QList<CleanResult> results;
    for (const ArtefactProject &p : chosen) {
        // A project without an entry yields an empty result, and its folders then all read "not
        // deleted".
        const ArtefactCleanResult done = hub.artefacts.results.value(p.key());
        for (const ArtefactFolder &f : p.artefacts) {
            if (f.tracked)
                continue;
            QString error;
            // Three cases: kept, removed (the error stays empty), and neither, where the reason is
            // searched for. A folder can turn out kept although it was untracked when planned.
            if (done.kept.contains(f.path))
                error = QStringLiteral("tracked by git \u2014 kept");
            else if (!done.removed.contains(f.path)) {
                const QString prefix = f.path + QStringLiteral(": ");
                // Failures are plain texts that begin with a path, so they are tied to the folder
                // by their start, as in "/src/app/build: busy". With several matches the last one
                // is shown.
                for (const QString &failure : done.failures)
                    if (failure.startsWith(prefix) || failure.startsWith(f.path))
                        error = failure;
                // Without a text, the freed bytes tell the two cases apart: an entry means that
                // part of the folder went, none that it was not touched.
                if (error.isEmpty())
                    error = done.freed.contains(f.path) ? QStringLiteral("not deleted whole")
                                                        : QStringLiteral("not deleted");
            }
            // What is printed as freed is what the record holds: the bytes that really went.
            results.push_back({p.name + u'/' + f.relativePath, f.path, done.freed.value(f.path), error});
        }
    }
    return session.report(plan, results);
}

// Deletes the named emulators, or every one with --all. Names are checked only after the scan,
// since the error text lists what was found. A name shared by several items chooses all of them.
int cleanEmulators(CleanSession &session) {
    const bool all = session.takeFlag(QStringLiteral("--all"));
    session.refuseUnknownOptions();
    const QStringList names = session.args();
    if (all && !names.isEmpty())
        throw CliError{2, QStringLiteral("clean emulators takes names or --all, not both")};
    AppProvider &hub = session.hub();
    hub.scanEmulators();
    session.waitUntil([&hub] { return !hub.emulatorScanning; });
    // A failed scan ends the run with status 1: with an incomplete list, a correct name could look
    // unknown.
    if (!hub.emulatorScanError.isEmpty())
        throw CliError{1, hub.emulatorScanError};

    // Each name is kept once, for the check and for the message that lists them.
    QStringList known;
    for (const EmulatorItem &item : std::as_const(hub.emulatorItems))
        if (!known.contains(item.name))
            known << item.name;
    const QString listed = known.isEmpty() ? QStringLiteral("none found") : known.join(QStringLiteral(", "));
    // Deleting every emulator is never what an empty command line means.
    if (!all && names.isEmpty())
        throw CliError{2, QStringLiteral("clean emulators needs the names to clean, or --all (found: %1)").arg(listed)};
    // Names must match exactly, including case.
    for (const QString &name : names)
        if (!known.contains(name))
            throw CliError{2, QStringLiteral("unknown emulator: %1 (found: %2)").arg(name, listed)};

    // The two lists grow together, so that plan[i] describes items[i]; the results rely on that
    // and go by index.
    QList<PlannedClean> plan;
    QList<EmulatorItem> items;
    for (const EmulatorItem &item : std::as_const(hub.emulatorItems)) {
        if (!all && !names.contains(item.name))
            continue;
        items.push_back(item);
        plan.push_back({item.name + QStringLiteral(" (") + item.type + u')', item.path, item.sizeBytes});
    }
    if (!session.approve(plan))
        return session.report(plan, {});

    for (const EmulatorItem &item : items) {
        if (session.interrupted())
            break;
        // One deletion at a time: the wait ends when no item in the hub's list is being deleted or
        // still stands there as deleted.
        hub.deleteEmulatorItem(item);
        // A deleted item leaves the list once its record is stored.
        session.waitUntil(
            [&hub] {
                return std::none_of(hub.emulatorItems.cbegin(), hub.emulatorItems.cend(),
                                    [](const EmulatorItem &i) { return i.isDeleting || i.deleted(); });
            },
            item.name);
    }

    QList<CleanResult> results;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Both maps go by path. An item in neither of them was not started.
        if (!hub.emulatorDeleteErrors.contains(items[i].path) && !hub.emulatorFreed.contains(items[i].path))
            continue; // never started: interrupted before it
        // An error outweighs freed bytes: an item found in both maps is reported as failed, with
        // the bytes that did go.
        const bool ok = !hub.emulatorDeleteErrors.contains(items[i].path) &&
                        hub.emulatorFreed.contains(items[i].path);
        QString error;
        if (!ok)
            error = hub.emulatorDeleteErrors.value(items[i].path, QStringLiteral("not deleted"));
        results.push_back({plan[i].name, plan[i].path, hub.emulatorFreed.value(items[i].path, 0), error});
    }
    return session.report(plan, results);
}

// Compacts virtual disks and, with --prune, runs Docker prune steps for the given categories.
// Unlike the other cleaners it plans steps instead of folders, and the planner may refuse a disk,
// which is reported with its reason.
int cleanVDisks(CleanSession &session) {
    const std::optional<QString> pruneOption = session.takeValue(QStringLiteral("--prune"));
    session.refuseUnknownOptions();
    QStringList prune = pruneOption ? pruneOption->split(u',', Qt::SkipEmptyParts) : QStringList();
    QStringList knownCategories;
    // Parsing an empty text is used here just to learn the category ids, so that --prune can be
    // checked before the scan.
    for (const DockerCategory &c : VDiskService::parseDockerDf({}))
        knownCategories << c.id;
    for (const QString &id : std::as_const(prune)) {
        if (!knownCategories.contains(id))
            throw CliError{2, QStringLiteral("unknown --prune category: %1 (one of %2)")
                                  .arg(id, knownCategories.join(QStringLiteral(", ")))};
    }
    AppProvider &hub = session.hub();
    hub.scanVDisks();
    session.waitUntil([&hub] { return hub.vdisks.state == ScanState::done; });
    // A scan error is only noted; the run goes on with the disks that were found.
    if (!hub.vdisks.error.isEmpty())
        printNote(hub.vdisks.error);
    if (!prune.isEmpty() && !hub.vdisks.dockerRunning)
        printNote(QStringLiteral("Docker is not running: nothing is pruned"));

    QList<VirtualDisk> chosen;
    for (const QString &name : session.args()) {
        // The first disk that fits by name or by path is taken. The test for an empty path keeps
        // an empty argument from matching a disk that has none.
        const auto match =
            std::find_if(hub.vdisks.items.cbegin(), hub.vdisks.items.cend(), [&](const VirtualDisk &d) {
                return d.name.compare(name, Qt::CaseInsensitive) == 0 ||
                       (!d.path.isEmpty() && d.path.compare(name, fs::kPathCase) == 0);
            });
        if (match == hub.vdisks.items.cend())
            throw CliError{2, QStringLiteral("no virtual disk named %1").arg(name)};
        chosen << *match;
    }
    // This also holds when only --prune is given: pruning alone still takes in every disk that has
    // a path.
    if (session.args().isEmpty()) {
        // All of them: a WSL 1 distribution has no disk to compact.
        for (const VirtualDisk &d : std::as_const(hub.vdisks.items))
            if (!d.path.isEmpty())
                chosen << d;
    }
    // One request serves both the plan shown and the run below, so what is approved is what is
    // asked for.
    CompactionRequest request{chosen, prune, hub.vdisks.dockerCategories, false};
    QList<std::pair<QString, QString>> refused;
    const QList<CompactionStep> steps = VDiskCompactor::plan(request, &refused);
    QList<PlannedClean> plan;
    // A compact step shows the disk it works on, any other step the command it runs.
    for (const CompactionStep &step : steps)
        plan.push_back({step.title, step.kind == CompactionStep::Kind::compact ? step.diskPath : step.command,
                        step.sizeBytes});
    QList<CleanResult> refusals;
    // The planner gives back only a name and a reason; the path is looked up among the chosen
    // disks. A refused disk has 0 bytes freed.
    for (const auto &[name, why] : refused) {
        for (const VirtualDisk &d : std::as_const(chosen))
            if (d.name == name)
                refusals.push_back({name, d.path, 0, why});
    }
    // Changes the wording from cleaning folders to running steps; it has to be set before
    // approve() asks.
    session.setPlanWords(QStringLiteral("would run"), QStringLiteral("to run"), QStringLiteral("Run these %1?"),
                         "step");
    if (!steps.isEmpty())
        printNote(QStringLiteral(
            "WSL will be shut down: every distribution and Docker Desktop's engine stop, and open "
            "Linux shells close. Nothing inside the disks is deleted. diskpart asks for "
            "administrator rights and can take long."));
    // With no steps there is nothing to ask, and the test stops before approve(); the refusals are
    // still reported.
    if (steps.isEmpty() || !session.approve(plan))
        return session.report(plan, refusals);

    bool finished = false;
    hub.compactVDisks(request, [&finished] { finished = true; });
    session.waitUntil([&finished] { return finished; });
    // Dereferenced without a test: the hub must have stored the report by the time it calls the
    // callback.
    const CompactionReport &report = *hub.vdisks.lastReport;
    for (const QString &note : report.notes)
        printNote(note);
    if (report.declined)
        session.setDeclined();
    // Results count disks and the plan counts steps, so the two lists can differ in length.
    QList<CleanResult> results;
    for (const DiskCompaction &o : report.disks)
        results.push_back({o.name, o.path, o.shrankBytes(), o.compacted ? QString() : o.error});
    return session.report(plan, results);
}

// Chooses the cleaner by name. Every one takes the session and returns the exit status, so a new
// kind needs just a function of that form and a row in the table.
int runClean(const Invocation &inv) {
    QStringList args = inv.args;
    if (args.isEmpty())
        throw CliError{2, QStringLiteral("clean needs what to clean: fast-scan, system, projects, laravel, "
                                         "artefacts, emulators or vdisks")};
    // Taken off the list, so that the session sees only what follows the kind.
    const QString what = args.takeFirst();
    using Cleaner = int (*)(CleanSession &);
    const QList<std::pair<QString, Cleaner>> cleaners = {
        {QStringLiteral("fast-scan"), cleanFastScan},  {QStringLiteral("system"), cleanSystem},
        {QStringLiteral("projects"), cleanProjects},   {QStringLiteral("laravel"), cleanLaravel},
        {QStringLiteral("emulators"), cleanEmulators}, {QStringLiteral("artefacts"), cleanArtefacts},
        {QStringLiteral("vdisks"), cleanVDisks},
    };
    for (const auto &[name, clean] : cleaners) {
        if (name != what)
            continue;
        // Built only once the kind is known, and living until the cleaner has returned its status.
        CleanSession session(args, inv.json);
        return clean(session);
    }
    throw CliError{2, QStringLiteral("unknown clean: %1").arg(what)};
}

// The program that quenra-cli clean starts; it knows only this verb.
const VerbRegistration reg(cleanSpec(), runClean);

} // namespace
} // namespace quenra::cli
