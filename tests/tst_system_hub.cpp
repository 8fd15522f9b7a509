#include "hub/app_provider.h"
#include "system_fixture.h"
#include "test_support.h"
#include "undeletable_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace quenra;
using namespace quenra::test;

namespace {

QStringList ids(const QList<CleanTarget> &targets) {
    QStringList out;
    for (const CleanTarget &t : targets)
        out << t.id;
    return out;
}

// Waits on the event loop until the hub's operation has finished.
bool await(const QFuture<void> &future) {
    // A copied QFuture shares its state with the caller's, so this one finishes when the original
    // does.
    QFuture<void> f = future;
    // Events keep being processed while waiting. After 20 seconds the result is false, so a stuck
    // operation fails the caller's QVERIFY instead of hanging the run.
    return QTest::qWaitFor([&] { return f.isFinished(); }, 20000);
}

// Keeps the order of getCleanHistory() and drops records of other types, so the counts in the
// tests cover system cleaning only.
QList<CleanRecord> systemRecords(const DatabaseService &db) {
    QList<CleanRecord> out;
    for (const CleanRecord &r : db.getCleanHistory()) {
        if (r.type == "system")
            out << r;
    }
    return out;
}

} // namespace

class TestSystemHub : public QObject {
    Q_OBJECT

    std::unique_ptr<SystemFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_dataDir;
    std::unique_ptr<DatabaseService> m_db;

    // Valid only between init() and cleanup(), as the pointer is empty outside them.
    SystemFixture &f() { return *m_fixture; }

private slots:
    void init() {
        m_fixture = std::make_unique<SystemFixture>();
        m_dataDir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<DatabaseService>();
        QCOMPARE(m_db->init(m_dataDir->path()), QString());
        // Cleaning the recycle target goes through PowerShell, so the fake has to be in place
        // before a test starts a clean.
        f().fakePowershell();
    }

    void cleanup() {
        // The database goes before the directory it was opened in: Windows refuses to delete files
        // that are still open, and the directory could then not be removed.
        m_db.reset();
        m_dataDir.reset();
        m_fixture.reset();
    }

    void initBuildsAndMeasuresOnce() {
        writeFile(f().temp + "/a.tmp", 1000);
        writeFile(f().local + "/Google/Chrome/User Data/Default/Cache/x", 300);
        writeFile(f().local + "/Google/Chrome/User Data/Default/GPUCache/y/z", 200);
        writeFile(f().windows + "/Prefetch/APP.pf", 70);
        const qint64 temp = bytesOnDisk(f().temp);
        const qint64 chrome = bytesOnDisk(f().local + "/Google/Chrome/User Data/Default/Cache") +
                              bytesOnDisk(f().local + "/Google/Chrome/User Data/Default/GPUCache");
        QVERIFY(temp > 1000 && chrome > 500);
        AppProvider hub(m_db.get());
        QCOMPARE(hub.totalSystemReclaimable(), qint64(0));

        // What a screen sees at each notification: the unmeasured list first, then the scan.
        QStringList seen;
        connect(&hub, &AppProvider::changed, this, [&] {
            QStringList sizes;
            for (const CleanTarget &t : std::as_const(hub.systemTargets))
                sizes << t.sizeFormatted();
            if (seen.isEmpty())
                seen << QString::number(hub.systemTargets.size()) << sizes.join(u' ');
            if (hub.systemScanning && !seen.contains("scanning"))
                seen << "scanning";
        });
        const QFuture<void> first = hub.initSystemTargets();
        QCOMPARE(hub.systemTargets.size(), 19);
        QVERIFY(await(first));
        QCOMPARE(seen,
                 (QStringList{"19", QStringList(19, QString::fromUtf8("\u2014")).join(u' '), "scanning"}));
        QVERIFY(!hub.systemScanning);

        QCOMPARE(hub.systemTarget("win_temp")->sizeBytes, temp); // TEMP and L\Temp: one folder
        QCOMPARE(hub.systemTarget("chrome_cache")->sizeBytes, chrome);
#ifdef _WIN32
        // Windows' own temp and prefetch folders are fixed places on this machine, not the
        // fixture's: measured, whatever they hold.
        const qint64 fixed =
            hub.systemTarget("win_sys_temp")->sizeBytes + hub.systemTarget("win_prefetch")->sizeBytes;
        QVERIFY(hub.systemTarget("win_sys_temp")->sizeBytes >= 0 &&
                hub.systemTarget("win_prefetch")->sizeBytes >= 0);
#else
        const qint64 fixed = bytesOnDisk(f().windows + "/Prefetch");
        QVERIFY(fixed > 70);
        QCOMPARE(hub.systemTarget("win_prefetch")->sizeBytes, fixed);
#endif
        QCOMPARE(hub.systemTarget("recycle")->sizeBytes, qint64(0));
        QCOMPARE(hub.systemTarget("npm_cache")->sizeFormatted(), QString("0 B"));
        for (const CleanTarget &t : std::as_const(hub.systemTargets))
            QVERIFY(!t.isScanning);
        QCOMPARE(hub.totalSystemReclaimable(), temp + chrome + fixed);

        // Opening the screen again neither rebuilds nor measures.
        writeFile(f().temp + "/b.tmp", 5);
        const qint64 grown = bytesOnDisk(f().temp);
        QVERIFY(grown > temp);
        QSignalSpy changed(&hub, &AppProvider::changed);
        seen.clear();
        QVERIFY(await(hub.initSystemTargets()));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(hub.systemTarget("win_temp")->sizeBytes, temp);

        QVERIFY(await(hub.scanAllSystemTargets()));
        QCOMPARE(hub.systemTarget("win_temp")->sizeBytes, grown);
    }

    // Qt Test pairs this with the test of the same name through the _data suffix and runs that
    // test once per row, with init() and cleanup() around each.
    void targetsByCategoryKeepsListOrder_data() {
        QTest::addColumn<CleanCategory>("category");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("system") << CleanCategory::system
                                << QStringList{"win_temp",     "win_sys_temp",    "recycle",
                                               "win_prefetch", "thumbnail_cache", "recent_files"};
        QTest::newRow("browser") << CleanCategory::browser
                                 << QStringList{"chrome_cache", "edge_cache", "firefox_cache"};
        QTest::newRow("development") << CleanCategory::development
                                     << QStringList{
                                            "gradle_cache",         "npm_cache", "pip_cache", "vscode_cache",
                                            "android_studio_cache", "idea_cache"};
        QTest::newRow("flutter") << CleanCategory::flutter
                                 << QStringList{"pub_cache_hosted", "pub_cache_git", "flutter_engine_cache",
                                                "dart_tool_cache"};
    }

    void targetsByCategoryKeepsListOrder() {
        QFETCH(CleanCategory, category);
        QFETCH(QStringList, expected);
        AppProvider hub(m_db.get());
        // Before the list is built a category is simply empty.
        QVERIFY(hub.targetsByCategory(category).isEmpty());
        QVERIFY(await(hub.initSystemTargets()));
        QCOMPARE(ids(hub.targetsByCategory(category)), expected);
    }

    void cleanRecordsOnlyWhatWent() {
        writeFile(f().temp + "/a.tmp", 100);
        writeFile(f().temp + "/b.tmp", 100);
        writeFile(f().temp + "/dir/c.tmp", 100);
        writeFile(f().temp + "/locked.tmp", 50);
        const qint64 all = bytesOnDisk(f().temp);
        const qint64 stays = bytesOnDisk(f().temp + "/locked.tmp");
        QVERIFY(stays > 50 && all - stays > 300);
        UndeletableFile locked(f().temp + "/locked.tmp");
        if (!locked.ok())
            QSKIP(UndeletableFile::whyNot());
        AppProvider hub(m_db.get());
        QVERIFY(await(hub.initSystemTargets()));
        QCOMPARE(hub.systemTarget("win_temp")->sizeBytes, all);

        QVERIFY(await(hub.cleanSystemTarget("win_temp")));

        const CleanTarget *t = hub.systemTarget("win_temp");
        QVERIFY(!t->isCleaning);
        QCOMPARE(t->isCleaned, std::optional<bool>(true));
        // TEMP and L\Temp are one folder, emptied once: the locked file is met once.
        const QString line = QDir::toNativeSeparators(f().temp + "/locked.tmp") + ": ";
        const QStringList lines = t->resultMessage.value_or(QString()).split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QString("Deleted 3 items."));
        QVERIFY2(lines.at(1).startsWith(line), qPrintable(*t->resultMessage));
        QCOMPARE(t->sizeBytes, stays);
        QCOMPARE(hub.totalSystemReclaimable(), stays);

        const QList<CleanRecord> records = systemRecords(*m_db);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().itemName, QString("Windows Temp"));
        QCOMPARE(records.first().spaceFreed, all - stays);
        QCOMPARE(records.first().path, QDir::toNativeSeparators(f().temp));
        QCOMPARE(hub.todaySpaceFreed(), all - stays);
    }

    void failedCleanKeepsTheTargetReclaimable() {
        writeFile(f().roaming + "/npm-cache/a", 40);
        writeFile(f().roaming + "/npm-cache/b", 60);
        const qint64 held = bytesOnDisk(f().roaming + "/npm-cache");
        QVERIFY(held > 100);
        UndeletableFile a(f().roaming + "/npm-cache/a");
        UndeletableFile b(f().roaming + "/npm-cache/b");
        if (!a.ok() || !b.ok())
            QSKIP(UndeletableFile::whyNot());
        AppProvider hub(m_db.get());
        QVERIFY(await(hub.initSystemTargets()));

        QVERIFY(await(hub.cleanSystemTarget("npm_cache")));

        const CleanTarget *t = hub.systemTarget("npm_cache");
        QCOMPARE(t->isCleaned, std::optional<bool>(false));
        QVERIFY2(t->resultMessage->startsWith("Deleted 0 items.\n"), qPrintable(*t->resultMessage));
        QCOMPARE(t->sizeBytes, held);
        QCOMPARE(hub.totalSystemReclaimable(), held);
        QVERIFY(systemRecords(*m_db).isEmpty());
    }

    // The Recycle Bin target shows what the bin holds, by the one measure the Dashboard shows
    // too, and emptying it records what that freed. An empty bin is still offered and cleaned.
    // On Windows the shell empties it (PowerShell) and its own figure is measured before and
    // after; elsewhere the desktop trash is emptied and what the deletion freed counted.
    void recycleBinIsMeasuredAndEmptied_data() {
        QTest::addColumn<qint64>("size"); // of the one file in the bin; 0 for an empty bin
        QTest::newRow("empty") << qint64(0);
        QTest::newRow("holding a file") << qint64(70000);
    }
    void recycleBinIsMeasuredAndEmptied() {
        QFETCH(qint64, size);
#ifdef _WIN32
        if (size > 0)
            QSKIP("the shell's bin is filled only by the shell; the desktop trash stands for it elsewhere");
#endif
        if (size > 0)
            f().trashed("movie.mkv", noise(size, 7));
        const qint64 inBin = size > 0 ? bytesOnDisk(f().trash + "/files") + bytesOnDisk(f().trash + "/info") : 0;
        QVERIFY(inBin >= size);
        AppProvider hub(m_db.get());
        QVERIFY(await(hub.initSystemTargets()));
        const CleanTarget *t = hub.systemTarget("recycle");
        QCOMPARE(t->sizeBytes, hub.recycleBinBytes);
        QCOMPARE(t->sizeBytes, inBin);
        QCOMPARE(hub.totalSystemReclaimable(), inBin);
        QVERIFY(hub.cleanAllCandidates().contains("recycle") == (inBin > 0));

        QVERIFY(await(hub.cleanSystemTarget("recycle")));

#ifdef _WIN32
        QVERIFY(QFileInfo::exists(f().powershellLog));
#else
        QVERIFY(!QFileInfo::exists(f().powershellLog));
        QVERIFY(QDir(f().trash + "/files").isEmpty());
        QVERIFY(QDir(f().trash + "/info").isEmpty());
#endif
        t = hub.systemTarget("recycle");
        QCOMPARE(t->isCleaned, std::optional<bool>(true));
        QCOMPARE(t->resultMessage, std::optional<QString>("Recycle Bin emptied successfully."));
        QCOMPARE(t->sizeBytes, qint64(0));
        QCOMPARE(t->freedBytes, inBin);
        QCOMPARE(hub.cleanTally("system").freed, inBin);
        QTRY_COMPARE(hub.recycleBinBytes, qint64(0));
        const QList<CleanRecord> records = systemRecords(*m_db);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().itemName, QString("Recycle Bin"));
        QCOMPARE(records.first().spaceFreed, inBin);
        QCOMPARE(records.first().path, QString());
        QCOMPARE(m_db->getTodaySpaceFreed(), inBin);
    }

    // What else fills or empties the bin (a file moved there, another program) shows in the
    // target as soon as the bin is measured again.
    void recycleBinTargetFollowsTheBin() {
#ifdef _WIN32
        QSKIP("the shell's bin is filled only by the shell; the desktop trash stands for it elsewhere");
#endif
        AppProvider hub(m_db.get());
        QVERIFY(await(hub.initSystemTargets()));
        QCOMPARE(hub.systemTarget("recycle")->sizeBytes, qint64(0));
        f().trashed("later.iso", noise(9000, 3));
        const qint64 inBin = bytesOnDisk(f().trash + "/files") + bytesOnDisk(f().trash + "/info");
        hub.measureRecycleBin();
        QTRY_COMPARE(hub.recycleBinBytes, inBin);
        QCOMPARE(hub.systemTarget("recycle")->sizeBytes, inBin);
        QCOMPARE(hub.totalSystemReclaimable(), inBin);
        // The Dashboard's reclaimable counts it too, once.
        QCOMPARE(hub.reclaimableEverywhere(), inBin);
    }

    void secondRequestWhileCleaningIsIgnored() {
        const QString gate = f().tmp.filePath("gate");
        // This fake waits for the gate file, which keeps the first clean running while the second
        // request is made.
        f().fakePowershell(0, {}, gate);
        AppProvider hub(m_db.get());
        QVERIFY(await(hub.initSystemTargets()));
        const QFuture<void> first = hub.cleanSystemTarget("recycle");
        // The flag is set before the call returns, without a turn of the event loop; the second
        // request depends on that to be turned away.
        QVERIFY(hub.systemTarget("recycle")->isCleaning);
        const QFuture<void> second = hub.cleanSystemTarget("recycle");
        // An ignored request still gives a finished future, so callers can await it as usual.
        QVERIFY(second.isFinished());
        // Creating the file is what matters, so it may be empty.
        writeFile(gate, 0);
        QVERIFY(await(first));
        QVERIFY(!hub.systemTarget("recycle")->isCleaning);
        QCOMPARE(systemRecords(*m_db).size(), 1);
    }

    void cleanAllTakesMeasuredUncleanedTargets() {
        writeFile(f().temp + "/a.tmp", 10);
        writeFile(f().roaming + "/Code/CachedData/b", 20);
        writeFile(f().profile + "/.dart_tool/c", 30);
        AppProvider hub(m_db.get());
        QVERIFY(await(hub.initSystemTargets()));
        QVERIFY(await(hub.cleanSystemTarget("dart_tool_cache")));
        QFile::remove(f().powershellLog);
        // Cleaned before and filled again: still not offered again.
        writeFile(f().profile + "/.dart_tool/d", 40);
        const qint64 dart = bytesOnDisk(f().profile + "/.dart_tool");
        const qint64 others = bytesOnDisk(f().temp) + bytesOnDisk(f().roaming + "/Code/CachedData");
        QVERIFY(dart > 40 && others > 30);
        QVERIFY(await(hub.scanAllSystemTargets()));
        QCOMPARE(hub.systemTarget("dart_tool_cache")->sizeBytes, dart);
        QCOMPARE(hub.totalSystemReclaimable(), others + dart);

        QVERIFY(await(hub.cleanAllSystemTargets()));

        QStringList cleaned;
        for (const CleanTarget &t : std::as_const(hub.systemTargets)) {
            if (t.isCleaned.has_value())
                cleaned << t.id;
        }
        QCOMPARE(cleaned, (QStringList{"win_temp", "vscode_cache", "dart_tool_cache"}));
        QVERIFY2(!QFileInfo::exists(f().powershellLog), "the Recycle Bin is left out");
        QCOMPARE(systemRecords(*m_db).size(), 3);
        QCOMPARE(hub.totalSystemReclaimable(), dart);
        QVERIFY(QFileInfo::exists(f().profile + "/.dart_tool/d"));

        // Nothing left to clean: nothing happens.
        QSignalSpy changed(&hub, &AppProvider::changed);
        QVERIFY(await(hub.cleanAllSystemTargets()));
        QCOMPARE(changed.count(), 0);
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop for the waits and needs
// no display.
QTEST_GUILESS_MAIN(TestSystemHub)
#include "tst_system_hub.moc"
