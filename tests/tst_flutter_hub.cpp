/*
 * Drives AppProvider through project scans, cleans and storage analysis on temporary folder trees,
 * with a fake flutter script doing the cleaning. Each test starts from a fresh database, hub and
 * bin folder made in init, acts on the hub, waits for its futures or scan state, and then checks
 * the hub's public state. Many tests also read the script's log, which shows what ran and in which
 * order, or the data file the database wrote. Cleanup takes the objects down in the reverse order
 * of their making.
 */
#include "flutter_fixture.h"

#include "hub/app_provider.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::test;

namespace {

// Plays `flutter`: logs start and end of each run, fails in folders named bad*, waits for a
// release file in folders named held*, and removes build/ like the real tool.
QByteArray fakeFlutter(const QString &log, const QString &release) {
    // The paths go into the script as raw file-name bytes, and the single quotes around them keep
    // a space in the temporary path from splitting it.
    const QByteArray l = QFile::encodeName(log), r = QFile::encodeName(release);
    // The order of steps matters. The end line is logged before the failure exit, so a failed run
    // still leaves a full start and end pair, and build is removed only after that exit, so a bad*
    // folder keeps its output. The short sleep between the two log lines gives overlapping runs
    // time to show up as two starts in a row.
    return "name=$(basename \"$PWD\")\n"
           "echo \"start $name\" >> '" +
           l +
           "'\n"
           "case \"$name\" in held*) while [ ! -f '" +
           r +
           "' ]; do sleep 0.05; done;; esac\n"
           "sleep 0.1\n"
           "echo \"end $name\" >> '" +
           l +
           "'\n"
           "case \"$name\" in bad*) echo 'it broke' >&2; exit 1;; esac\n"
           "rm -rf build\n"
           "echo 'Deleted build'\n";
}

// The same for the Windows fake.
QByteArray fakeFlutterSteps(const QString &log, const QString &release) {
    // Keep these steps in line with the shell text above: the same log lines, the same wait, and
    // the failure exit ahead of the delete. The tests expect the same log and output from either
    // form.
    const QByteArray l = fakePath(log);
    return "append " + l + " start {name}\\n\n"
           "if-name held wait-until " + fakePath(release) + "\n"
           "append " + l + " end {name}\\n\n"
           "if-name bad err it broke\n"
           "if-name bad exit 1\n"
           "delete-tree build\n"
           "out Deleted build\n";
}

// Flushes first, so the checks see what reached the disk and not merely what the database holds in
// memory.
Json readDataFile(DatabaseService &db) {
    db.flush();
    return Json::parse(readAll(db.dbPath()).toStdString());
}

// The pointer leads into the hub's own list and is good only while that list stays unchanged, so
// callers look the project up again after a clean or a scan. A path that was not found gives
// nullptr.
const FlutterProject *findProject(const AppProvider &hub, const QString &path) {
    for (const FlutterProject &p : hub.projects)
        if (p.path == path)
            return &p;
    return nullptr;
}

QStringList names(const QList<FlutterProject> &projects) {
    QStringList out;
    for (const FlutterProject &p : projects)
        out << p.name;
    return out;
}

constexpr int kWait = 30000; // an upper bound for a loaded machine, not a speed check

} // namespace

class TestFlutterHub : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    // Members are destroyed from the last to the first, so even without cleanup the hub would go
    // before the database it points to, and the temporary folder would go last.
    std::unique_ptr<DatabaseService> m_db;
    std::unique_ptr<AppProvider> m_hub;
    // m_log collects the lines the fake tool appends; the mere existence of m_release lets a held*
    // run go on.
    QString m_log, m_release;
    std::unique_ptr<PathPrefix> m_path;

    AppProvider &hub() { return *m_hub; }
    // Waits for this run's end: the state may still read done from an earlier run.
    void scan(const QString &root) {
        // The spy has to exist before the scan starts, or the first signal could be missed. Two
        // signals are the least a run gives, one for entering the scanning state and one for done,
        // and a root that does not exist must give both as well.
        QSignalSpy changed(&hub(), &AppProvider::changed);
        hub().startProjectScan(root);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 2 && hub().projectScanState == ScanState::done, kWait);
    }
    QString base() const { return m_tmp->path(); }

private slots:
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_db = std::make_unique<DatabaseService>();
        QCOMPARE(m_db->init(base() + QStringLiteral("/data")), QString());
        // The hub gets a bare pointer, so m_db must outlive it.
        m_hub = std::make_unique<AppProvider>(m_db.get());
        m_log = base() + QStringLiteral("/flutter.log");
        m_release = base() + QStringLiteral("/release");
        makeDir(base() + QStringLiteral("/bin"));
        writeFakeTool(base() + QStringLiteral("/bin"), QStringLiteral("flutter"),
                      fakeFlutter(m_log, m_release), fakeFlutterSteps(m_log, m_release));
        // Comes last, when the fake tool is already in the folder.
        m_path = std::make_unique<PathPrefix>(base() + QStringLiteral("/bin"));
    }
    void cleanup() {
        // The hub goes before the database it uses, and the folder goes last because the data file
        // and the log lie inside it.
        m_path.reset();
        m_hub.reset();
        m_db.reset();
        m_tmp.reset();
    }

    void scanFindsProjectsAndCachesThem() {
        const QHash<QString, qint64> expected = makeProjectTree(base());
        QSignalSpy changed(&hub(), &AppProvider::changed);
        scan(base() + QStringLiteral("/tree"));
        QHash<QString, qint64> found;
        for (const FlutterProject &p : hub().projects)
            found.insert(p.path, p.buildSize);
        QCOMPARE(found, expected);
        // scanning, one notification per project, done
        QVERIFY(changed.count() >= expected.size() + 2);
        // The qint64 start value makes std::accumulate add in 64 bits; a plain 0 would add in int.
        QCOMPARE(hub().totalReclaimable(), std::accumulate(expected.begin(), expected.end(), qint64(0)));

        // The stored cache must hold the same paths and sizes as the list in memory, each entry
        // marked as flutter.
        QHash<QString, qint64> cached;
        const Json data = readDataFile(*m_db);
        for (const Json &entry : data["projectCache"]) {
            QCOMPARE(toQString(entry["type"]), QStringLiteral("flutter"));
            cached.insert(toQString(entry["path"]), entry["buildSize"].get<qint64>());
        }
        QCOMPARE(cached, expected);
    }

    void scanOfMissingRootEndsEmpty_data() {
        QTest::addColumn<QString>("root");
        QTest::newRow("blank") << QString();
        QTest::newRow("missing") << QStringLiteral("/no/such/root");
    }
    void scanOfMissingRootEndsEmpty() {
        QFETCH(QString, root);
        // The wait inside scan() is half of the test: a blank or missing root must still reach
        // done and send its signals.
        scan(root);
        QVERIFY(hub().projects.isEmpty());
    }

    void stopEndsTheState() {
        QCOMPARE(hub().projectScanState, ScanState::idle);
        // No scan is running here, yet a stop still moves the state from idle to done.
        hub().stopProjectScan();
        QCOMPARE(hub().projectScanState, ScanState::done);
    }

    void successfulCleanUpdatesProjectTotalsAndHistory() {
        const QHash<QString, qint64> expected = makeProjectTree(base());
        scan(base() + QStringLiteral("/tree"));
        const QString appPath = QDir::toNativeSeparators(base() + QStringLiteral("/tree/app"));
        // Taken from the fixture's table, not from the hub, so the totals below are checked
        // against an independent number.
        const qint64 appSize = expected.value(appPath);
        const qint64 totalBefore = hub().totalReclaimable();
        QVERIFY(findProject(hub(), appPath));

        QFuture<void> done = hub().cleanProject(*findProject(hub(), appPath));
        // Read before the event loop gets a turn, so cleanProject must set the flag before it
        // returns.
        QVERIFY(hub().cleaningProjects.value(appPath));
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), kWait);

        QCOMPARE(hub().cleaningProjects.value(appPath), false);
        QCOMPARE(hub().cleanedProjects.value(appPath), true);
        // The script ends its line with a newline; the stored output must come without it.
        QCOMPARE(hub().projectCleanOutput.value(appPath), QStringLiteral("Deleted build"));
        // The project stays in the list with size 0, and the total falls by just its former size.
        QCOMPARE(findProject(hub(), appPath)->buildSize, 0);
        QCOMPARE(hub().totalReclaimable(), totalBefore - appSize);
        QCOMPARE(hub().todaySpaceFreed(), appSize);
        QCOMPARE(hub().lifetimeSpaceFreed(), appSize);

        const Json data = readDataFile(*m_db);
        QCOMPARE(data["cleanHistory"].size(), size_t(1));
        const Json &record = data["cleanHistory"][0];
        QCOMPARE(toQString(record["type"]), QStringLiteral("flutter"));
        QCOMPARE(toQString(record["itemName"]), QStringLiteral("app"));
        QCOMPARE(toQString(record["path"]), appPath);
        QCOMPARE(record["spaceFreed"].get<qint64>(), appSize);
        // The stored cache still shows the size from the last scan: after the clean the list in
        // memory says 0 while the file says appSize. Code that reads the cache must not take it
        // for the current state.
        for (const Json &entry : data["projectCache"])
            if (toQString(entry["path"]) == appPath)
                QCOMPARE(entry["buildSize"].get<qint64>(), appSize);

        // A new scan forgets the clean state and finds the project without build output.
        scan(base() + QStringLiteral("/tree"));
        QVERIFY(hub().cleanedProjects.isEmpty());
        QVERIFY(hub().projectCleanOutput.isEmpty());
        QCOMPARE(findProject(hub(), appPath)->buildSize, 0);
    }

    void failedCleanRecordsNothing_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("vanishes");
        QTest::addColumn<QString>("outputStart");
        QTest::newRow("tool fails") << QStringLiteral("bad") << false << QStringLiteral("it broke");
        // The folder goes away between the scan and the clean, so the tool has no folder to run
        // in, and the hub must report that as output text beginning with "Error: ".
        QTest::newRow("folder vanished") << QStringLiteral("going") << true << QStringLiteral("Error: ");
    }
    void failedCleanRecordsNothing() {
        QFETCH(QString, folder);
        QFETCH(bool, vanishes);
        QFETCH(QString, outputStart);
        const QString dir = base() + QStringLiteral("/tree/") + folder;
        writeFile(dir + QStringLiteral("/pubspec.yaml"), kFlutterPubspec);
        writeFile(dir + QStringLiteral("/build/out"), 77);
        const qint64 held = bytesOnDisk(dir + QStringLiteral("/build"));
        // Confirms that the measure is space on disk, which is more than the 77 bytes written; the
        // size check after the failed clean relies on this number.
        QVERIFY(held > 77);
        scan(base() + QStringLiteral("/tree"));
        QCOMPARE(hub().projects.size(), 1);
        // A copy, because the project's path is still needed after the clean.
        const FlutterProject project = hub().projects.first();
        if (vanishes)
            QVERIFY(QDir(dir).removeRecursively());

        QFuture<void> done = hub().cleanProject(project);
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), kWait);
        // The default of true makes a missing entry fail too: a failed clean has to store an
        // explicit false.
        QCOMPARE(hub().cleanedProjects.value(project.path, true), false);
        QVERIFY2(hub().projectCleanOutput.value(project.path).startsWith(outputStart),
                 qPrintable(hub().projectCleanOutput.value(project.path)));
        // A failure leaves the size as scanned, even in the row where the folder itself is gone.
        QCOMPARE(hub().projects.first().buildSize, held);
        QCOMPARE(hub().lifetimeSpaceFreed(), 0);
        QCOMPARE(readDataFile(*m_db)["cleanHistory"].size(), size_t(0));
    }

    void secondCleanOfSameProjectIsRefused() {
        writeFile(base() + QStringLiteral("/tree/held/pubspec.yaml"), kFlutterPubspec);
        writeFile(base() + QStringLiteral("/tree/held/build/out"), 10);
        scan(base() + QStringLiteral("/tree"));
        const FlutterProject project = hub().projects.first();
        // The release file does not exist yet, so the tool waits in its loop and this clean is
        // sure to be running when the second one is asked for.
        QFuture<void> first = hub().cleanProject(project);
        QFuture<void> second = hub().cleanProject(project);
        // A refused clean gives back a future that is already finished, so a caller waiting on it
        // does not hang.
        QVERIFY(second.isFinished());
        QVERIFY(!first.isFinished());
        QVERIFY(hub().cleaningProjects.value(project.path));
        // An empty file is enough, since the script tests only for existence.
        writeFile(m_release, 0);
        QTRY_VERIFY_WITH_TIMEOUT(first.isFinished(), kWait);
        // A single start and end pair proves that the refused call never launched the tool.
        QCOMPARE(readAll(m_log), QByteArray("start held\nend held\n"));
        QCOMPARE(readDataFile(*m_db)["cleanHistory"].size(), size_t(1));
    }

    void cleanAllRunsOneAtATimeAndGoesOnAfterAFailure() {
        const QString tree = base() + QStringLiteral("/tree");
        // Sizes blocks apart, so that the sums tell which projects were cleaned.
        const QList<std::pair<QString, qint64>> layout{{QStringLiteral("p1"), 10000},
                                                       {QStringLiteral("bad"), 50000},
                                                       {QStringLiteral("p3"), 90000},
                                                       {QStringLiteral("empty"), 0}};
        QHash<QString, qint64> held;
        for (const auto &[name, size] : layout) {
            writeFile(tree + QLatin1Char('/') + name + QStringLiteral("/pubspec.yaml"), kFlutterPubspec);
            // The project named empty gets a pubspec but no build folder, so it is listed by the
            // scan while cleanAll has nothing to remove there.
            if (size > 0)
                writeFile(tree + QLatin1Char('/') + name + QStringLiteral("/build/out"), size);
            held.insert(name, bytesOnDisk(tree + QLatin1Char('/') + name + QStringLiteral("/build")));
        }
        // Made just now, these would count as active; with no active window none is passed by.
        m_db->setSetting(QStringLiteral("activeProjectDays"), QStringLiteral("0"));
        scan(tree);
        QCOMPARE(hub().projects.size(), 4);

        QFuture<void> all = hub().cleanAll();
        QVERIFY(hub().cleanAll().isFinished()); // a second press does not start another run
        QTRY_VERIFY_WITH_TIMEOUT(all.isFinished(), kWait);

        // Each run ends before the next starts, in the order found.
        QStringList expectedLog;
        // The expected log follows the hub's list, because the order in which the scan finds
        // folders need not be the order of the layout. As bad logs its end too, a run that stopped
        // at the failure would lack the lines of the projects after it.
        for (const FlutterProject &p : hub().projects)
            if (p.name != QLatin1String("empty"))
                expectedLog << QStringLiteral("start ") + p.name << QStringLiteral("end ") + p.name;
        QCOMPARE(QString::fromUtf8(readAll(m_log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expectedLog);

        // Hash equality also demands that empty is absent: a project passed over gets neither true
        // nor false.
        QHash<QString, bool> outcome;
        for (auto it = hub().cleanedProjects.cbegin(); it != hub().cleanedProjects.cend(); ++it)
            outcome.insert(QFileInfo(it.key()).fileName(), it.value());
        const QHash<QString, bool> expectedOutcome{
            {QStringLiteral("p1"), true}, {QStringLiteral("bad"), false}, {QStringLiteral("p3"), true}};
        QCOMPARE(outcome, expectedOutcome);
        // Only the two successes count as freed; the failed project's space stays reclaimable, and
        // the history gets two records, not three.
        QCOMPARE(hub().lifetimeSpaceFreed(), held.value("p1") + held.value("p3"));
        QCOMPARE(hub().totalReclaimable(), held.value("bad"));
        QCOMPARE(readDataFile(*m_db)["cleanHistory"].size(), size_t(2));
    }

    void cleanAllPassesByActiveProjects_data() {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QStringList>("cleanedByAll");
        QTest::addColumn<int>("skipped");
        QTest::newRow("a week") << QStringLiteral("7") << QStringList{QStringLiteral("idle")} << 1;
        QTest::newRow("no days: none active")
            << QStringLiteral("0") << QStringList{QStringLiteral("busy"), QStringLiteral("idle")} << 0;
    }
    void cleanAllPassesByActiveProjects() {
        QFETCH(QString, days);
        QFETCH(QStringList, cleanedByAll);
        QFETCH(int, skipped);
        const QString tree = base() + QStringLiteral("/tree");
        for (const QString &name : {QStringLiteral("busy"), QStringLiteral("idle")}) {
            writeFile(tree + u'/' + name + QStringLiteral("/pubspec.yaml"), kFlutterPubspec);
            writeFile(tree + u'/' + name + QStringLiteral("/lib/main.dart"), 10);
            writeFile(tree + u'/' + name + QStringLiteral("/build/out"), 100);
        }
        // Must come before the two fresh writes below, or they would be aged as well and busy
        // would look as old as idle.
        age(tree, 30);
        // Someone edits busy's code today; fresh build output says nothing of idle.
        writeFile(tree + QStringLiteral("/busy/lib/main.dart"), 20);
        writeFile(tree + QStringLiteral("/idle/build/new"), 10);
        // Stored before the scan, as the active flags are read straight after it.
        m_db->setSetting(QStringLiteral("activeProjectDays"), days);
        scan(tree);
        const QString busy = QDir::toNativeSeparators(tree + QStringLiteral("/busy"));
        // In the week row skipped is 1, so busy must be active; with 0 days it is 0, so the same
        // fresh edit must not make it active.
        QCOMPARE(findProject(hub(), busy)->active, skipped > 0);
        QVERIFY(!findProject(hub(), QDir::toNativeSeparators(tree + QStringLiteral("/idle")))->active);

        QFuture<void> all = hub().cleanAll();
        QTRY_VERIFY_WITH_TIMEOUT(all.isFinished(), kWait);
        QCOMPARE(hub().lastCleanAllSkipped, skipped);
        QStringList started;
        // Only start lines count, and mid(6) drops the six characters of "start ", so "start busy"
        // leaves "busy".
        for (const QString &line : QString::fromUtf8(readAll(m_log)).split(u'\n', Qt::SkipEmptyParts))
            if (line.startsWith(QLatin1String("start ")))
                started << line.mid(6);
        // The order of runs is not at issue here, so the names are sorted to match the
        // alphabetical lists in the rows.
        started.sort();
        QCOMPARE(started, cleanedByAll);
        QCOMPARE(QFileInfo::exists(busy + QStringLiteral("/build")), skipped > 0);

        // The project's own Clean still cleans it.
        QFuture<void> one = hub().cleanProject(*findProject(hub(), busy));
        QTRY_VERIFY_WITH_TIMEOUT(one.isFinished(), kWait);
        // In the row with 0 days cleanAll has already removed this folder, so only the week row
        // shows the single clean deleting it.
        QVERIFY(!QFileInfo::exists(busy + QStringLiteral("/build")));
    }

    void sortFollowsTheToggle() {
        makeProjectTree(base());
        scan(base() + QStringLiteral("/tree"));
        // Zeta stands after example, so this order cannot come from names in either letter case;
        // nobuild closes the list.
        const QStringList bySize{QStringLiteral("app"), QStringLiteral("example"), QStringLiteral("Zeta"),
                                 QStringLiteral("nobuild")};
        QVERIFY(hub().sortBySize);
        QCOMPARE(names(hub().sortedProjects()), bySize);
        QSignalSpy changed(&hub(), &AppProvider::changed);
        hub().toggleSort();
        // One toggle must send exactly one signal, and a second toggle brings the order by size
        // back.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!hub().sortBySize);
        // By character codes: upper-case letters first.
        QCOMPARE(names(hub().sortedProjects()),
                 QStringList({QStringLiteral("Zeta"), QStringLiteral("app"), QStringLiteral("example"),
                              QStringLiteral("nobuild")}));
        hub().toggleSort();
        QCOMPARE(names(hub().sortedProjects()), bySize);
    }

    void storageScanListsTheLargest() {
        const QHash<QString, qint64> sizes = makeHotspotTree(base());
        // A stopped project scan leaves the shared cancel flag set; the analysis still runs.
        hub().stopProjectScan();
        hub().startStorageScan(base() + QStringLiteral("/hot"));
        // State and list are read right after the call, so both must change before
        // startStorageScan returns.
        QCOMPARE(hub().storageScanState, ScanState::scanning);
        QVERIFY(hub().storageItems.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(hub().storageScanState == ScanState::done, kWait);
        QCOMPARE(hub().storageItems.size(), 60);
        QList<qint64> expected = sizes.values();
        std::sort(expected.begin(), expected.end(), std::greater<>());
        // Equal sizes may come in either order, so ranks are compared by size alone; the second
        // check then ties each path to its own size.
        for (int i = 0; i < 60; ++i) {
            QCOMPARE(hub().storageItems.at(i).size, expected.at(i));
            QCOMPARE(hub().storageItems.at(i).size, sizes.value(hub().storageItems.at(i).path));
        }

        hub().startStorageScan(QStringLiteral("/no/such/root"));
        // The 60 items of the earlier run must be gone as soon as the new one starts, so old
        // results are not shown for another root.
        QVERIFY(hub().storageItems.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(hub().storageScanState == ScanState::done, kWait);
        QVERIFY(hub().storageItems.isEmpty());
    }

    // A clean or a restore inside the analysed folder measures again the entries it touched;
    // the analysed folder's totals move with them, and a change elsewhere changes nothing.
    void storageFollowsCleansInside() {
        const QString root = base() + QStringLiteral("/an");
        const auto native = [root](const QString &below) { return QDir::toNativeSeparators(root + below); };
        writeFile(root + QStringLiteral("/cache/a.bin"), 50000);
        writeFile(root + QStringLiteral("/cache/b.bin"), 30000);
        writeFile(root + QStringLiteral("/keep/c.bin"), 20000);
        writeFile(root + QStringLiteral("/loose.bin"), 10000);
        writeFile(base() + QStringLiteral("/elsewhere/d.bin"), 1000);
        hub().startStorageScan(root);
        QTRY_VERIFY_WITH_TIMEOUT(hub().storageScanState == ScanState::done, kWait);
        // Puts name, size and number of children into one string per entry, so a single comparison
        // covers order, sizes and child counts.
        const auto listed = [this] {
            QStringList out;
            for (const StorageItem &item : hub().storageItems)
                out << QStringLiteral("%1 %2 %3").arg(item.name).arg(item.size).arg(item.children.size());
            return out;
        };
        // Sizes here are file lengths, not space on disk: cache is 50000 + 30000 = 80000, and the
        // whole is 80000 + 20000 + 10000 = 110000.
        QCOMPARE(listed(), (QStringList{"cache 80000 2", "keep 20000 1", "loose.bin 10000 0"}));
        QCOMPARE(hub().storageWhole.size, 110000);

        QVERIFY(QFile::remove(root + QStringLiteral("/cache/a.bin")));
        // The test has deleted the file itself; this call only tells the hub about it. The path
        // must be in native form, like the paths the hub lists.
        awaitFuture(hub()._recordClean(QStringLiteral("a.bin"), QStringLiteral("large_file"), 50000,
                                       native(QStringLiteral("/cache/a.bin"))));
        // The future covers the record, but the new measurement may arrive later, so the list is
        // polled. The whole then drops by the 50000 removed, to 60000.
        QTRY_COMPARE_WITH_TIMEOUT(listed(), (QStringList{"cache 30000 1", "keep 20000 1", "loose.bin 10000 0"}),
                                  kWait);
        QCOMPARE(hub().storageWhole.size, 60000);
        QCOMPARE(hub().storageWhole.entryCount, 3);

        // An entry cleaned away whole leaves the list; one that grew back is measured anew.
        QVERIFY(QDir(root + QStringLiteral("/keep")).removeRecursively());
        writeFile(root + QStringLiteral("/loose.bin"), 40000);
        awaitFuture(hub()._recordClean(QStringLiteral("keep"), QStringLiteral("fast_scan"), 20000,
                                       native(QStringLiteral("/keep"))));
        // Reports 0 bytes freed although the file grew from 10000 to 40000, so the right size can
        // come only from measuring again, not from subtracting the reported amount.
        awaitFuture(hub()._recordClean(QStringLiteral("loose.bin"), QStringLiteral("large_file"), 0,
                                       native(QStringLiteral("/loose.bin"))));
        // The list is put in order again after the change: loose.bin at 40000 now stands before
        // cache at 30000, and the whole is their sum, 70000.
        QTRY_COMPARE_WITH_TIMEOUT(listed(), (QStringList{"loose.bin 40000 0", "cache 30000 1"}), kWait);
        QCOMPARE(hub().storageWhole.size, 70000);
        QCOMPARE(hub().storageWhole.entryCount, 2);

        const QList<StorageItem> before = hub().storageItems;
        writeFile(root + QStringLiteral("/cache/unseen.bin"), 5000); // not told: stays as measured
        // If this clean outside the root set off a new measurement of cache, the unseen file would
        // raise it from 30000 to 35000 and the comparison below would fail.
        awaitFuture(hub()._recordClean(QStringLiteral("d.bin"), QStringLiteral("large_file"), 1000,
                                       QDir::toNativeSeparators(base() + QStringLiteral("/elsewhere/d.bin"))));
        // There is no signal to wait for when nothing should happen, so a short pause gives an
        // unwanted update time to show.
        QTest::qWait(200);
        QVERIFY(hub().storageItems == before);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the generated .moc has to be included here,
// after the class.
QTEST_GUILESS_MAIN(TestFlutterHub)
#include "tst_flutter_hub.moc"
