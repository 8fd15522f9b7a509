/*
 * Builds small Laravel project trees in temporary folders and checks how they are found, measured
 * and emptied, first through LaravelScannerService directly and then through the hub. The service
 * works by project path and table key and answers with success, text and bytesRemoved. The hub
 * takes relative paths, runs the work in the background and keeps the outcome in maps and in the
 * clean history. Expected sizes come from bytesOnDisk, taken before a clean because the files are
 * gone afterwards. Hub tests must let the event loop run until the scan or clean reports its end.
 */
#include "git_laravel_fixtures.h"
#include "test_support.h"
#include "undeletable_file.h"

#include "hub/app_provider.h"
#include "laravel/laravel_clean_item.h"
#include "laravel/laravel_scanner_service.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace quenra;
using namespace quenra::test;

namespace {

// Turns scan results into the fixture's own type so that one QCOMPARE covers name, path and the
// four sizes. The fields are filled by position, so their order must follow ExpectedProject.
QList<ExpectedProject> scanned(const QList<LaravelProject> &projects) {
    QList<ExpectedProject> out;
    for (const LaravelProject &p : projects)
        out.push_back(
            {p.name, p.path, p.vendorSize, p.nodeModulesSize, p.storageCacheSize, p.bootstrapCacheSize});
    // Sorting by path makes the comparison independent of the order in which projects were found.
    // The fixture's list is compared as it comes, so it has to be in path order too.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
    return out;
}

// Hidden is needed to see .gitignore on Unix, and System to see links whose target is gone;
// without them a leftover could go unnoticed. A missing folder gives an empty list, just like an
// empty one.
QStringList entriesOf(const QString &folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

// Qt Test runs the private slots as test cases and feeds a slot from the _data slot of the same
// name. firstScan sits outside that section, so it is a plain helper and not a test.
class TestLaravelCleaner : public QObject {
    Q_OBJECT

    static void firstScan(AppProvider &hub, const QString &root) {
        hub.startLaravelScan(root);
        // Keeps the event loop turning while it waits, which lets results from the background scan
        // reach the hub.
        QTRY_COMPARE(hub.laravelScanState, ScanState::done);
    }

private slots:
    // Pins the table's order as well as its content: cleanAll reports its lines in this order. Key
    // and relative path differ for the two cache folders, and the two are not interchangeable in
    // calls.
    void cleanItemTable() {
        const QList<LaravelCleanItem> &items = LaravelCleanItem::all();
        QStringList paths, keys;
        for (const LaravelCleanItem &item : items) {
            paths << item.relativePath;
            keys << item.key;
            // The prefix of the description must agree with the isSafe flag, so changing one means
            // changing the other.
            QVERIFY(item.description.startsWith(item.isSafe ? "SAFE: " : "CAUTION: "));
        }
        QCOMPARE(paths,
                 (QStringList{"vendor", "node_modules", "storage/framework/cache", "bootstrap/cache"}));
        QCOMPARE(keys, (QStringList{"vendor", "node_modules", "storage_cache", "bootstrap_cache"}));
        QVERIFY(!LaravelCleanItem::byRelativePath("bootstrap/cache")->isSafe);
    }

    void scanFindsProjectsWithTheirSizes() {
        QTemporaryDir root;
        const QList<ExpectedProject> expected = makeLaravelTree(root.path());
        LaravelScannerService service;
        QList<LaravelProject> found;
        service.scanLaravelProjects(root.path(), [&](LaravelProject p) {
            found.push_back(p);
            return true;
        });
        QCOMPARE(scanned(found), expected);
    }

    // The rows show that composer.json is searched as raw text, not parsed: bytes that are not
    // JSON still match, and a different letter case does not.
    void tryParseNeedsComposerNamingLaravel_data() {
        QTest::addColumn<QByteArray>("composer");
        QTest::addColumn<bool>("isProject");
        QTest::newRow("framework") << QByteArray(R"({"require": {"laravel/framework": "^11"}})") << true;
        QTest::newRow("laravel/laravel") << QByteArray(R"({"name": "laravel/laravel"})") << true;
        QTest::newRow("symfony only") << QByteArray(R"({"require": {"symfony/console": "^7"}})") << false;
        QTest::newRow("case differs") << QByteArray(R"({"require": {"Laravel/Framework": "^11"}})") << false;
        QTest::newRow("not json, still named") << QByteArray("laravel/framework") << true;
        QTest::newRow("no composer.json") << QByteArray() << false;
    }
    void tryParseNeedsComposerNamingLaravel() {
        QFETCH(QByteArray, composer);
        QFETCH(bool, isProject);
        QTemporaryDir root;
        const QString project = root.filePath("blog");
        writeFile(project + "/artisan", QByteArray("php"));
        // An empty value stands for a project without composer.json, not for an empty file.
        if (!composer.isEmpty())
            writeFile(project + "/composer.json", composer);
        writeFile(project + "/bootstrap/cache/config.php", 42);
        // The argument is the artisan file, not its folder. Name and path come from the folder
        // that holds it, so <root>/blog/artisan gives "blog".
        const std::optional<LaravelProject> parsed = LaravelScannerService::_tryParse(project + "/artisan");
        QCOMPARE(parsed.has_value(), isProject);
        if (parsed) {
            QCOMPARE(parsed->name, QString("blog"));
            QCOMPARE(parsed->path, QDir::toNativeSeparators(project));
            QCOMPARE(parsed->bootstrapCacheSize, bytesOnDisk(project + "/bootstrap/cache"));
            // Sizes are space taken on disk, not file length: with 4096-byte blocks, a 42-byte
            // file takes 4096.
            QVERIFY(parsed->bootstrapCacheSize > 42);
            // Folders that do not exist measure as 0 and do not stop the project from being
            // recognised.
            QCOMPARE(parsed->vendorSize + parsed->nodeModulesSize + parsed->storageCacheSize, 0);
        }
    }

    void scanStopsWhenCancelled() {
        QTemporaryDir root;
        makeLaravelTree(root.path());
        LaravelScannerService service;
        int count = 0;
        // The cancel comes before the scan, so this also shows that starting a scan does not clear
        // an earlier cancel.
        service.cancel();
        service.scanLaravelProjects(root.path(), [&](LaravelProject) { return ++count, true; });
        service.scanLaravelProjects(root.filePath("missing"), [&](LaravelProject) { return ++count, true; });
        QCOMPARE(count, 0);
    }

    void cleanFolderEmptiesAndKeepsGitignore() {
        QTemporaryDir root;
        const QString cache = root.filePath("shop/storage/framework/cache");
        writeFile(cache + "/.gitignore", QByteArray("*\n!.gitignore\n"));
        writeFile(cache + "/a", 100);
        writeFile(cache + "/b", 20);
        writeFile(cache + "/data/.gitignore", 5); // deeper down: goes with its folder
        writeFile(cache + "/data/x/y", 1000);
        // Everything except the top .gitignore should go. The lengths add up to 100 + 20 + 5 +
        // 1000 = 1125, and whole blocks on disk make the real figure larger.
        const qint64 freed = bytesOnDisk(cache) - bytesOnDisk(cache + "/.gitignore");
        QVERIFY(freed > 1125);
        const LaravelCleanResult result =
            LaravelScannerService::cleanFolder(root.filePath("shop"), "storage_cache");
        QVERIFY(result.success);
        // Items are the direct entries of the folder: a, b and data make 3, however many files lie
        // below data.
        QCOMPARE(result.text, QString("Deleted 3 items."));
        QCOMPARE(result.bytesRemoved, freed);
        QCOMPARE(entriesOf(cache), QStringList{".gitignore"});
        QCOMPARE(readAll(cache + "/.gitignore"), QByteArray("*\n!.gitignore\n"));
    }

    void cleanFolderAnswers_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing folder") << "node_modules" << true << "Already clean (folder not found).";
        // A relative path is not accepted in place of the key, here "storage_cache", and the text
        // repeats what was passed in.
        QTest::newRow("unknown key") << "storage/framework/cache" << false
                                     << "Unknown folder: storage/framework/cache";
        QTest::newRow("empty folder") << "bootstrap_cache" << true << "Deleted 0 items.";
    }
    void cleanFolderAnswers() {
        QFETCH(QString, key);
        QFETCH(bool, success);
        QFETCH(QString, text);
        QTemporaryDir root;
        // Just bootstrap/cache is created, and left empty. That separates an existing empty
        // folder, "Deleted 0 items.", from node_modules, which is absent; both count as success
        // with 0 bytes.
        makeDir(root.filePath("p/bootstrap/cache"));
        const LaravelCleanResult result = LaravelScannerService::cleanFolder(root.filePath("p"), key);
        QCOMPARE(result.success, success);
        QCOMPARE(result.text, text);
        QCOMPARE(result.bytesRemoved, 0);
    }

    void cleanFolderNeverLeavesTheProject() {
        QTemporaryDir root;
        const QString project = root.filePath("p");
        const QString outside = root.filePath("outside");
        writeFile(outside + "/precious", 500);
        // A link inside the folder is left alone and not counted.
        writeFile(project + "/bootstrap/cache/config.php", 10);
        // Where the system does not allow links to be made, the test is skipped from here on
        // rather than failed.
        QUENRA_LINK_OR_SKIP(outside, project + "/bootstrap/cache/linked");
        QUENRA_LINK_OR_SKIP(outside + "/precious", project + "/bootstrap/cache/file-link");
        const qint64 own = bytesOnDisk(project + "/bootstrap/cache/config.php");
        QVERIFY(own > 10);
        LaravelCleanResult result = LaravelScannerService::cleanFolder(project, "bootstrap_cache");
        // Two links and one file were present. The links are not deleted, and they are not
        // reported as skipped either, or the text would end with a skipped count.
        QCOMPARE(result.text, QString("Deleted 1 items."));
        QCOMPARE(result.bytesRemoved, own);
        QCOMPARE(entriesOf(project + "/bootstrap/cache"), (QStringList{"file-link", "linked"}));

        // The folder itself, or a step on the way to it, being a link is refused.
        QUENRA_LINK_OR_SKIP(outside, project + "/vendor");
        // The target lies inside the same project and has a real framework/cache, so the refusal
        // below is due to the link itself, not to where it leads or to a missing folder.
        makeDir(project + "/elsewhere/framework/cache");
        writeFile(project + "/elsewhere/framework/cache/c", 3);
        QUENRA_LINK_OR_SKIP(project + "/elsewhere", project + "/storage");
        // vendor is itself a link, while for storage_cache the link is storage, two levels above
        // the folder to be emptied.
        for (const char *key : {"vendor", "storage_cache"}) {
            result = LaravelScannerService::cleanFolder(project, key);
            QVERIFY(!result.success);
            QVERIFY2(result.text.startsWith("Error: "), qPrintable(result.text));
        }
        QCOMPARE(entriesOf(outside), QStringList{"precious"});
        QCOMPARE(entriesOf(project + "/elsewhere/framework/cache"), QStringList{"c"});

        // A file where the folder should be is an error too.
        writeFile(project + "/node_modules", 7);
        result = LaravelScannerService::cleanFolder(project, "node_modules");
        QVERIFY(!result.success && result.text.startsWith("Error: "));
        QVERIFY(QFileInfo(project + "/node_modules").isFile());
    }

    void cleanFolderCountsSkippedEntries() {
        QTemporaryDir root;
        const QString vendor = root.filePath("p/vendor");
        writeFile(vendor + "/a.php", 30);
        writeFile(vendor + "/pkg/src/b.php", 40);
        writeFile(vendor + "/pkg/src/locked.php", 50);
        // b.php is counted although pkg as a whole cannot go: files are removed one by one, and
        // the space of those that went is kept in the sum.
        const qint64 going = bytesOnDisk(vendor + "/a.php") + bytesOnDisk(vendor + "/pkg/src/b.php");
        QVERIFY(going > 70);
        // Declared after root, so it is destroyed before the temporary folder is cleared away. It
        // has to live until the checks on what stayed are done.
        const test::UndeletableFile lock(vendor + "/pkg/src/locked.php");
        if (!lock.ok())
            QSKIP(test::UndeletableFile::whyNot());
        const LaravelCleanResult result = LaravelScannerService::cleanFolder(root.filePath("p"), "vendor");
        QVERIFY(result.success);
        // a.php is the one deleted item. pkg still holds locked.php, so it counts as one skipped
        // item even though b.php inside it is gone. Skipped entries leave success true.
        QCOMPARE(result.text, QString("Deleted 1 items. 1 skipped."));
        // What went is counted, what stayed is not.
        QCOMPARE(result.bytesRemoved, going);
        QCOMPARE(entriesOf(vendor), QStringList{"pkg"});
    }

    void cleanAllGivesFourLines() {
        QTemporaryDir root;
        writeFile(root.filePath("p/vendor/autoload.php"), 64);
        writeFile(root.filePath("p/vendor/composer/ClassLoader.php"), 36);
        const qint64 freed = bytesOnDisk(root.filePath("p/vendor"));
        QVERIFY(freed > 100);
        const LaravelCleanResult result = LaravelScannerService::cleanAll(root.filePath("p"));
        QVERIFY(result.success);
        // Lines are labelled with the relative path, not the key, and a missing folder gets the
        // tick as well. The 2 items in vendor are autoload.php and the composer folder.
        QCOMPARE(result.text, QString("vendor: \u2713 Deleted 2 items.\n"
                                      "node_modules: \u2713 Already clean (folder not found).\n"
                                      "storage/framework/cache: \u2713 Already clean (folder not found).\n"
                                      "bootstrap/cache: \u2713 Already clean (folder not found)."));
        QCOMPARE(result.bytesRemoved, freed);
        // Cleaning empties a folder but leaves the folder itself in place.
        QVERIFY(QFileInfo(root.filePath("p/vendor")).isDir());
    }

    void cleanAllMarksFailures() {
        QTemporaryDir root;
        makeDir(root.filePath("outside"));
        makeDir(root.filePath("p"));
        QUENRA_LINK_OR_SKIP(root.filePath("outside"), root.filePath("p/node_modules"));
        const LaravelCleanResult result = LaravelScannerService::cleanAll(root.filePath("p"));
        QVERIFY(result.success); // one folder failing does not fail the others
        const QStringList lines = result.text.split('\n');
        // Checked before lines[1] is read. node_modules is second in the table, so its line is the
        // second here.
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[1].startsWith("node_modules: \u2717 Error: "), qPrintable(lines[1]));
    }

    void hubScanAndCleansRecordBytesRemoved() {
        QTemporaryDir root;
        const QList<ExpectedProject> expected = makeLaravelTree(root.path());
        HubUnderTest t;
        AppProvider &hub = t.hub;
        QSignalSpy changed(&hub, &AppProvider::changed);
        firstScan(hub, root.path());
        QCOMPARE(scanned(hub.laravelProjects), expected);
        // One notification for each project found, plus two for the scan as a whole.
        QCOMPARE(changed.count(), 2 + expected.size());
        qint64 total = 0;
        for (const ExpectedProject &p : expected)
            total += p.vendorSize + p.nodeModulesSize + p.storageCacheSize + p.bootstrapCacheSize;
        QCOMPARE(hub.totalLaravelReclaimable(), total);

        // A copy, so its sizes stay those of the scan while the hub's own list changes. The later
        // sums rely on that.
        LaravelProject shop;
        for (const LaravelProject &p : hub.laravelProjects)
            shop = p.name == "shop" ? p : shop;
        // Part of the cache went after the scan: only what is still there is freed and recorded.
        QVERIFY(QFile::remove(root.filePath("sites/shop/storage/framework/cache/data/aa/bb")));
        writeFile(root.filePath("sites/shop/storage/framework/cache/fresh"), 9);
        // The scanned cache size is now out of date, since one file went and another came. The
        // record has to match this fresh measurement instead.
        const qint64 fresh = bytesOnDisk(root.filePath("sites/shop/storage/framework/cache/fresh"));
        QVERIFY(fresh > 9);

        bool finished = false;
        // The hub's maps use project path, a bar and the relative path for one folder, and the
        // bare project path for cleaning the whole project.
        const QString key = shop.path + "|storage/framework/cache";
        hub.cleanLaravelFolder(shop, "storage/framework/cache", [&] { finished = true; });
        // The flag is set before the call returns. It is checked before the event loop runs again,
        // as the clean could be over after that.
        QCOMPARE(hub.laravelCleaning.value(key), true);
        QTRY_VERIFY(finished);
        QCOMPARE(hub.laravelCleaning.value(key), false);
        QCOMPARE(hub.laravelCleaned.value(key), true);
        // The two items are fresh and the data folder, which lost its file but still exists. Its
        // empty folders add no bytes, so the record equals fresh alone.
        QCOMPARE(hub.laravelMessages.value(key), QString("Deleted 2 items."));
        QList<CleanRecord> history = t.db.getCleanHistory();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].itemName, QString("shop/storage/framework/cache"));
        QCOMPARE(history[0].type, QString("laravel"));
        QCOMPARE(history[0].spaceFreed, fresh);
        QCOMPARE(history[0].path, shop.path + "/storage/framework/cache");
        QCOMPARE(entriesOf(root.filePath("sites/shop/storage/framework/cache")), QStringList{".gitignore"});

        // The whole project: the record carries what the four cleans removed.
        finished = false;
        hub.cleanAllLaravel(shop, [&] { finished = true; });
        QCOMPARE(hub.laravelCleaning.value(shop.path), true);
        QTRY_VERIFY(finished);
        QCOMPARE(hub.laravelCleaned.value(shop.path), true);
        QCOMPARE(hub.laravelMessages.value(shop.path).split('\n').size(), 4);
        history = t.db.getCleanHistory();
        QCOMPARE(history.size(), 2);
        // Picked by name, so the test does not depend on the order in which the history is
        // returned.
        const CleanRecord all = history[0].itemName == "shop (all)" ? history[0] : history[1];
        QCOMPARE(all.itemName, QString("shop (all)"));
        // The link in vendor stays and counts for nothing; the cache was emptied before.
        QCOMPARE(all.spaceFreed, shop.vendorSize + shop.nodeModulesSize + shop.bootstrapCacheSize);
        QCOMPARE(all.path, shop.path);
        // The lifetime figure is the sum of both records, so a clean must not be entered twice.
        QCOMPARE(hub.lifetimeSpaceFreed(), fresh + all.spaceFreed);
        // The sizes are measured again: only what stayed (the link, .gitignore files) counts.
        LaravelProject now = shop;
        // measure writes the sizes into the project it is given, hence the copy.
        LaravelScannerService::measure(now);
        QVERIFY(now.totalReclaimable() < shop.totalReclaimable());
        // The hub swaps this project's old share for the new one. With a total of 1000, of which
        // shop had 600 and now has 20, the result is 420.
        QCOMPARE(hub.totalLaravelReclaimable(), total - shop.totalReclaimable() + now.totalReclaimable());

        // A folder emptied before frees nothing.
        finished = false;
        hub.cleanLaravelFolder(shop, "node_modules", [&] { finished = true; });
        QTRY_VERIFY(finished);
        // node_modules is still there but empty, so the answer is 0 items and not "folder not
        // found".
        QCOMPARE(hub.laravelMessages.value(shop.path + "|node_modules"), QString("Deleted 0 items."));
        QCOMPARE(t.db.getCleanHistory().size(), 2); // nothing freed, nothing recorded

        // A new scan clears projects and every map.
        hub.startLaravelScan(root.filePath("none"));
        QTRY_VERIFY(hub.laravelProjects.isEmpty() && hub.laravelCleaned.isEmpty());
        QVERIFY(hub.laravelCleaning.isEmpty() && hub.laravelMessages.isEmpty());
        QTRY_COMPARE(hub.laravelScanState, ScanState::done);
    }

    void hubRecordsNothingForMissingFolderOrFailure() {
        QTemporaryDir root;
        writeLaravelProject(root.filePath("blog"), kLaravelComposer);
        HubUnderTest t;
        AppProvider &hub = t.hub;
        firstScan(hub, root.path());
        QCOMPARE(hub.laravelProjects.size(), 1);
        const LaravelProject blog = hub.laravelProjects[0];

        bool finished = false;
        hub.cleanLaravelFolder(blog, "node_modules", [&] { finished = true; });
        QTRY_VERIFY(finished);
        QCOMPARE(hub.laravelMessages.value(blog.path + "|node_modules"),
                 QString("Already clean (folder not found)."));
        // A missing folder counts as cleaned, yet leaves no history entry: recording depends on
        // the bytes freed, not on success.
        QCOMPARE(hub.laravelCleaned.value(blog.path + "|node_modules"), true);
        QCOMPARE(t.db.getCleanHistory().size(), 0); // 0 bytes freed

        finished = false;
        hub.cleanLaravelFolder(blog, "cache", [&] { finished = true; });
        QTRY_VERIFY(finished);
        // value() also gives false for a key that was never stored, so it is the message below
        // that shows the failed clean was handled.
        QCOMPARE(hub.laravelCleaned.value(blog.path + "|cache"), false);
        QCOMPARE(hub.laravelMessages.value(blog.path + "|cache"), QString("Unknown folder: cache"));
        QCOMPARE(t.db.getCleanHistory().size(), 0);
    }

    void hubStopEndsScan() {
        HubUnderTest t;
        AppProvider &hub = t.hub;
        hub.stopLaravelScan();
        // Compared without waiting: stopping sets the state at once, even when no scan was
        // running, and leaves the service cancelled.
        QCOMPARE(hub.laravelScanState, ScanState::done);
        QVERIFY(hub.laravelService.isCancelled());
    }
};

// Runs without a GUI application, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLaravelCleaner)
#include "tst_laravel_cleaner.moc"
