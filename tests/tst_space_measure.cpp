// What a folder is worth by the one measure of space: bytes on disk, each hard-linked file
// once and only when no link stays outside, links adding nothing at any depth, an unreadable
// folder walked past and counted.

#include "fast_scan_fixture.h"
#include "fs/file_status.h"
#include "fs/nesting.h"
#include "fs/qt_path.h"
#include "fs/safe_delete.h"
#include "fs/walker.h"
#include "hub_fixture.h"
#include "permission_guard.h"
#include "projects/scanner_service.h"
#include "system/system_cleaner_service.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace quenra;
using namespace quenra::test;

namespace {

// Windows listings give lengths and attributes only: the walker takes a plain file's length in
// whole clusters and cannot tell hard links apart, so these cases are for systems whose
// listings carry each file's blocks and links.
#ifdef _WIN32
#define SKIP_WHERE_LISTINGS_GIVE_LENGTHS_ONLY() QSKIP("Windows listings carry no allocation or link count")
#else
#define SKIP_WHERE_LISTINGS_GIVE_LENGTHS_ONLY() static_cast<void>(0)
#endif

qint64 onDisk(const QString &file) {
    const auto status = fs::statNoFollow(fs::toNative(file));
    return status ? status->allocated : -1;
}

} // namespace

class TestSpaceMeasure : public QObject {
    Q_OBJECT

private slots:
    // Before any walk starts the threads that read ahead: they keep the rights they start with.
    void initTestCase() { dropPermissionOverride(); }

    // A sparse file occupies what was written, not its length; the measure and what deleting
    // it frees agree.
    void sparseFileCountsItsBlocks() {
        SKIP_WHERE_LISTINGS_GIVE_LENGTHS_ONLY();
        QTemporaryDir tmp;
        const QString file = tmp.filePath("d/sparse.bin");
        QDir().mkpath(tmp.filePath("d"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(64 * 1024 * 1024));
        QVERIFY(f.seek(1024 * 1024));
        QVERIFY(f.write(QByteArray(4096, 'x')) == 4096);
        f.close();
        const qint64 occupied = onDisk(file);
        QVERIFY(occupied > 0);
        if (occupied >= 64 * 1024 * 1024)
            QSKIP("this file system keeps no sparse files");
        const fs::FolderMeasure measure = fs::measureFolder(fs::toNative(tmp.filePath("d")));
        QCOMPARE(measure.allocated, occupied);
        QCOMPARE(measure.length, qint64(64 * 1024 * 1024));
        const fs::DeleteOutcome gone = fs::SafeDelete::remove(tmp.filePath("d"), fs::RemoveMode::ContentsOnly);
        QVERIFY(gone.ok());
        QCOMPARE(gone.bytesRemoved, occupied);
    }

    // Two names of one file inside count once; a name left outside keeps the data, so the
    // folder frees nothing of it. Measuring agrees with deleting.
    void hardLinksCountOnceAndOnlyWhenAllAreInside_data() {
        QTest::addColumn<bool>("secondInside");
        QTest::newRow("both names inside") << true;
        QTest::newRow("one name outside") << false;
    }
    void hardLinksCountOnceAndOnlyWhenAllAreInside() {
        SKIP_WHERE_LISTINGS_GIVE_LENGTHS_ONLY();
        QFETCH(bool, secondInside);
        QTemporaryDir tmp;
        writeFile(tmp.filePath("d/a/data.bin"), 40000);
        writeFile(tmp.filePath("d/plain.bin"), 9000);
        const QString second = secondInside ? tmp.filePath("d/b/again.bin") : tmp.filePath("outside/again.bin");
        QDir().mkpath(QFileInfo(second).absolutePath());
        if (!makeHardLink(tmp.filePath("d/a/data.bin"), second))
            QSKIP("no hard links here");
        const qint64 linked = onDisk(tmp.filePath("d/a/data.bin"));
        const qint64 plain = onDisk(tmp.filePath("d/plain.bin"));
        const qint64 expected = plain + (secondInside ? linked : 0);
        const fs::NativeString folder = fs::toNative(tmp.filePath("d"));
        QCOMPARE(fs::dirSize(folder), expected);
        QCOMPARE(fs::dirSizes({folder}), std::vector<std::int64_t>{expected});
        const fs::DeleteOutcome gone = fs::SafeDelete::remove(tmp.filePath("d"), fs::RemoveMode::ContentsOnly);
        QVERIFY(gone.ok());
        QCOMPARE(gone.bytesRemoved, expected);
    }

    // A link adds nothing to any folder at any depth, to a file or to a folder.
    void linksAddNothingToHotspots() {
        QTemporaryDir tmp;
        const QString root = tmp.filePath("root");
        writeFile(tmp.filePath("big.bin"), 5 * 1024 * 1024);
        writeFile(root + "/top/own.bin", 10000);
        QUENRA_LINK_OR_SKIP(tmp.filePath("big.bin"), root + "/top/one-down.lnk");
        QVERIFY(QDir().mkpath(root + "/top/deeper"));
        QUENRA_LINK_OR_SKIP(tmp.filePath("big.bin"), root + "/top/deeper/two-down.lnk");
        QUENRA_LINK_OR_SKIP(tmp.filePath("big.bin"), root + "/at-top.lnk");
        const QList<StorageItem> items = ScannerService().getStorageHotspots(root);
        qint64 top = -1, atTop = -1;
        for (const StorageItem &item : items) {
            if (item.name == "top")
                top = item.size;
            if (item.name == "at-top.lnk")
                atTop = item.size;
        }
        QCOMPARE(top, qint64(10000));
        QCOMPARE(atTop, qint64(0));
    }

    // Sizes never stop at an unreadable folder: what can be read is counted, the folder named.
    void unreadableFolderIsWalkedPastAndNamed() {
        QUENRA_SKIP_WITHOUT_PERMISSIONS();
        QTemporaryDir tmp;
        writeFile(tmp.filePath("d/a/before.bin"), 8000);
        writeFile(tmp.filePath("d/m/locked/hidden.bin"), 8000);
        writeFile(tmp.filePath("d/z/after.bin"), 8000);
        const qint64 readable = onDisk(tmp.filePath("d/a/before.bin")) + onDisk(tmp.filePath("d/z/after.bin"));
        QVERIFY(makeUnreadable(tmp.filePath("d/m/locked")));
        const fs::FolderMeasure measure = fs::measureFolder(fs::toNative(tmp.filePath("d")));
        QCOMPARE(measure.allocated, readable);
        QCOMPARE(measure.unreadable, std::uint64_t(1));
        QCOMPARE(measure.firstUnreadable.size(), std::size_t(1));
        QCOMPARE(fs::fromNative(measure.firstUnreadable.front()), QDir::toNativeSeparators(tmp.filePath("d/m/locked")));
        std::vector<std::uint64_t> unreadable;
        QCOMPARE(fs::dirSizes({fs::toNative(tmp.filePath("d"))}, nullptr, nullptr, &unreadable),
                 std::vector<std::int64_t>{readable});
        QCOMPARE(unreadable, std::vector<std::uint64_t>{1});
        makeReadable(tmp.filePath("d/m/locked"));
    }

    // An estimate that stopped at the cap is marked, then measured in full once the scan ends:
    // what is shown and selected is the folder's real size, never the cap.
    void cappedEstimatesAreMeasuredInFull() {
        ProfileFixture profile;
        HubFixture fixture;
        QCOMPARE(fixture.open(), QString());
        const QString cache = profile.profile + "/.gradle/caches";
        for (int i = 0; i < 6; ++i)
            writeFile(cache + QStringLiteral("/f%1.bin").arg(i), 40000);
        const qint64 full = fs::dirSize(fs::toNative(cache));
        AppProvider &hub = *fixture.hub;
        hub.fastScanService.setEstimateCap(16384);
        bool sawCapped = false;
        QObject::connect(&hub, &AppProvider::changed, &hub, [&] {
            for (const FastScanItem &item : hub.fastScanItems)
                if (item.path.endsWith("caches") && item.sizeCapped)
                    sawCapped = item.sizeBytes > 16384 && item.sizeBytes < full;
        });
        hub.startFastScan();
        QTRY_VERIFY(hub.fastScanState == ScanState::done);
        const auto gradle = [&]() -> const FastScanItem * {
            for (const FastScanItem &item : hub.fastScanItems)
                if (QDir::fromNativeSeparators(item.path) == cache)
                    return &item;
            return nullptr;
        };
        QVERIFY(gradle());
        QTRY_VERIFY(!gradle()->sizeCapped);
        QVERIFY(sawCapped);
        QCOMPARE(gradle()->sizeBytes, full);
    }

    // What came back out of the Recycle Bin was not cleaned: it leaves the day's and lifetime
    // totals, once, and stays listed.
    void restoredRecordsCountAsNothing() {
        HubFixture fixture;
        QCOMPARE(fixture.open(), QString());
        DatabaseService &db = *fixture.db;
        CleanRecord kept = makeRecord("kept.bin", "large_file", 7000, QDateTime::currentDateTime());
        CleanRecord back = makeRecord("back.bin", "large_file", 5000, QDateTime::currentDateTime());
        back.inBin = {{"/p/back.bin", "/bin/back.bin"}};
        back.bytesInBin = 5000;
        db.addCleanRecord(kept);
        db.addCleanRecord(back);
        db.flush();
        QCOMPARE(db.getLifetimeSpaceFreed(), qint64(12000));
        db.markRestored(back.id, QDateTime::currentDateTime());
        db.markRestored(back.id, QDateTime::currentDateTime());
        db.flush();
        QCOMPARE(db.getTodaySpaceFreed(), qint64(7000));
        QCOMPARE(db.getLifetimeSpaceFreed(), qint64(7000));
        const QList<DaySummary> days = db.getDaySummaries();
        QCOMPARE(days.size(), 1);
        QCOMPARE(days.first().count, 1);
        QCOMPARE(days.first().totalFreed, qint64(7000));
        QCOMPARE(days.first().records.size(), 2);
    }

    // After System Clean empties the npm cache, Fast Scan's finding for that folder shows what
    // is there now, and the Dashboard's figure counts the folder once throughout.
    void anotherFeaturesCleanUpdatesOverlappingFindings() {
        ProfileFixture profile;
        HubFixture fixture;
        QCOMPARE(fixture.open(), QString());
        const QString npm = profile.roaming + "/npm-cache";
        writeFile(npm + "/_cacache/a.bin", 50000);
        writeFile(npm + "/_cacache/b.bin", 30000);
        const qint64 full = fs::dirSize(fs::toNative(npm));
        AppProvider &hub = *fixture.hub;
        hub.startFastScan();
        QTRY_VERIFY(hub.fastScanState == ScanState::done);
        const auto finding = [&]() -> const FastScanItem * {
            for (const FastScanItem &item : hub.fastScanItems)
                if (QDir::fromNativeSeparators(item.path) == npm)
                    return &item;
            return nullptr;
        };
        QVERIFY(finding());
        QCOMPARE(finding()->sizeBytes, full);
        QFuture<void> measured = hub.initSystemTargets();
        QTRY_VERIFY(measured.isFinished());
        QCOMPARE(hub.systemTarget("npm_cache")->sizeBytes, full);
        // One folder named by two features counts once in what can be reclaimed.
        QVERIFY(hub.reclaimableEverywhere() >= full);
        QVERIFY(hub.reclaimableEverywhere() < 2 * full);
        QFuture<void> cleaned = hub.cleanSystemTarget("npm_cache");
        QTRY_VERIFY(cleaned.isFinished());
        QTRY_COMPARE(finding()->sizeBytes, qint64(0));
        QCOMPARE(hub.systemTarget("npm_cache")->sizeBytes, qint64(0));
    }

    // TEMP pointing at %LOCALAPPDATA%\Temp (the usual set-up) makes one folder of the Temp target.
    void temporaryFolderNamedTwiceIsListedOnce() {
        ProfileFixture profile;
        EnvGuard temp("TEMP", QFile::encodeName(QDir::toNativeSeparators(profile.local + "/Temp/")));
        for (const CleanTarget &target : SystemCleanerService::buildTargets()) {
            QStringList places;
            for (const QString &path : target.paths)
                places << QDir::cleanPath(QDir::fromNativeSeparators(path));
            places.removeDuplicates();
            QCOMPARE(places.size(), target.paths.size());
        }
    }

    // Storage marks the entries holding folders it could not read, top folders and below.
    void hotspotsMarkWhatCouldNotBeRead() {
        QUENRA_SKIP_WITHOUT_PERMISSIONS();
        QTemporaryDir tmp;
        const QString root = tmp.filePath("root");
        writeFile(root + "/open/a.bin", 9000);
        writeFile(root + "/deep/sub/locked/x.bin", 9000);
        writeFile(root + "/deep/sub/y.bin", 9000);
        writeFile(root + "/shut/z.bin", 9000);
        QVERIFY(makeUnreadable(root + "/deep/sub/locked"));
        QVERIFY(makeUnreadable(root + "/shut"));
        QHash<QString, StorageItem> byName;
        for (const StorageItem &item : ScannerService().getStorageHotspots(root))
            byName.insert(item.name, item);
        makeReadable(root + "/deep/sub/locked");
        makeReadable(root + "/shut");
        QCOMPARE(byName.value("open").unreadable, quint64(0));
        QCOMPARE(byName.value("deep").unreadable, quint64(1));
        QCOMPARE(byName.value("deep").allocatedBytes, onDisk(root + "/deep/sub/y.bin"));
        QCOMPARE(byName.value("shut").unreadable, quint64(1));
    }

    // Totals count a folder inside another listed one, or listed twice, once.
    void nestedFindingsCountOnce_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<qint64>("total");
        const QString r = QDir::tempPath() + "/q";
        QTest::newRow("model cache inside its cache")
            << QStringList{r + "/.cache/huggingface/hub", r + "/.cache/huggingface"} << QList<qint64>{800, 1000}
            << QList<int>{1, -1} << qint64(1000);
        QTest::newRow("one folder twice") << QStringList{r + "/Pub/Cache", r + "/Pub/Cache/"}
                                          << QList<qint64>{500, 500} << QList<int>{-1, 0} << qint64(500);
        QTest::newRow("a name that only starts alike")
            << QStringList{r + "/npm", r + "/npm-cache"} << QList<qint64>{10, 20} << QList<int>{-1, -1}
            << qint64(30);
        QTest::newRow("three deep") << QStringList{r + "/a/b/c", r + "/a", r + "/a/b"}
                                    << QList<qint64>{1, 7, 3} << QList<int>{1, -1, 1} << qint64(7);
    }
    void nestedFindingsCountOnce() {
        QFETCH(QStringList, paths);
        QFETCH(QList<qint64>, sizes);
        QFETCH(QList<int>, held);
        QFETCH(qint64, total);
        QCOMPARE(fs::containers(paths), held);
        QCOMPARE(fs::countedOnce(paths, sizes), total);
    }

    // Many changed places asked at once answer as overlaps() asked of each: a place itself, one
    // inside it or one holding it; a name that only starts alike, or a sibling, is apart.
    void placeSetAnswersAsOverlaps_data() {
        QTest::addColumn<QStringList>("places"); // $R: a folder of the test, $TOP its drive's root
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("overlaps");
        QTest::newRow("the place") << QStringList{"$R/a/b"} << "$R/a/b" << true;
        QTest::newRow("inside it") << QStringList{"$R/x", "$R/a/b"} << "$R/a/b/c/file.bin" << true;
        QTest::newRow("holding it") << QStringList{"$R/a/b/c/file.bin"} << "$R/a" << true;
        QTest::newRow("a name that only starts alike") << QStringList{"$R/npm"} << "$R/npm-cache/x" << false;
        QTest::newRow("a sibling") << QStringList{"$R/a/b", "$R/a/c/d"} << "$R/a/e" << false;
        QTest::newRow("a trailing separator and a detour") << QStringList{"$R/a/b/"} << "$R/a/x/../b/y" << true;
        QTest::newRow("the root holds all") << QStringList{"$TOP"} << "$R/a" << true;
        QTest::newRow("nothing changed") << QStringList{} << "$R/a" << false;
#ifdef _WIN32
        QTest::newRow("letters in any case, either separator")
            << QStringList{"$R\\Cache\\NPM"} << "$R/cache/npm/x" << true;
#endif
    }
    void placeSetAnswersAsOverlaps() {
        QFETCH(QStringList, places);
        QFETCH(QString, path);
        QFETCH(bool, overlaps);
        const QString r = QDir::tempPath() + "/q";
        const QString top = r.left(r.indexOf(u'/') + 1); // "/", or "C:/"
        for (QString &place : places)
            place.replace("$R", r).replace("$TOP", top);
        path.replace("$R", r);
        QCOMPARE(fs::PlaceSet(places).overlaps(path), overlaps);
        const bool each = std::any_of(places.cbegin(), places.cend(),
                                      [&](const QString &p) { return fs::overlaps(p, path); });
        QCOMPARE(each, overlaps);
    }
};

QTEST_GUILESS_MAIN(TestSpaceMeasure)
#include "tst_space_measure.moc"
