#include "hub/app_provider.h"

#include "fs/nesting.h"
#include "fs/qt_path.h"
#include "fs/walker.h"
#include "laravel/laravel_clean_item.h"
#include "platform/environment.h"

#include "fs/recycle_bin.h"
#include "platform/recycle_bin_query.h"
#include "platform/user_folders.h"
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
    // The wait comes after every cancel, so that running jobs wind down together instead of being
    // waited for at full length.
    m_pool.waitForDone();
}

int AppProvider::activeProjectDays() const {
    bool ok = false;
    const int days = db->getSetting(SettingKeys::activeProjectDays).value_or(QString()).toInt(&ok);
    // A missing setting reads as empty text, which fails toInt and gives the default, as do "abc"
    // and "-3"; "0" is kept as a real choice.
    return ok && days >= 0 ? days : ProjectActivity::kDefaultDays;
}

bool AppProvider::movesToRecycleBin() const {
    // Only the exact text "false" turns the bin off, so a missing or odd value leaves deletions
    // reversible.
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
    return _recordClean(itemName, type, spaceFreed, path, {}, 0, {});
}

QFuture<bool> AppProvider::_recordClean(const QString &itemName, const QString &type, qint64 spaceFreed,
                                        const QString &path, const QList<QPair<QString, QString>> &inBin,
                                        qint64 bytesInBin, const QList<BinIdentity> &inBinIds) {
    CleanRecord record;
    record.inBin = inBin;
    record.inBinIds = inBinIds;
    record.bytesInBin = bytesInBin;
    record.id = makeRecordId(itemName);
    record.date = QDateTime::currentDateTime();
    record.itemName = itemName;
    record.type = type;
    record.spaceFreed = spaceFreed;
    record.path = path;
    // A clean of the bin's own folders (Fast Scan's Recycle Bin rows) emptied what Quenra put
    // there: that is freed under the records that moved it, and not counted here again.
    QStringList bins = platform::userRecycleBins() + platform::desktopTrashFolders();
    if (inBin.isEmpty() && std::any_of(bins.cbegin(), bins.cend(),
                                       [&path](const QString &bin) { return !path.isEmpty() && fs::overlaps(bin, path); }))
        record.spaceFreed = std::max<qint64>(0, spaceFreed - _settleEmptiedBin());
    _refreshOverlapping({path});
    measureRecycleBin();
    return db->addCleanRecord(record);
}

void AppProvider::measureRecycleBin() {
    runBlocking([this] { return systemCleaner.measureRecycleBin(); },
                [this](qint64 bytes) {
                    recycleBinBytes = bytes;
                    // System Clean's Recycle Bin shows the same figure, kept current.
                    if (CleanTarget *bin = systemTarget(QStringLiteral("recycle")); bin && !bin->isScanning && !bin->isCleaning)
                        bin->sizeBytes = bytes;
                    notify();
                });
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
void AppProvider::_refreshOverlapping(const QStringList &changedPlaces) {
    QStringList changed = changedPlaces;
    changed.removeAll(QString());
    if (changed.isEmpty())
        return;
    const fs::PlaceSet changedSet(changed);
    const auto touched = [&changedSet](const QString &path) { return changedSet.overlaps(path); };
    QStringList paths;
    for (const FastScanItem &item : std::as_const(fastScanItems))
        if (!item.isCleaning && touched(item.path))
            paths << item.path;
    for (const CleanTarget &target : std::as_const(systemTargets))
        if (!target.isCleaning && target.sizeBytes >= 0)
            for (const QString &p : target.paths)
                if (touched(p))
                    paths << p;
    for (const EmulatorItem &item : std::as_const(emulatorItems))
        if (!item.isDeleting && touched(item.path))
            paths << item.path;
    for (const FlutterProject &project : std::as_const(projects))
        if (!cleaningProjects.value(project.path) && touched(flutterBuild(project)))
            paths << flutterBuild(project);
    for (const LaravelProject &project : std::as_const(laravelProjects))
        if (!laravelBusy(project.path))
            for (const LaravelCleanItem &item : LaravelCleanItem::all())
                if (touched(laravelFolder(project, item)))
                    paths << laravelFolder(project, item);
    for (const GitRepo &repo : std::as_const(gitRepos))
        if (!repo.isRunning && touched(gitFolder(repo)))
            paths << gitFolder(repo);
    paths.removeDuplicates();
    _refreshStorage(changedSet);

    // Listed files are looked at, not sized: one status each. A changed place in a list's root
    // that the list does not hold may be a file put back, which may belong in it (a folder
    // that holds the root is looked at too, and is no file).
    QStringList largeLooks, largeNew, dupLooks, dupNew;
    QSet<QString> listed;
    if (largeFileScanState != ScanState::scanning && !largeFileScanRoot.isEmpty()) {
        for (const LargeFileItem &item : std::as_const(largeFiles)) {
            listed.insert(item.path);
            if (touched(item.path))
                largeLooks << item.path;
        }
        for (const QString &c : changed)
            if (!listed.contains(c) && fs::overlaps(largeFileScanRoot, c))
                largeNew << c;
    }
    QMultiHash<qint64, QString> groupDigests; // by length, for a newcomer to join
    if (dupScanState != ScanState::scanning && !dupScanRoot.isEmpty()) {
        listed.clear();
        for (const DuplicateGroup &group : std::as_const(dupGroups)) {
            groupDigests.insert(group.sizeBytes, group.hash);
            for (const DuplicateFile &file : group.files) {
                listed.insert(file.path);
                if (touched(file.path))
                    dupLooks << file.path;
            }
        }
        // A copy put back may make a group of the one it was deleted beside.
        for (const DuplicateGroup &single : std::as_const(m_dupSingles)) {
            groupDigests.insert(single.sizeBytes, single.hash);
            for (const DuplicateFile &file : single.files)
                listed.insert(file.path);
        }
        for (const QString &c : changed)
            if (!listed.contains(c) && fs::overlaps(dupScanRoot, c))
                dupNew << c;
    }
    if (paths.isEmpty() && largeLooks.isEmpty() && largeNew.isEmpty() && dupLooks.isEmpty() && dupNew.isEmpty())
        return;
    const qint64 largeMin = qint64(largeFileScanMinMb) * 1048576;
    const qint64 dupMin = dupScanMinBytes;
    struct Looked {
        QHash<QString, qint64> sizes;
        QList<FileLook> large, dup;
    };
    runBlocking(
        [this, paths, largeLooks, largeNew, dupLooks, dupNew, groupDigests, largeMin, dupMin] {
            Looked looked;
            for (const QString &path : paths)
                looked.sizes.insert(path, fs::dirSize(fs::toNative(path)));
            const auto look = [](const QString &path, bool known) {
                FileLook l{path, fs::statNoFollow(fs::toNative(path)), known, {}};
                if (l.status && l.status->kind != fs::EntryKind::File)
                    l.status.reset();
                return l;
            };
            for (const QString &path : largeLooks)
                looked.large << look(path, true);
            for (const QString &path : largeNew)
                if (FileLook l = look(path, false); l.status && l.status->size >= largeMin)
                    looked.large << l;
            for (const QString &path : dupLooks)
                looked.dup << look(path, true);
            // A newcomer is read only when a group of its length exists; a cloud placeholder
            // never, since reading it downloads it.
            for (const QString &path : dupNew)
                if (FileLook l = look(path, false); l.status && l.status->size >= dupMin &&
                                                    !l.status->placeholder &&
                                                    groupDigests.contains(l.status->size)) {
                    l.md5 = duplicateFinder._quickHash(path).value_or(QString());
                    if (groupDigests.values(l.status->size).contains(l.md5))
                        looked.dup << l;
                }
            return looked;
        },
        [this](const Looked &looked) {
            for (FastScanItem &item : fastScanItems)
                if (!item.isCleaning && looked.sizes.contains(item.path)) {
                    item.sizeBytes = looked.sizes.value(item.path);
                    item.sizeCapped = false;
                    // Emptied elsewhere: nothing left to choose.
                    if (!item.selectable())
                        item.isSelected = false;
                }
            for (CleanTarget &target : systemTargets) {
                if (target.isCleaning ||
                    std::none_of(target.paths.cbegin(), target.paths.cend(),
                                 [&](const QString &p) { return looked.sizes.contains(p); }))
                    continue;
                // A target is the sum of its folders; those not measured again keep their share
                // unknown, so the target is measured whole.
                bool whole = true;
                QList<qint64> parts;
                for (const QString &p : target.paths) {
                    whole = whole && looked.sizes.contains(p);
                    parts << looked.sizes.value(p);
                }
                // A target may name one folder twice (TEMP is %LOCALAPPDATA%\Temp): once.
                if (whole)
                    target.sizeBytes = fs::countedOnce(target.paths, parts);
                else
                    _scanTarget(target.id);
            }
            for (EmulatorItem &item : emulatorItems)
                if (!item.isDeleting && looked.sizes.contains(item.path))
                    item.sizeBytes = looked.sizes.value(item.path);
            const QHash<QString, qint64> &sizes = looked.sizes;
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
            // A scan started since brings its own results.
            if (largeFileScanState != ScanState::scanning)
                _applyLargeFileLooks(looked.large);
            if (dupScanState != ScanState::scanning)
                _applyDuplicateLooks(looked.dup);
            notify();
        });
}

void AppProvider::_refreshStorage(const fs::PlaceSet &changed) {
    // Only the entries of the analysis that the change touched are measured again; the
    // analysed folder's totals move by what they gained or lost.
    if (storageScanState == ScanState::scanning || storageScanRoot.isEmpty() || !changed.overlaps(storageScanRoot))
        return;
    QStringList paths;
    for (const StorageItem &item : std::as_const(storageItems))
        if (changed.overlaps(item.path))
            paths << item.path;
    if (paths.isEmpty())
        return;
    const quint64 analysis = m_storageRun.current();
    runBlocking(
        [this, paths] {
            QList<std::pair<QString, std::optional<StorageItem>>> measured;
            for (const QString &path : paths)
                measured.append({path, scanner.measureStorageEntry(path)});
            return measured;
        },
        [this, analysis](const QList<std::pair<QString, std::optional<StorageItem>>> &measured) {
            if (!m_storageRun.isCurrent(analysis) || storageScanState == ScanState::scanning)
                return;
            for (const auto &[path, now] : measured) {
                const auto at = std::find_if(storageItems.begin(), storageItems.end(),
                                             [&path](const StorageItem &item) { return item.path == path; });
                if (at == storageItems.end())
                    continue;
                storageWhole.size += (now ? now->size : 0) - at->size;
                storageWhole.allocatedBytes += (now ? now->allocatedBytes : 0) - at->allocatedBytes;
                if (now) {
                    *at = *now;
                } else {
                    storageItems.erase(at);
                    --storageWhole.entryCount;
                }
            }
            std::stable_sort(storageItems.begin(), storageItems.end(),
                             [](const StorageItem &a, const StorageItem &b) { return a.size > b.size; });
            notify();
        });
}

bool AppProvider::canRestore(const CleanRecord &record) {
    if (record.inBin.isEmpty() || record.restored.isValid() || record.binEmptied.isValid())
        return false;
    return std::any_of(record.inBin.cbegin(), record.inBin.cend(),
                       [](const auto &moved) { return fs::RecycleBin::holds(moved.second); });
}

qint64 AppProvider::_settleEmptiedBin() {
    qint64 settled = 0;
    const QDateTime now = QDateTime::currentDateTime();
    for (const CleanRecord &record : db->getCleanHistory()) {
        if (record.heldInBin() <= 0 ||
            std::any_of(record.inBin.cbegin(), record.inBin.cend(),
                        [](const auto &moved) { return fs::RecycleBin::holds(moved.second); }))
            continue;
        settled += record.heldInBin();
        db->markBinEmptied(record.id, now);
    }
    return settled;
}

void AppProvider::restoreFromRecycleBin(const CleanRecord &record, std::function<void(QString)> done) {
    runBlocking(
        [inBin = record.inBin, ids = record.inBinIds] {
            QStringList problems;
            bool any = false;
            for (qsizetype i = 0; i < inBin.size(); ++i) {
                const auto &[original, kept] = inBin[i];
                const BinIdentity id = i < ids.size() ? ids[i] : BinIdentity{};
                const QString problem = fs::RecycleBin::restore(kept, original, id.entry, id.folder);
                any = any || problem.isEmpty();
                if (!problem.isEmpty())
                    problems << problem;
            }
            return std::make_pair(any, problems.join(u'\n'));
        },
        [this, id = record.id, inBin = record.inBin,
         done = std::move(done)](const std::pair<bool, QString> &result) {
            const auto finish = [this, done, problems = result.second] {
                notify();
                if (done)
                    done(problems);
            };
            if (!result.first) {
                finish();
                return;
            }
            // What came back may be listed (or belong in a list) again.
            QStringList back;
            for (const auto &moved : inBin)
                back << moved.first;
            _refreshOverlapping(back);
            measureRecycleBin();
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

QList<ReclaimableFinding> AppProvider::reclaimableFindings() const {
    QList<ReclaimableFinding> found;
    const auto add = [&found](const char *feature, const QString &path, qint64 bytes) {
        if (bytes > 0 && !path.isEmpty())
            found.append({QString::fromLatin1(feature), path, bytes});
    };
    for (const FastScanItem &item : fastScanItems)
        if (!item.isCleaning)
            add("Fast Scan", item.path, item.sizeBytes);
    // The Recycle Bin target names no folder: it stands where the bin keeps the user's files.
    // Where the bin lies on several drives, the shell's one figure cannot be split among them;
    // then Fast Scan's rows for the bin, when listed, count it instead, drive by drive.
    const QStringList binPlaces = platform::desktopTrashFolders() + platform::userRecycleBins();
    const fs::PlaceSet bins(binPlaces);
    const bool binsListed = std::any_of(fastScanItems.cbegin(), fastScanItems.cend(),
                                        [&bins](const FastScanItem &item) { return bins.overlaps(item.path); });
    for (const CleanTarget &target : systemTargets) {
        if (!target.paths.isEmpty())
            add("System Clean", target.paths.first(), target.sizeBytes);
        else if (target.id == QLatin1String("recycle") && (binPlaces.size() == 1 || !binsListed))
            add("System Clean", binPlaces.value(0), target.sizeBytes);
    }
    for (const EmulatorItem &item : emulatorItems)
        if (!item.deleted())
            add("Emulators", item.path, item.sizeBytes);
    for (const FlutterProject &project : projects)
        if (!cleanedProjects.value(project.path))
            add("Flutter", platform::joinPath(project.path, QStringLiteral("build")), project.buildSize);
    for (const LaravelProject &project : laravelProjects)
        for (const LaravelCleanItem &folder : LaravelCleanItem::all())
            add("Laravel", platform::joinPath(project.path, folder.relativePath), project.sizeFor(folder.relativePath));
    for (const ArtefactProject &project : artefacts.items)
        for (const ArtefactFolder &folder : project.artefacts)
            if (!folder.tracked)
                add("Dev Projects", folder.path, folder.sizeBytes);
    return found;
}

qint64 AppProvider::countedOnce(const QList<ReclaimableFinding> &findings) {
    // One folder named by two features (the npm cache of Fast Scan and of System Clean) or lying
    // inside another counts once.
    QStringList paths;
    QList<qint64> sizes;
    for (const ReclaimableFinding &f : findings) {
        paths << f.path;
        sizes << f.bytes;
    }
    return fs::countedOnce(paths, sizes);
}

qint64 AppProvider::reclaimableEverywhere() const {
    return countedOnce(reclaimableFindings());
}

} // namespace quenra

#include "moc_app_provider.cpp" // here, not in the shared moc unit: see src/core/CMakeLists.txt
