#pragma once

#include "ai/ai_service.h"
#include "artefacts/artefact_scanner.h"
#include "community/api_service.h"
#include "duplicates/duplicate_finder_service.h"
#include "duplicates/duplicate_totals.h"
#include "emulators/emulator_cleaner_service.h"
#include "fastscan/fast_scan_service.h"
#include "fs/nesting.h"
#include "fs/root_check.h"
#include "fs/walk_progress.h"
#include "git/git_cleanup_service.h"
#include "hub/clean_tally.h"
#include "hub/scan_run.h"
#include "net/json_http.h"
#include "settings/secret_store.h"
#include "hub/scan_state.h"
#include "laravel/laravel_scanner_service.h"
#include "largefiles/large_file_service.h"
#include "monitor/system_monitor_service.h"
#include "projects/cleaner_service.h"
#include "projects/scanner_service.h"
#include "settings/keychain_secret_store.h"
#include "startup/startup_manager_service.h"
#include "storage/storage_item.h"
#include "storage/table_source.h"
#include "store/database_service.h"
#include "system/system_cleaner_service.h"
#include "vdisks/vdisk_compactor.h"
#include "vdisks/vdisk_service.h"
#include "vdisks/vdisk_state.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace quenra {

// A Laravel clean's answer and its project measured again right after it (off the GUI thread).
struct LaravelCleanRun {
    LaravelCleanRun() = default;
    LaravelCleanRun(LaravelCleanResult cleaned, LaravelProject before);
    LaravelCleanResult result;
    LaravelProject project;
};

// The state hub: every feature's services, scan states, results and progress maps. Lives on
// the GUI thread; screens read it, call its operations and redraw on changed().
// One current finding a clean would free: which feature found it, where, how many bytes.
struct ReclaimableFinding {
    QString feature;
    QString path;
    qint64 bytes = 0;
};

class AppProvider : public QObject {
    Q_OBJECT
public:
    explicit AppProvider(DatabaseService *db, QObject *parent = nullptr);
    ~AppProvider() override;

    DatabaseService *db;

    // Feature state. Each feature keeps its services, results and progress maps in its own
    // block below, and its operations in app_provider_<feature>.cpp.

    // ---- Flutter projects and storage hotspots ----
    ScannerService scanner;
    CleanerService cleaner;
    ScanState projectScanState = ScanState::idle;
    ScanState storageScanState = ScanState::idle;
    QList<FlutterProject> projects; // in the order found
    QList<StorageItem> storageItems; // at most 60, largest first
    QHash<QString, bool> cleaningProjects;
    QHash<QString, bool> cleanedProjects;
    QHash<QString, QString> projectCleanOutput;
    QHash<QString, qint64> projectFreed; // what each project's last clean freed
    bool sortBySize = true;
    // While an analysis runs: entries measured so far and the folder being measured.
    quint64 storageEntriesMeasured = 0;
    QString storageMeasuringPath;
    // The analysed folder itself: all its entries' sizes (those beyond the 60 too) and number.
    StorageItem storageWhole;
    // Whether the last analysis read the volume's file table, or walked where rights were missing.
    ListingSource storageSource;
    // Where Storage and Large Files find the volume of a folder; tests give their own.
    VolumeFinder volumeFinder = findVolume;

    void startProjectScan(const QString &root);
    void stopProjectScan();
    // Finishes after the clean, its record and its cache entry; refused (ready at once)
    // while the same project is being cleaned.
    QFuture<void> cleanProject(const FlutterProject &project);
    // Cleans, one after another, the projects that had build output when it was called,
    // passing by those in active use when skipActive is set.
    QFuture<void> cleanAll(bool skipActive = true);
    // What cleanAll would clean now; skipped, when given, gets how many active ones it passes by.
    QList<FlutterProject> cleanAllProjects(bool skipActive, int *skipped = nullptr) const;
    // Projects with build output that are in active use.
    QStringList activeProjectPaths() const;
    int lastCleanAllSkipped = 0; // active projects the last Clean All passed by
    void toggleSort();
    QList<FlutterProject> sortedProjects() const;
    qint64 totalReclaimable() const;
    // What the current findings of every feature would free together, each byte once.
    qint64 reclaimableEverywhere() const;
    // The findings that figure is made of, each with its feature's name ("Fast Scan", ...).
    QList<ReclaimableFinding> reclaimableFindings() const;
    // Their bytes, a place lying inside another (or named twice) counted once.
    static qint64 countedOnce(const QList<ReclaimableFinding> &findings);
    // What the Recycle Bin holds now (every drive's, as the system tells it); -1 until measured.
    qint64 recycleBinBytes = -1;
    // Measures it again off the GUI thread and notifies.
    void measureRecycleBin();
    // Measures the fast-scan catalogue and the system targets quietly (nothing shared, nothing
    // rated), so that what can be reclaimed is known from the start.
    void measureAtStart();
    void startStorageScan(const QString &root);
    // Ends the analysis at its next entry; what was measured stays, marked as stopped.
    void stopStorageScan();
    QString storageScanRoot; // what the shown analysis is of

    RunSlot m_projectRun;
    RunSlot m_storageRun;
    bool m_cleaningAll = false;
    std::shared_ptr<fs::WalkProgress> m_storageProgress;
    // Why the last scan or analysis could not start at its root; empty when it could.
    QString projectRootError;
    // The folders the last project scan could not read (its walk and its sizings); null before.
    std::shared_ptr<fs::WalkProgress> projectUnreadable;
    QString storageRootError;
    QTimer m_storageProgressTimer;
    void _pollStorageProgress();
    // ---- end Flutter projects and storage hotspots ----

    // ---- System cleaner ----
    SystemCleanerService systemCleaner;
    QList<CleanTarget> systemTargets; // built on the first initSystemTargets, then kept
    bool systemScanning = false;
    // Builds and measures the targets the first time; later calls do nothing.
    QFuture<void> initSystemTargets();
    // Measures every target at once, off the GUI thread.
    QFuture<void> scanAllSystemTargets();
    QFuture<void> _scanTarget(const QString &targetId);
    QList<CleanTarget> targetsByCategory(CleanCategory category) const;
    // Empties one target, measures what is left and records what went. Ignored while running.
    QFuture<void> cleanSystemTarget(const QString &targetId);
    // Cleans every target of cleanAllCandidates, all at once.
    QFuture<void> cleanAllSystemTargets();
    // Measured, non-empty targets not fully cleaned yet, in list order.
    QStringList cleanAllCandidates() const;
    // Cleans the given targets, all at once: what the user ticked in the Clean All list.
    QFuture<void> cleanSystemTargets(const QStringList &targetIds);
    qint64 totalSystemReclaimable() const;
    CleanTarget *systemTarget(const QString &targetId);
    // ---- end System cleaner ----

    // ---- Duplicates ----
    ScanState dupScanState = ScanState::idle;
    DuplicateFinderService duplicateFinder;
    QList<DuplicateGroup> dupGroups;
    RunSlot dupRun;
    quint64 dupUnreadableFolders = 0; // of the last search
    QStringList dupFirstUnreadable;   // the first few of them
    QString dupScanRoot;              // what the shown groups are of
    qint64 dupScanMinBytes = 0;
    bool dupDeleting = false;
    QString dupDeleteMessage; // what the last deletion left and why; empty when nothing was left
    QString dupRootError;     // why the last search could not start at its root
    // Moves on whenever dupGroups changes other than by groups added at its end (a new search,
    // a deletion), so that a view of the list knows when it must start over.
    quint64 dupListGeneration = 0;
    // Files below minSizeKb KB are left out; 10 KB is 10,240 bytes.
    void startDuplicateScan(const QString &rootPath, int minSizeKb = 10);
    void stopDuplicateScan();
    // Deletes the selected files off the GUI thread, keeping at least one copy of each group;
    // done (optional) runs on the GUI thread once the record is stored and observers notified.
    // The files go to the Recycle Bin when the setting says so, unless permanently is set;
    // those the bin would not take stay selected and are named in dupBinRefused.
    void deleteSelectedDuplicates(std::function<void()> done = {}, bool permanently = false);
    QStringList dupBinRefused;
    qint64 totalDupWasted() const;
    void setDuplicateSelected(int group, int file, bool selected);
    // The file at those places, or null when the list no longer has it (a view may still show
    // rows of a list that changed since its last redraw).
    const DuplicateFile *duplicateFileAt(int group, int file) const;
    void selectAllExceptFirst(int group);
    // Selects every file of the group but the one rule keeps; group -1 does so in every group.
    void selectAllExceptKept(int group, DuplicateKeep rule);
    // Group -1 clears the selection of every group.
    void deselectAllDuplicates(int group);
    int selectedDuplicateCount() const;
    qint64 selectedDuplicateBytes() const;
    // What deleteSelectedDuplicates will really remove: files of groups not selected whole.
    int deletableDuplicateCount() const;
    qint64 deletableDuplicateBytes() const;
    // The first file's name of each group selected whole, which the deletion leaves as it is.
    QStringList duplicateGroupsKeptWhole() const;
    // What deleteSelectedDuplicates would remove now, file by file.
    DuplicateDeletePlan duplicateDeletePlan() const;
    // The sums over dupGroups, kept as groups arrive and selections change.
    const DuplicateTotals &duplicateTotals() const;
    // ---- end Duplicates ----

    // ---- Large files ----
    ScanState largeFileScanState = ScanState::idle;
    LargeFileService largeFileService;
    QList<LargeFileItem> largeFiles; // largest first, at most 100
    RunSlot largeFileRun;
    QString largeFileRootError; // why the last scan could not start at its root
    QString largeFileScanRoot;  // what the shown results are of
    int largeFileScanMinMb = 0;
    quint64 largeFileUnreadableFolders = 0; // of the last scan
    QStringList largeFileFirstUnreadable;   // the first few of them
    ListingSource largeFileSource; // whether the last scan read the volume's file table
    void startLargeFileScan(const QString &rootPath, int minSizeMb);
    void stopLargeFileScan();
    // done (optional) gets the service's answer on the GUI thread, after the record is stored.
    // The file goes to the Recycle Bin when the setting says so, unless permanently is set.
    void deleteLargeFile(const LargeFileItem &item, std::function<void(bool)> done = {},
                         bool permanently = false);
    // Why the bin would not take the file of the last deleteLargeFile; empty otherwise. The
    // screen then asks whether to delete it permanently.
    QString largeFileBinRefusal;
    void openFileInExplorer(const QString &path);
    qint64 totalLargeFilesSize() const;
    // ---- end Large files ----

    // ---- Git repositories ----
    GitCleanupService gitService;
    ScanState gitScanState = ScanState::idle;
    QList<GitRepo> gitRepos;
    RunSlot gitRun;
    QString gitRootError;          // why the last scan could not start at its root
    std::shared_ptr<fs::WalkProgress> gitUnreadable; // folders the last scan could not read
    quint64 gitListGeneration = 0; // moves on with every new list; ends a GC-all run
    Cancellable gitGcStop;         // ends git children when the hub goes away; never reset
    qint64 totalGitSize() const;
    void startGitScan(const QString &rootPath);
    void stopGitScan();
    // done, when given, is called on the GUI thread once the run is over and recorded.
    void runGitGc(const GitRepo &repo, bool aggressive, std::function<void()> done = {});
    void runGcAllRepos(bool aggressive, std::function<void()> done = {});
    void _runGcFrom(qsizetype index, bool aggressive, quint64 generation, std::function<void()> done);
    // ---- end Git repositories ----

    // ---- Startup entries ----
    StartupManagerService startupService;
    QList<StartupEntry> startupEntries;
    bool startupLoading = false;
    QString startupLoadError; // set when the Startup folder could not be listed
    RunSlot startupLoadRun;
    void loadStartupEntries();
    // ---- end Startup entries ----

    // ---- Monitor ----
    static constexpr int kMonitorPeriodMs = 3000;
    static constexpr int kMonitorHistory = 60;
    SystemMonitorService monitorService;
    std::optional<SystemStats> currentStats;
    QList<SystemStats> statsHistory; // oldest first
    QTimer *monitorTimer = nullptr;
    bool monitoring = false;
    quint64 monitorStarts = 0; // tells a start whether a stop came during its first sample
    void startMonitor();
    // Takes one sample into the hub; then, when given, runs after on the GUI thread.
    void _fetchStats(std::function<void()> after = {});
    // Makes stats the current sample and appends it to the history, keeping the newest 60.
    void _takeStats(SystemStats stats);
    void stopMonitor();
    // ---- end Monitor ----

    // ---- Emulators ----
    EmulatorCleanerService emulatorService;
    QList<EmulatorItem> emulatorItems;
    bool emulatorScanning = false;
    QString emulatorScanError; // set when the AVD or system-images folder could not be listed
    QHash<QString, QString> emulatorDeleteErrors; // by path: why its last delete failed
    QHash<QString, qint64> emulatorFreed;          // by path: what its last delete freed
    RunSlot emulatorScanRun;
    void scanEmulators();
    void deleteEmulatorItem(const EmulatorItem &item);
    qint64 totalEmulatorSize() const;
    // ---- end Emulators ----

    // ---- Laravel ----
    LaravelScannerService laravelService;
    ScanState laravelScanState = ScanState::idle;
    QList<LaravelProject> laravelProjects;
    // Keys: the project path for a whole-project clean, path + "|" + relativePath for a folder.
    QHash<QString, bool> laravelCleaning;
    QHash<QString, bool> laravelCleaned;
    QHash<QString, QString> laravelMessages;
    QHash<QString, QStringList> laravelFailures; // "path: reason" per entry the last clean left
    QHash<QString, qint64> laravelFreed;         // what the last clean of each key freed
    QHash<QString, QList<LaravelFolderOutcome>> laravelOutcomes; // each folder of its last clean
    RunSlot laravelRun;
    QString laravelRootError;          // why the last scan could not start at its root
    std::shared_ptr<fs::WalkProgress> laravelUnreadable; // folders the last scan could not read
    quint64 laravelListGeneration = 0; // moves on with every new scan
    qint64 totalLaravelReclaimable() const;
    void startLaravelScan(const QString &rootPath);
    void stopLaravelScan();
    // done, when given, is called on the GUI thread once the clean is over and recorded.
    void cleanLaravelFolder(const LaravelProject &project, const QString &relativePath,
                            std::function<void()> done = {});
    void cleanAllLaravel(const LaravelProject &project, std::function<void()> done = {});
    // Projects with something to clean that are in active use.
    QStringList activeLaravelPaths() const;
    // Whether a clean of the project, or of one of its folders, is under way.
    bool laravelBusy(const QString &projectPath) const;
    void _finishLaravelClean(const QString &key, quint64 generation, const LaravelCleanRun &run,
                             const QString &itemName, const QString &recordPath,
                             std::function<void()> done);
    // ---- end Laravel ----

    // ---- Dev projects (artefacts of every project kind) ----
    // The feature's whole state; screens read it, the operations below change it.
    struct ArtefactsState {
        ScanState state = ScanState::idle;
        QList<ArtefactProject> items; // in the order found, members before their monorepo
        QString rootError;            // why the last scan could not start at its root
        RunSlot run;
        quint64 generation = 0;       // moves on with every new scan
        quint64 entriesSeen = 0;      // while a scan runs: entries walked, and where
        QString walking;
        // By ArtefactProject::key(): a clean under way, its outcome and what it said.
        QHash<QString, bool> cleaning;
        QHash<QString, bool> cleaned;
        QHash<QString, QString> messages;
        QHash<QString, ArtefactCleanResult> results;
        bool cleaningAll = false;
    };
    ArtefactScanner artefactScanner;
    ArtefactsState artefacts;
    void startArtefactScan(const QString &rootPath);
    void stopArtefactScan();
    // Deletes the project's untracked artefact folders and records what went; done, when
    // given, runs on the GUI thread once the record is stored. Ignored while it is cleaning.
    void cleanArtefactProject(const ArtefactProject &project, std::function<void()> done = {});
    // What Clean All would clean now: projects with something to free, not cleaned yet, of the
    // given kinds (all when empty), passing by active ones when skipActive is set.
    QList<ArtefactProject> artefactCleanAllProjects(bool skipActive, const QStringList &kinds = {}) const;
    // Projects with something to free that are in active use, of the given kinds.
    QStringList activeArtefactPaths(const QStringList &kinds = {}) const;
    // Cleans the projects given, one after another; done runs when the last is recorded.
    void cleanArtefactProjects(const QList<ArtefactProject> &projects, std::function<void()> done = {});
    // What the found projects would free; excludeFlutter leaves out folders of the Flutter
    // projects the hub lists, which the Dashboard already counts.
    qint64 totalArtefactsReclaimable(bool excludeFlutter = false) const;
    // ---- end Dev projects ----
    // ---- WSL and Docker disks ----
    VDiskService vdiskService;
    VDiskCompactor vdiskCompactor{&vdiskService};
    VDiskState vdisks;
    // These disks exist on Windows only; elsewhere the stand-in tools of the tests play them.
    static bool vdisksNative();
    void scanVDisks();
    // Takes the compaction road for the confirmed disks; done, when given, runs on the GUI
    // thread after the History records are stored and the disks measured again.
    void compactVDisks(const CompactionRequest &request, std::function<void()> done = {});
    qint64 totalVDiskSize() const;
    // ---- end WSL and Docker disks ----

    // ---- Settings ----
    // Days a project's sources count as recently changed ("active"); 7 unless set.
    int activeProjectDays() const;
    // Whether Large Files and Duplicates deletions go to the Recycle Bin; on unless set off.
    bool movesToRecycleBin() const;
    // Where the AI key and the account key live: the system's credential store. Tests put a
    // MemorySecretStore here.
    std::shared_ptr<SecretStore> secrets = std::make_shared<KeychainSecretStore>();
    // ---- end Settings ----

    // ---- Fast scan, AI assistant, community paths ----
    FastScanService fastScanService;
    // The one network access of the GUI thread; the tunnel client can share it too.
    QNetworkAccessManager network;
    net::JsonHttp http{&network};
    AiService aiService{&http, this};
    ApiService apiService{&http, this};
    ScanState fastScanState = ScanState::idle;
    QList<FastScanItem> fastScanItems;
    std::optional<QString> fastScanFilter;
    // Shared and AI-suggested locations left out as unsafe since the last scan began.
    int fastScanIgnored = 0;
    QString aiMessage;
    bool aiBusy = false;

    void startFastScan();
    void stopFastScan();
    void cleanSelectedFastScan();
    // True while a clean of fast-scan findings has items in hand or queued.
    bool fastScanCleaning() const;
    void selectAllSafeFastScan();
    void deselectAllFastScan();
    void setFastScanFilter(const std::optional<QString> &category);
    // The check box of the finding at index in fastScanItems.
    void setFastScanSelected(int index, bool selected);
    void _autoAnalyzeSafety();
    void getAiSuggestions();
    QFuture<QString> getFolderInfo(const QString &path);
    void _uploadDiscoveredPaths();
    void downloadCommunityPaths();
    // ---- end Fast scan, AI assistant, community paths ----

    // History, read anew from the store on every call.
    QList<DaySummary> daySummaries() const { return db->getDaySummaries(); }
    QList<CleanRecord> todayRecords() const { return db->getTodayRecords(); }
    qint64 todaySpaceFreed() const { return db->getTodaySpaceFreed(); }
    qint64 lifetimeSpaceFreed() const { return db->getLifetimeSpaceFreed(); }
    // What Quenra moved to the Recycle Bin and the bin still holds, apart from the freed figures.
    qint64 todayInRecycleBin() const { return db->getTodayInRecycleBin(); }
    qint64 lifetimeInRecycleBin() const { return db->getLifetimeInRecycleBin(); }
    // After Quenra emptied the bin: every record whose items the bin no longer holds counts
    // them as freed from now on. Returns their bytes, which the emptying must not count again.
    qint64 _settleEmptiedBin();
    // USERPROFILE, else "C:\Users" on Windows and the home folder elsewhere.
    static QString defaultScanPath();

    // Whether a record's items went to the Recycle Bin, are not yet restored, and the bin
    // still holds at least one of them.
    static bool canRestore(const CleanRecord &record);
    // Moves the record's items back from the Recycle Bin and marks it restored; done gets the
    // problems met (empty when all went back), on the GUI thread after the mark is stored.
    void restoreFromRecycleBin(const CleanRecord &record, std::function<void(QString)> done = {});

    // The one way to write a clean record. Does not notify; the caller does.
    QFuture<bool> _recordClean(const QString &itemName, const QString &type, qint64 spaceFreed,
                               const QString &path);
    // The same for items moved to the Recycle Bin: original -> place in the bin, their bytes.
    QFuture<bool> _recordClean(const QString &itemName, const QString &type, qint64 spaceFreed,
                               const QString &path, const QList<QPair<QString, QString>> &inBin,
                               qint64 bytesInBin, const QList<BinIdentity> &inBinIds);

    void notify() { emit changed(); }

    // What the cleans on one feature's screen came to since its last scan, by record type
    // ("flutter", "laravel", ...): the summary line each screen ends a clean with.
    CleanTally cleanTally(const QString &type) const { return m_cleanTallies.value(type); }
    void tallyClean(const QString &type, qint64 freed, bool ok) { m_cleanTallies[type].add(freed, ok); }
    void resetCleanTally(const QString &type) { m_cleanTallies.remove(type); }

    // Runs a scan: cancel the previous run, wait 50 ms, reset, clear, scanning, take results
    // one by one, closing work, done. Results of a superseded run are dropped. Results are
    // taken at most once every kHandOverMs; the last ones before done.
    static constexpr int kHandOverMs = 50;
    template <class Item>
    void startRun(ScanRun<Item> run);
    // Whether a feature's last scan was stopped before it ended: its results are partial.
    bool scanStopped(const ScanState &state) const;
    // Stops a feature's scan: cancel, done, notify. The running start still finishes.
    void stopRun(Cancellable &service, ScanState &state);

    // Runs blocking work off the GUI thread and hands its result to done on the GUI thread.
    template <class Work, class Done>
    void runBlocking(Work work, Done done);

    QThreadPool *workerPool() { return &m_pool; }

signals:
    void changed();

protected:
    // Each stoppable service joins here so that the hub can stop it when the run ends.
    void addStoppable(Cancellable *service) { m_stoppable.push_back(service); }

private:
    // ---- Fast scan private ----
    RunSlot m_fastScanRun;
    FastScanItem *fastScanItem(const QString &path);
    bool cleanNextFastScan(QStringList paths);
    void _measureCappedFastScan();
    // Measures again, off the GUI thread, every finding that lies in or holds a changed place
    // (a clean, a restore): folders are sized, listed files looked at again.
    void _refreshOverlapping(const QStringList &changed);
    // What a listed file (a large file, a duplicate copy) is now, or a changed place that may
    // be a file the list should hold (one put back from the Recycle Bin).
    struct FileLook {
        QString path;
        std::optional<fs::FileStatus> status; // empty: gone
        bool known = true;                    // false: not listed yet, a newcomer
        QString md5;                          // a newcomer's content, when it may join a group
    };
    void _applyLargeFileLooks(const QList<FileLook> &looks);
    void _applyDuplicateLooks(const QList<FileLook> &looks);
    // The entries of the Storage analysis that a change touched, measured again.
    void _refreshStorage(const fs::PlaceSet &changed);
    int m_fastScanCleansQueued = 0;
    bool m_fastScanQuiet = false; // this scan shares and rates nothing
    QSet<const ScanState *> m_stopped; // features whose last scan was stopped
    void withAiConfig(std::function<void(bool configured)> then);
    void applyBackendSetting();
    // ---- end Fast scan private ----

    // Counted again when dupGroups was changed behind the hub's back (its length then differs).
    mutable DuplicateTotals m_dupTotals;
    // Groups a deletion or a change left with one file, kept until the next search so that a
    // copy put back from the Recycle Bin finds its group again.
    QList<DuplicateGroup> m_dupSingles;
    // Moves the groups left with fewer than two files out of dupGroups.
    void _dropSingleDuplicates();
    template <class Change>
    void changeDuplicateGroup(qsizetype group, Change change);

    std::vector<Cancellable *> m_stoppable;
    QHash<QString, CleanTally> m_cleanTallies;
    // Sized so that long child processes (flutter clean, git gc) cannot starve a scan.
    QThreadPool m_pool;
};

template <class Item>
void AppProvider::startRun(ScanRun<Item> run) {
    run.service->cancel();
    QTimer::singleShot(50, this, [this, run = std::move(run)]() mutable {
        run.service->reset();
        if (run.clear)
            run.clear();
        m_stopped.remove(run.state);
        const quint64 id = run.slot->begin();
        if (run.rootError) {
            *run.rootError = fs::rootProblem(run.root);
            if (!run.rootError->isEmpty()) {
                // The run still starts and ends, as every run does, but finds nothing.
                *run.state = ScanState::scanning;
                notify();
                *run.state = ScanState::done;
                notify();
                return;
            }
        }
        *run.state = ScanState::scanning;
        notify();
        auto shared = std::make_shared<ScanRun<Item>>(std::move(run));
        m_pool.start([this, shared, id] {
            // A result of a stopped run changes nothing, even one already on its way when the
            // stop came: after Stop the list stays as the user saw it.
            const auto live = [shared, id] {
                return shared->slot->isCurrent(id) && !shared->service->isCancelled();
            };
            // Results wait in a shared box until the GUI thread takes all of them at once: a
            // fast producer costs one queued call per turn of the event loop, not one per
            // result, and a busy GUI thread never finds thousands of calls queued up.
            struct Pending {
                QMutex mutex;
                QList<Item> items;
                bool posted = false;
                QElapsedTimer lastTake; // GUI thread only
            };
            auto pending = std::make_shared<Pending>();
            const auto takeWaiting = [this, live, shared, pending] {
                QList<Item> items;
                {
                    QMutexLocker taking(&pending->mutex);
                    items.swap(pending->items);
                    pending->posted = false;
                }
                pending->lastTake.start();
                // Observers still hear of every result; they redraw once per turn.
                for (Item &item : items) {
                    if (!live())
                        return;
                    shared->take(std::move(item));
                    notify();
                }
            };
            const Sink<Item> sink = [this, live, pending, takeWaiting](Item item) {
                if (!live())
                    return false;
                QMutexLocker lock(&pending->mutex);
                pending->items.append(std::move(item));
                if (pending->posted)
                    return true;
                pending->posted = true;
                lock.unlock();
                QMetaObject::invokeMethod(
                    this,
                    [this, pending, takeWaiting] {
                        // A producer that finds results faster than the eye can follow them
                        // would otherwise have the GUI thread take and redraw on every turn,
                        // competing with the producer's threads for the cores.
                        const qint64 wait =
                            pending->lastTake.isValid() ? kHandOverMs - pending->lastTake.elapsed() : 0;
                        if (wait > 0)
                            QTimer::singleShot(wait, this, takeWaiting);
                        else
                            takeWaiting();
                    },
                    Qt::QueuedConnection);
                return true;
            };
            try {
                shared->produce(sink);
            } catch (...) {
                // A failed scan ends like a finished one, with the results so far.
            }
            QMetaObject::invokeMethod(
                this,
                [this, shared, id, takeWaiting] {
                    if (!shared->slot->isCurrent(id))
                        return;
                    takeWaiting(); // results still held back for the next hand-over come first
                    if (shared->finish)
                        shared->finish();
                    *shared->state = ScanState::done;
                    notify();
                },
                Qt::QueuedConnection);
        });
    });
}

template <class Work, class Done>
void AppProvider::runBlocking(Work work, Done done) {
    // The result always comes back through the event loop, so done runs on the GUI thread
    // after the caller has finished setting its state. A plain task rather than a future
    // continuation: Qt's continuations, attached while the pool finishes the work, could start
    // the continuation's future after it was gone and crash the worker.
    using Result = std::invoke_result_t<Work>;
    struct Job {
        Work work;
        Done done;
    };
    auto job = std::make_shared<Job>(Job{std::move(work), std::move(done)});
    m_pool.start([this, job] {
        std::optional<Result> result;
        try {
            result.emplace(job->work());
        } catch (const std::exception &error) {
            qWarning("quenra: background work failed: %s", error.what());
            return;
        } catch (...) {
            qWarning("quenra: background work failed");
            return;
        }
        QMetaObject::invokeMethod(
            this, [job, result = std::move(*result)]() mutable { job->done(result); }, Qt::QueuedConnection);
    });
}

} // namespace quenra
