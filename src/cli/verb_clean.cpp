#include "clean_session.h"

#include "fastscan/fast_scan_service.h"
#include "fs/format_bytes.h"
#include "fs/path_text.h"
#include "fs/qt_path.h"
#include "fs/protected_locations.h"

#include <QRegularExpression>

#include <algorithm>

namespace quenra::cli {

namespace {

// A fast-scan location's id: its name in lower case, every run of other characters a dash
// ("Gradle Caches" is gradle-caches).
QString catalogueId(const QString &name) {
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString id = name.toLower();
    id.replace(others, QStringLiteral("-"));
    while (id.startsWith(u'-'))
        id.remove(0, 1);
    while (id.endsWith(u'-'))
        id.chop(1);
    return id;
}

int cleanFastScan(CleanSession &session) {
    const bool safeOnly = session.takeFlag(QStringLiteral("--safe-only"));
    session.refuseUnknownOptions();
    const QStringList wanted = session.args();
    if (wanted.isEmpty() && !safeOnly)
        throw CliError{2, QStringLiteral("clean fast-scan needs location ids or names, or --safe-only")};

    AppProvider &hub = session.hub();
    QList<FastScanItem> found;
    hub.fastScanService.fastScan(hub.db->getCommunityPaths(), [&found](FastScanItem item) {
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
        return catalogueId(item.name) == word || item.name.compare(word, Qt::CaseInsensitive) == 0;
    };
    // A location asked for by name but not there at all is a typing error; one that is there
    // but empty just has nothing to clean.
    // One catalogue, built once: it is made anew on every call.
    const QList<CatalogueEntry> catalogue = FastScanService::getCommonPaths();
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
        item.isSelected = named && (!safeOnly || item.safety == u"safe") && item.sizeBytes > 0;
        if (item.isSelected)
            plan.push_back({item.name, item.path, item.sizeBytes});
    }
    if (!session.approve(plan))
        return session.report(plan, {});

    hub.fastScanItems = found;
    hub.cleanSelectedFastScan();
    session.waitUntil([&hub] {
        return std::none_of(hub.fastScanItems.cbegin(), hub.fastScanItems.cend(),
                            [](const FastScanItem &i) { return i.isCleaning; });
    });
    QList<CleanResult> results;
    for (const PlannedClean &planned : plan) {
        for (const FastScanItem &item : std::as_const(hub.fastScanItems)) {
            if (item.path != planned.path || item.name != planned.name)
                continue;
            QString error = item.cleanFailure;
            if (error.isEmpty() && !item.cleaned())
                error = QStringLiteral("not cleaned");
            results.push_back(
                {item.name, item.path, std::max<qint64>(0, planned.sizeBytes - item.sizeBytes), error});
            break;
        }
    }
    return session.report(plan, results);
}

int cleanSystem(CleanSession &session) {
    session.refuseUnknownOptions();
    const QStringList ids = session.args();
    if (ids.isEmpty())
        throw CliError{2, QStringLiteral("clean system needs one or more target ids")};
    AppProvider &hub = session.hub();
    const QList<CleanTarget> all = SystemCleanerService::buildTargets();
    for (const QString &id : ids) {
        if (std::none_of(all.cbegin(), all.cend(), [&id](const CleanTarget &t) { return t.id == id; }))
            throw CliError{2, QStringLiteral("unknown system target: %1").arg(id)};
    }
    progress(QStringLiteral("Measuring the system targets"));
    session.wait(hub.initSystemTargets());
    endProgress();

    QList<PlannedClean> plan;
    QStringList chosen;
    for (const CleanTarget &target : std::as_const(hub.systemTargets)) {
        if (!ids.contains(target.id) || target.sizeBytes <= 0)
            continue;
        plan.push_back({target.name, target.paths.join(QStringLiteral("; ")), target.sizeBytes});
        chosen << target.id;
    }
    if (!session.approve(plan))
        return session.report(plan, {});
    session.wait(hub.cleanSystemTargets(chosen));

    QList<CleanResult> results;
    for (const PlannedClean &planned : plan) {
        const CleanTarget *target = nullptr;
        for (const CleanTarget &t : std::as_const(hub.systemTargets))
            if (t.name == planned.name)
                target = &t;
        if (!target)
            continue;
        QString error = target->isCleaned == true
                            ? QString()
                            : target->resultMessage.value_or(QStringLiteral("not cleaned"));
        // Partly cleaned is not cleaned: what stayed is said, as for the other cleans.
        if (error.isEmpty() && target->partlyCleaned())
            error = QStringLiteral("%1 left: %2")
                        .arg(formatBytes(target->sizeBytes), target->resultMessage.value_or(QString()));
        results.push_back(
            {target->name, planned.path, std::max<qint64>(0, planned.sizeBytes - target->sizeBytes), error});
    }
    return session.report(plan, results);
}

int cleanProjects(CleanSession &session) {
    session.refuseUnknownOptions();
    const QString root = requireRoot(session.args());
    AppProvider &hub = session.hub();
    hub.startProjectScan(root);
    session.waitUntil([&hub] { return hub.projectScanState == ScanState::done; });

    int skipped = 0;
    const QList<FlutterProject> chosen = hub.cleanAllProjects(session.skipActive(), &skipped);
    QList<PlannedClean> plan;
    for (const FlutterProject &p : chosen)
        plan.push_back({p.name, p.path, p.buildSize});
    session.setSkippedActive(session.skipActive() ? hub.activeProjectPaths() : QStringList());
    if (!session.approve(plan))
        return session.report(plan, {});
    session.wait(hub.cleanAll(session.skipActive()));

    QList<CleanResult> results;
    for (const PlannedClean &planned : plan) {
        const bool ok = hub.cleanedProjects.value(planned.path);
        QString error;
        if (!ok) {
            error = hub.projectCleanOutput.value(planned.path).trimmed();
            if (error.isEmpty())
                error = QStringLiteral("not cleaned");
        }
        results.push_back({planned.name, planned.path, ok ? planned.sizeBytes : 0, error});
    }
    return session.report(plan, results);
}

int cleanLaravel(CleanSession &session) {
    session.refuseUnknownOptions();
    const QString root = requireRoot(session.args());
    AppProvider &hub = session.hub();
    hub.startLaravelScan(root);
    session.waitUntil([&hub] { return hub.laravelScanState == ScanState::done; });

    QList<PlannedClean> plan;
    QList<LaravelProject> chosen;
    for (const LaravelProject &p : std::as_const(hub.laravelProjects)) {
        if (p.totalReclaimable() <= 0 || (session.skipActive() && p.active))
            continue;
        chosen << p;
        plan.push_back({p.name, p.path, p.totalReclaimable()});
    }
    session.setSkippedActive(session.skipActive() ? hub.activeLaravelPaths() : QStringList());
    if (!session.approve(plan))
        return session.report(plan, {});
    int left = int(chosen.size());
    for (const LaravelProject &p : std::as_const(chosen))
        hub.cleanAllLaravel(p, [&left] { --left; });
    session.waitUntil([&left] { return left == 0; });

    QList<CleanResult> results;
    for (const PlannedClean &planned : plan) {
        qint64 after = 0;
        for (const LaravelProject &p : std::as_const(hub.laravelProjects))
            if (p.path == planned.path)
                after = p.totalReclaimable();
        const bool whole =
            hub.laravelCleaned.value(planned.path) && hub.laravelFailures.value(planned.path).isEmpty();
        QString error;
        if (!whole) {
            error = hub.laravelMessages.value(planned.path).trimmed();
            if (error.isEmpty())
                error = QStringLiteral("not cleaned");
        }
        results.push_back(
            {planned.name, planned.path, std::max<qint64>(0, planned.sizeBytes - after), error});
    }
    return session.report(plan, results);
}

int cleanEmulators(CleanSession &session) {
    session.refuseUnknownOptions();
    if (!session.args().isEmpty())
        throw CliError{2, QStringLiteral("clean emulators takes no arguments")};
    AppProvider &hub = session.hub();
    hub.scanEmulators();
    session.waitUntil([&hub] { return !hub.emulatorScanning; });
    if (!hub.emulatorScanError.isEmpty())
        throw CliError{1, hub.emulatorScanError};

    QList<PlannedClean> plan;
    const QList<EmulatorItem> items = hub.emulatorItems;
    for (const EmulatorItem &item : items)
        plan.push_back({item.name + QStringLiteral(" (") + item.type + u')', item.path, item.sizeBytes});
    if (!session.approve(plan))
        return session.report(plan, {});
    for (const EmulatorItem &item : items)
        hub.deleteEmulatorItem(item);
    session.waitUntil([&hub] {
        return std::none_of(hub.emulatorItems.cbegin(), hub.emulatorItems.cend(),
                            [](const EmulatorItem &i) { return i.isDeleting; });
    });

    QList<CleanResult> results;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // A deleted item leaves the list once its record is stored.
        const auto still = std::find_if(hub.emulatorItems.cbegin(), hub.emulatorItems.cend(),
                                        [&](const EmulatorItem &e) { return e.path == items[i].path; });
        const bool ok = still == hub.emulatorItems.cend() || still->deleted();
        QString error;
        if (!ok)
            error = hub.emulatorDeleteErrors.value(items[i].path, QStringLiteral("not deleted"));
        results.push_back({plan[i].name, plan[i].path, ok ? items[i].sizeBytes : 0, error});
    }
    return session.report(plan, results);
}

int runClean(const Invocation &inv) {
    QStringList args = inv.args;
    if (args.isEmpty())
        throw CliError{2, QStringLiteral("clean needs what to clean: fast-scan, system, projects, laravel or "
                                         "emulators")};
    const QString what = args.takeFirst();
    using Cleaner = int (*)(CleanSession &);
    const QList<std::pair<QString, Cleaner>> cleaners = {
        {QStringLiteral("fast-scan"), cleanFastScan},  {QStringLiteral("system"), cleanSystem},
        {QStringLiteral("projects"), cleanProjects},   {QStringLiteral("laravel"), cleanLaravel},
        {QStringLiteral("emulators"), cleanEmulators},
    };
    for (const auto &[name, clean] : cleaners) {
        if (name != what)
            continue;
        CleanSession session(args, inv.json);
        return clean(session);
    }
    throw CliError{2, QStringLiteral("unknown clean: %1").arg(what)};
}

// The program that quenra-cli clean starts; it knows only this verb.
const VerbRegistration reg(QStringLiteral("clean"), QStringLiteral("what quenra-cli clean runs"), runClean);

} // namespace
} // namespace quenra::cli
