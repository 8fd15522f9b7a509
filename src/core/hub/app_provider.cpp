#include "hub/app_provider.h"

#include "fs/nesting.h"
#include "fs/qt_path.h"
#include "fs/walker.h"
#include "laravel/laravel_clean_item.h"
#include "platform/environment.h"

#include "fs/recycle_bin.h"
#include "projects/project_activity.h"
#include "settings/setting_keys.h"

#include <QDir>

namespace quenra {

AppProvider::AppProvider(DatabaseService *database, QObject *parent)
    : QObject(parent), db(database) {
    m_pool.setMaxThreadCount(32);
    addStoppable(&scanner);
    addStoppable(&cleaner);
    addStoppable(&fastScanService);
    // ---- Git repositories ----
    addStoppable(&gitService);
    addStoppable(&gitGcStop);
    // ---- Laravel ----
    addStoppable(&laravelService);
    // ---- Dev projects ----
    addStoppable(&artefactScanner);
    // ---- Large files and duplicates ----
    addStoppable(&largeFileService);
    addStoppable(&duplicateFinder);
    // ---- WSL and Docker disks ----
    addStoppable(&vdiskService);
    addStoppable(&vdiskCompactor);
}

AppProvider::~AppProvider() {
    // Workers post back to this object; none may outlive it.
    for (Cancellable *service : m_stoppable)
        service->cancel();
    m_pool.waitForDone();
}

int AppProvider::activeProjectDays() const {
    bool ok = false;
    const int days = db->getSetting(SettingKeys::activeProjectDays).value_or(QString()).toInt(&ok);
    return ok && days >= 0 ? days : ProjectActivity::kDefaultDays;
}

bool AppProvider::movesToRecycleBin() const {
    return db->getSetting(SettingKeys::moveToRecycleBin).value_or(QString()) != u"false";
}

QString AppProvider::defaultScanPath() {
    const QString profile = qEnvironmentVariable("USERPROFILE");
    if (!profile.isEmpty())
        return profile;
#ifdef _WIN32
    return QStringLiteral("C:\\Users");
#else
    return QDir::homePath();
#endif
}

QFuture<bool> AppProvider::_recordClean(const QString &itemName, const QString &type,
                                        qint64 spaceFreed, const QString &path) {
    return _recordClean(itemName, type, spaceFreed, path, {}, 0);
}

QFuture<bool> AppProvider::_recordClean(const QString &itemName, const QString &type, qint64 spaceFreed,
                                        const QString &path, const QList<QPair<QString, QString>> &inBin,
                                        qint64 bytesInBin) {
    CleanRecord record;
    record.inBin = inBin;
    record.bytesInBin = bytesInBin;
    record.id = makeRecordId(itemName);
    record.date = QDateTime::currentDateTime();
    record.itemName = itemName;
    record.type = type;
    record.spaceFreed = spaceFreed;
    record.path = path;
    _refreshOverlapping(path);
    return db->addCleanRecord(record);
}

namespace {

QString flutterBuild(const FlutterProject &project) {
    return platform::joinPath(project.path, QStringLiteral("build"));
}

QString laravelFolder(const LaravelProject &project, const LaravelCleanItem &item) {
    return platform::joinPath(project.path, item.relativePath);
}

QString gitFolder(const GitRepo &repo) {
    return platform::joinPath(repo.path, QStringLiteral(".git"));
}

} // namespace

bool AppProvider::laravelBusy(const QString &projectPath) const {
    if (laravelCleaning.value(projectPath))
        return true;
    for (const LaravelCleanItem &item : LaravelCleanItem::all())
        if (laravelCleaning.value(projectPath + u'|' + item.relativePath))
            return true;
    return false;
}

// A clean of one feature changes what the findings of the others hold where they overlap
// (System Clean empties the npm cache that Fast Scan lists, a Dev Projects clean the vendor
// folder Laravel lists): those are measured again.
void AppProvider::_refreshOverlapping(const QString &changed) {
    if (changed.isEmpty())
        return;
    QStringList paths;
    for (const FastScanItem &item : std::as_const(fastScanItems))
        if (!item.isCleaning && fs::overlaps(item.path, changed))
            paths << item.path;
    for (const CleanTarget &target : std::as_const(systemTargets))
        if (!target.isCleaning && target.sizeBytes >= 0)
            for (const QString &p : target.paths)
                if (fs::overlaps(p, changed))
                    paths << p;
    for (const EmulatorItem &item : std::as_const(emulatorItems))
        if (!item.isDeleting && fs::overlaps(item.path, changed))
            paths << item.path;
    for (const FlutterProject &project : std::as_const(projects))
        if (!cleaningProjects.value(project.path) && fs::overlaps(flutterBuild(project), changed))
            paths << flutterBuild(project);
    for (const LaravelProject &project : std::as_const(laravelProjects))
        if (!laravelBusy(project.path))
            for (const LaravelCleanItem &item : LaravelCleanItem::all())
                if (fs::overlaps(laravelFolder(project, item), changed))
                    paths << laravelFolder(project, item);
    for (const GitRepo &repo : std::as_const(gitRepos))
        if (!repo.isRunning && fs::overlaps(gitFolder(repo), changed))
            paths << gitFolder(repo);
    paths.removeDuplicates();
    if (paths.isEmpty())
        return;
    runBlocking(
        [paths] {
            QHash<QString, qint64> sizes;
            for (const QString &path : paths)
                sizes.insert(path, fs::dirSize(fs::toNative(path)));
            return sizes;
        },
        [this](const QHash<QString, qint64> &sizes) {
            for (FastScanItem &item : fastScanItems)
                if (!item.isCleaning && sizes.contains(item.path)) {
                    item.sizeBytes = sizes.value(item.path);
                    item.sizeCapped = false;
                    // Emptied elsewhere: nothing left to choose.
                    if (!item.selectable())
                        item.isSelected = false;
                }
            for (CleanTarget &target : systemTargets) {
                if (target.isCleaning || std::none_of(target.paths.cbegin(), target.paths.cend(),
                                                      [&](const QString &p) { return sizes.contains(p); }))
                    continue;
                // A target is the sum of its folders; those not measured again keep their share
                // unknown, so the target is measured whole.
                bool whole = true;
                QList<qint64> parts;
                for (const QString &p : target.paths) {
                    whole = whole && sizes.contains(p);
                    parts << sizes.value(p);
                }
                // A target may name one folder twice (TEMP is %LOCALAPPDATA%\Temp): once.
                if (whole)
                    target.sizeBytes = fs::countedOnce(target.paths, parts);
                else
                    _scanTarget(target.id);
            }
            for (EmulatorItem &item : emulatorItems)
                if (!item.isDeleting && sizes.contains(item.path))
                    item.sizeBytes = sizes.value(item.path);
            for (FlutterProject &project : projects)
                if (!cleaningProjects.value(project.path) && sizes.contains(flutterBuild(project)))
                    project.buildSize = sizes.value(flutterBuild(project));
            for (LaravelProject &project : laravelProjects) {
                if (laravelBusy(project.path))
                    continue;
                qint64 *folders[] = {&project.vendorSize, &project.nodeModulesSize, &project.storageCacheSize,
                                     &project.bootstrapCacheSize};
                for (qsizetype i = 0; i < LaravelCleanItem::all().size(); ++i) {
                    const QString folder = laravelFolder(project, LaravelCleanItem::all().at(i));
                    if (sizes.contains(folder))
                        *folders[i] = sizes.value(folder);
                }
            }
            // A repository not compacted yet shows its size; a compacted one its size after.
            for (GitRepo &repo : gitRepos) {
                if (repo.isRunning || !sizes.contains(gitFolder(repo)))
                    continue;
                if (repo.gcSucceeded.has_value())
                    repo.sizeAfter = sizes.value(gitFolder(repo));
                else
                    repo.sizeBytes = sizes.value(gitFolder(repo));
            }
            notify();
        });
}

bool AppProvider::canRestore(const CleanRecord &record) {
    if (record.inBin.isEmpty() || record.restored.isValid())
        return false;
    return std::any_of(record.inBin.cbegin(), record.inBin.cend(),
                       [](const auto &moved) { return fs::RecycleBin::holds(moved.second); });
}

void AppProvider::restoreFromRecycleBin(const CleanRecord &record, std::function<void(QString)> done) {
    runBlocking(
        [inBin = record.inBin] {
            QStringList problems;
            bool any = false;
            for (const auto &[original, kept] : inBin) {
                const QString problem = fs::RecycleBin::restore(kept, original);
                any = any || problem.isEmpty();
                if (!problem.isEmpty())
                    problems << problem;
            }
            return std::make_pair(any, problems.join(u'\n'));
        },
        [this, id = record.id, inBin = record.inBin, done = std::move(done)](const std::pair<bool, QString> &result) {
            // What came back lies where findings may be listed: they are measured again.
            if (result.first)
                for (const auto &moved : inBin)
                    _refreshOverlapping(moved.first);
            const auto finish = [this, done, problems = result.second] {
                notify();
                if (done)
                    done(problems);
            };
            if (!result.first) {
                finish();
                return;
            }
            db->markRestored(id, QDateTime::currentDateTime()).then(this, [finish](bool) { finish(); });
        });
}

void AppProvider::stopRun(Cancellable &service, ScanState &state) {
    service.cancel();
    // Only a run under way is stopped; stopping a finished one leaves it complete.
    if (state == ScanState::scanning)
        m_stopped.insert(&state);
    state = ScanState::done;
    notify();
}

bool AppProvider::scanStopped(const ScanState &state) const {
    return m_stopped.contains(&state);
}

qint64 AppProvider::reclaimableEverywhere() const {
    // Every current finding that a clean would free, as (place, bytes); one folder named by two
    // features (the npm cache of Fast Scan and of System Clean) or lying inside another counts
    // once.
    QStringList paths;
    QList<qint64> sizes;
    const auto add = [&](const QString &path, qint64 bytes) {
        if (bytes > 0 && !path.isEmpty()) {
            paths << path;
            sizes << bytes;
        }
    };
    for (const FastScanItem &item : fastScanItems)
        if (!item.isCleaning)
            add(item.path, item.sizeBytes);
    for (const CleanTarget &target : systemTargets)
        if (!target.paths.isEmpty())
            add(target.paths.first(), target.sizeBytes);
    for (const EmulatorItem &item : emulatorItems)
        if (!item.deleted())
            add(item.path, item.sizeBytes);
    for (const FlutterProject &project : projects)
        if (!cleanedProjects.value(project.path))
            add(platform::joinPath(project.path, QStringLiteral("build")), project.buildSize);
    for (const LaravelProject &project : laravelProjects)
        for (const LaravelCleanItem &folder : LaravelCleanItem::all())
            add(platform::joinPath(project.path, folder.relativePath), project.sizeFor(folder.relativePath));
    for (const ArtefactProject &project : artefacts.items)
        for (const ArtefactFolder &folder : project.artefacts)
            if (!folder.tracked)
                add(folder.path, folder.sizeBytes);
    return fs::countedOnce(paths, sizes);
}

} // namespace quenra

#include "moc_app_provider.cpp" // here, not in the shared moc unit: see src/core/CMakeLists.txt
