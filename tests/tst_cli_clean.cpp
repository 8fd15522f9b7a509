/*
 * Runs the clean command on throwaway trees and checks that its exit status, its JSON or readable
 * report, the files left on disk and the saved history all agree. Most tests build a Laravel tree,
 * age it so that its projects count as idle, run the program with a data folder of its own and
 * then compare the four. The fast-scan tests start the process themselves, because they have to
 * move more of the environment than runCli does. Status 0 stands for success, 1 for a clean that
 * was declined, failed or went unrecorded, and 2 for bad arguments.
 */
#include "cli_run.h"
#include "git_laravel_fixtures.h"
#include "test_support.h"
#include "undeletable_file.h"
#include "store/database_service.h"

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quenra::test;
using Doc = nlohmann::ordered_json;

namespace {

CliRun runCli(const QStringList &args, const QString &dataDir) {
    return runQuenraCli(args, {{"APPDATA", dataDir}});
}

// With a key, takes that field of each object; with nullptr the items must be plain strings, as in
// skippedActive. The report's order is kept, so callers sort where order is not part of the check.
QStringList texts(const Doc &array, const char *key) {
    QStringList out;
    for (const auto &item : array)
        out << QString::fromStdString(key ? item.at(key).get<std::string>() : item.get<std::string>());
    return out;
}

// Asks the program for its history instead of opening the data file, so the totals are those a
// user would be shown. Output that is not JSON makes the parse throw.
Doc history(const QString &dataDir) {
    const CliRun run = runCli({"history", "--json"}, dataDir);
    return Doc::parse(run.out.toStdString());
}

} // namespace

class TestCliClean : public QObject {
    Q_OBJECT

private slots:
    void dryRunDeletesNothing_data() {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<bool>("declined");
        QTest::newRow("--dry-run") << QStringList{"--dry-run"} << 0 << true << false;
        // A clean asked for that nobody can approve is a failure, said on stderr, not a dry run.
        QTest::newRow("no --yes and nobody to ask") << QStringList{} << 1 << false << true;
    }
    void dryRunDeletesNothing() {
        QFETCH(QStringList, flags);
        QFETCH(int, status);
        QFETCH(bool, dryRun);
        QFETCH(bool, declined);
        QTemporaryDir root, data;
        // The expected total comes from the fixture's own figures, the four cleanable folders of
        // each project, and is compared with the sum of the plan further down.
        qint64 reclaimable = 0;
        for (const ExpectedProject &p : makeLaravelTree(root.path()))
            reclaimable += p.vendorSize + p.nodeModulesSize + p.storageCacheSize + p.bootstrapCacheSize;
        QVERIFY(reclaimable > 4096 + 19 + kLaravelComposer.size() + 700 + 314 + 50 + 5); // whole blocks
        // Without this the freshly written projects would count as active and be passed by,
        // leaving the plan empty.
        age(root.path(), 30);
        const CliRun run =
            runCli(QStringList{"clean", "laravel", root.path(), "--json"} + flags, data.path());
        QCOMPARE(run.status, status);
        const Doc doc = Doc::parse(run.out.toStdString());
        QCOMPARE(doc.at("dryRun").get<bool>(), dryRun);
        QCOMPARE(doc.at("declined").get<bool>(), declined);
        // Compared with the flag, not just looked for: the message must be there when the clean is
        // declined and absent in a real dry run.
        QCOMPARE(run.err.contains("nothing deleted: pass --yes to clean without asking"), declined);
        // The plan names the folders that would go, each once, never a project root.
        const QString shop = root.path() + "/sites/shop";
        QStringList planned = texts(doc.at("planned"), "path");
        planned.sort();
        // Four folders belong to shop and one to module, a project of its own nested inside shop.
        // Both sides are sorted before they are compared.
        QStringList expected{QDir::toNativeSeparators(shop + "/bootstrap/cache"),
                             QDir::toNativeSeparators(shop + "/node_modules"),
                             QDir::toNativeSeparators(shop + "/packages/module/storage/framework/cache"),
                             QDir::toNativeSeparators(shop + "/storage/framework/cache"),
                             QDir::toNativeSeparators(shop + "/vendor")};
        expected.sort();
        QCOMPARE(planned, expected);
        qint64 plannedBytes = 0;
        for (const auto &item : doc.at("planned")) {
            QVERIFY(item.at("sizeBytes").get<qint64>() > 0);
            plannedBytes += item.at("sizeBytes").get<qint64>();
        }
        // A folder planned twice, or counted again inside another, would push this sum above the
        // fixture's.
        QCOMPARE(plannedBytes, reclaimable);
        QVERIFY(doc.at("freed").empty());
        QVERIFY(QFile::exists(root.path() + "/sites/shop/vendor/autoload.php"));
        QVERIFY(QFile::exists(root.path() + "/sites/shop/node_modules/vite/index.js"));
        // Nothing recorded, not even a data file made.
        QVERIFY(!QFile::exists(data.path() + "/DalmoraCleaner/data.json"));

        // The readable form names each item with its size.
        const CliRun plain = runCli(QStringList{"clean", "laravel", root.path()} + flags, data.path());
        QCOMPARE(plain.status, status);
        // The wording tells the two cases apart: "would delete" for a dry run, "to delete" for a
        // clean that was asked for but not approved.
        QVERIFY2(plain.out.contains(dryRun ? "would delete" : "to delete") &&
                     plain.out.contains(QDir::toNativeSeparators(shop + "/vendor").toUtf8()),
                 plain.out.constData());
        QVERIFY(plain.out.contains("5 items,"));
        QVERIFY(QFile::exists(root.path() + "/sites/shop/vendor/autoload.php"));
    }

    void yesCleansAndRecordsAsTheApp() {
        QTemporaryDir root, data;
        makeLaravelTree(root.path());
        age(root.path(), 30);
        const CliRun run = runCli({"clean", "laravel", root.path(), "--yes", "--json"}, data.path());
        QCOMPARE(run.status, 0);
        const Doc doc = Doc::parse(run.out.toStdString());
        QCOMPARE(doc.at("dryRun").get<bool>(), false);
        QVERIFY(doc.at("failed").empty());
        // The plan lists five folders, but a finished clean reports one entry per project: shop
        // and module.
        QCOMPARE(texts(doc.at("freed"), "path").size(), 2);
        QVERIFY(!QFile::exists(root.path() + "/sites/shop/vendor/autoload.php"));
        QVERIFY(QFile::exists(root.path() + "/sites/shop/app/Models/User.php"));
        QVERIFY(QFile::exists(root.path() + "/big.bin")); // the link in vendor went, not its target

        const qint64 total = doc.at("totalFreed").get<qint64>();
        // A loose floor: the plain lengths summed in the dry-run test, 4096 + 19 + 700 + 314 + 50
        // + 5, already make 5184 without the composer file.
        QVERIFY(total > 5000);
        const Doc hist = history(data.path());
        QCOMPARE(hist.at("lifetimeSpaceFreed").get<qint64>(), total);
        // One clean of two projects makes two records under the same day, matching the two freed
        // entries.
        QCOMPARE(hist.at("days")[0].at("count").get<int>(), 2);
        // The record is the app's: type and item name as the Laravel screen writes them.
        const Doc file = Doc::parse(readAll(data.path() + "/DalmoraCleaner/data.json").toStdString());
        QStringList names = texts(file.at("cleanHistory"), "itemName");
        names.sort();
        QCOMPARE(names, (QStringList{"module (all)", "shop (all)"}));
        QCOMPARE(texts(file.at("cleanHistory"), "type"), (QStringList{"laravel", "laravel"}));
    }

    void activeProjectsPassedBy() {
        QTemporaryDir root, data;
        makeLaravelTree(root.path());
        // Ageing comes first, so the two files written next keep today's time. Ageing afterwards
        // would make shop idle again and leave nothing to skip.
        age(root.path(), 30);
        // Someone edits the shop's code today; changes inside its vendor say nothing of module.
        writeFile(root.path() + "/sites/shop/app/Http/Kernel.php", 10);
        writeFile(root.path() + "/sites/shop/packages/module/vendor/new.php", 10);
        const QString shop = QDir::toNativeSeparators(root.path() + "/sites/shop");

        const CliRun run = runCli({"clean", "laravel", root.path(), "--yes", "--json"}, data.path());
        QCOMPARE(run.status, 0);
        const Doc doc = Doc::parse(run.out.toStdString());
        // Entries of skippedActive are bare paths and not objects, hence no key.
        QCOMPARE(texts(doc.at("skippedActive"), nullptr), QStringList{shop});
        // module lies inside shop's folder but is judged by its own sources, so it is cleaned
        // while shop is left alone.
        QCOMPARE(texts(doc.at("freed"), "name"), QStringList{"module"});
        QVERIFY(QFile::exists(root.path() + "/sites/shop/vendor/autoload.php"));

        // Runs on the same tree: shop is still whole because the first clean passed it by, so this
        // one shows that the flag alone makes the difference.
        const CliRun all =
            runCli({"clean", "laravel", root.path(), "--yes", "--no-skip-active", "--json"}, data.path());
        QCOMPARE(all.status, 0);
        const Doc allDoc = Doc::parse(all.out.toStdString());
        QVERIFY(allDoc.at("skippedActive").empty());
        // Asks only that shop is among the freed; module was already cleaned by the first run, and
        // whether it is listed again is left open.
        QVERIFY(texts(allDoc.at("freed"), "path").contains(shop));
        QVERIFY(!QFile::exists(root.path() + "/sites/shop/vendor/autoload.php"));
    }

    // A folder name holding a newline and a terminal escape adds no line to the plan.
    void namesPrintedOnOneLine() {
#ifdef Q_OS_WIN
        QSKIP("Windows names cannot hold control characters");
#endif
        QTemporaryDir root, data;
        makeLaravelTree(root.path());
        // Printed raw, this name would break into a second line that looks like a plan entry of
        // 9.9 GB, and its escape sequence would clear a terminal's screen.
        const QString forged = root.path() + "/sites/shop\nwould delete     9.9 GB  System32\x1b[2J";
        QVERIFY(QDir().rename(root.path() + "/sites/shop", forged));
        age(root.path(), 30);
        // Run without --json, since the readable plan is the form a name could forge.
        const CliRun run = runCli({"clean", "laravel", root.path(), "--dry-run"}, data.path());
        QCOMPARE(run.status, 0);
        const QList<QByteArray> lines = run.out.split('\n');
        for (const QByteArray &line : lines) {
            QVERIFY2(!line.startsWith("would delete     9.9 GB"), run.out.constData());
            QVERIFY2(!line.contains('\x1b'), run.out.constData());
        }
        // The doubled backslashes stand for single ones in the output: the newline must appear as
        // the two characters \n and the escape as \x1b, so the name stays readable on its line.
        QVERIFY2(run.out.contains("shop\\nwould delete     9.9 GB  System32\\x1b[2J"), run.out.constData());
        // The shop's four folders, the module's one, the total, and the end of the last line.
        QCOMPARE(lines.size(), 7);
    }

    // A clean whose record cannot be saved is not reported as a plain success.
    void unsavedRecordIsSaid() {
        QTemporaryDir root, data;
        makeLaravelTree(root.path());
        age(root.path(), 30);
        {
            // Makes a valid data file first, so that the later failure is about saving and not
            // about a missing file. The inner scope closes the database before the program opens
            // the same folder; init returns an empty string when it succeeds.
            quenra::DatabaseService db;
            QCOMPARE(db.init(data.path() + "/DalmoraCleaner"), QString());
            db.flush();
        }
        // A folder now holds the name of the lock file, so no file can be created or opened there,
        // and the save is expected to fail on it.
        QVERIFY(QDir().mkdir(data.path() + "/DalmoraCleaner/data.json.lock"));
        const CliRun run = runCli({"clean", "laravel", root.path(), "--yes"}, data.path());
        // The files are gone, yet the status is 1, so a script can tell that the history lacks
        // this clean.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("The clean worked, but its record could not be saved: ") &&
                     run.err.contains("data.json"),
                 run.err.constData());
        QVERIFY(!QFile::exists(root.path() + "/sites/shop/vendor/autoload.php")); // the clean itself went
    }

    void failureGivesStatusOne() {
        QTemporaryDir root, data;
        makeLaravelTree(root.path());
        age(root.path(), 30);
        // Has to live until the program has ended. Being declared after root, it is also destroyed
        // before the temporary folder is removed.
        UndeletableFile stuck(root.path() + "/sites/shop/vendor/autoload.php");
        if (!stuck.ok())
            QSKIP("no file can be made undeletable here");
        const CliRun run = runCli({"clean", "laravel", root.path(), "--yes", "--json"}, data.path());
        QCOMPARE(run.status, 1);
        const Doc doc = Doc::parse(run.out.toStdString());
        QCOMPARE(texts(doc.at("failed"), "name"), QStringList{"shop"});
        QVERIFY(!doc.at("failed")[0].at("error").get<std::string>().empty());
        // A failure in one project does not stop the others: module is still cleaned and reported
        // as freed.
        QCOMPARE(texts(doc.at("freed"), "name"), QStringList{"module"});
    }

    // Every location named is cleaned and recorded, not only the first: the queue of the
    // clean ends only when its last item has.
    void everyNamedFastScanLocationIsCleaned_data() {
        QTest::addColumn<QStringList>("choice");
        QTest::newRow("three ids") << QStringList{"gradle-cache", "npm-cache", "pip-cache"};
        // Locations may be given by display name or by id, also mixed within one command.
        QTest::newRow("names and ids") << QStringList{"Gradle Cache", "npm-cache", "pip Cache"};
        // The made-up profile holds only the three caches, so this choice must come to the same
        // three items as the rows that name them.
        QTest::newRow("all safe") << QStringList{"--safe-only"};
    }
    void everyNamedFastScanLocationIsCleaned() {
        QFETCH(QStringList, choice);
        QTemporaryDir home;
        const QString profile = home.path() + "/Users/dev";
        const QString local = profile + "/AppData/Local";
        const QString roaming = profile + "/AppData/Roaming";
        const QStringList caches{profile + "/.gradle/caches", roaming + "/npm-cache", local + "/pip/cache"};
        // One file lies in a subfolder and one directly in the cache, 9000 + 20000 = 29000 bytes
        // for each location.
        for (const QString &cache : caches) {
            writeFile(cache + "/a/one.bin", 9000);
            writeFile(cache + "/two.bin", 20000);
        }
        QProcess p;
        // Starts from the system environment so that the program still finds what it needs to run,
        // then moves each profile variable below the temporary home.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("USERPROFILE", QDir::toNativeSeparators(profile));
        env.insert("LOCALAPPDATA", QDir::toNativeSeparators(local));
        env.insert("APPDATA", QDir::toNativeSeparators(roaming));
        env.insert("TEMP", QDir::toNativeSeparators(local + "/Temp"));
        env.insert("SystemRoot", QDir::toNativeSeparators(home.path() + "/Windows"));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("QUENRA_CLI"), QStringList{"clean", "fast-scan"} + choice +
                                                        QStringList{"--yes", "--json"});
        // Closing standard input means a question would meet end of file instead of waiting for an
        // answer, which matters as the wait below has no time limit.
        p.closeWriteChannel();
        p.waitForFinished(-1);
        const QByteArray out = p.readAllStandardOutput();
        QCOMPARE(p.exitCode(), 0);
        const Doc doc = Doc::parse(out.toStdString());
        QVERIFY2(doc.at("failed").empty(), out.constData());
        QCOMPARE(doc.at("freed").size(), std::size_t(3));
        qint64 total = 0;
        for (const auto &item : doc.at("freed")) {
            // At least the 29000 bytes written to each cache; the size on disk may be larger.
            QVERIFY(item.at("bytesFreed").get<qint64>() >= 29000);
            total += item.at("bytesFreed").get<qint64>();
        }
        QCOMPARE(doc.at("totalFreed").get<qint64>(), total);
        for (const QString &cache : caches) {
            // The cache folder itself may stay, only its contents must go. Hidden entries are
            // included so that a leftover one is noticed.
            QVERIFY2(QDir(cache).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), qPrintable(cache));
        }
        // One record per location, with what the report says it freed.
        const Doc file = Doc::parse(readAll(roaming + "/DalmoraCleaner/data.json").toStdString());
        QCOMPARE(file.at("cleanHistory").size(), std::size_t(3));
        qint64 recorded = 0;
        for (const auto &record : file.at("cleanHistory"))
            recorded += record.at("spaceFreed").get<qint64>();
        // Closes the chain: the items add up to totalFreed, and the records in the data file add
        // up to the same figure.
        QCOMPARE(recorded, total);
    }

#ifndef _WIN32
    // A variable aimed at the system itself plans nothing there.
    void systemFolderNeverPlanned_data() {
        QTest::addColumn<QString>("temp");
        // Covers folders directly below the root and two deeper ones, so a check for top-level
        // names alone would not pass.
        for (const char *folder : {"/usr", "/etc", "/var", "/opt", "/boot", "/usr/share", "/var/log"})
            QTest::addRow("%s", folder) << QString::fromLatin1(folder);
    }
    void systemFolderNeverPlanned() {
        QFETCH(QString, temp);
        QTemporaryDir data;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("APPDATA", data.path());
        env.insert("TEMP", temp);
        p.setProcessEnvironment(env);
        // The windows-temp location follows TEMP, which here names a real system folder. As a dry
        // run, a wrongly planned folder fails the test without anything being deleted.
        p.start(qEnvironmentVariable("QUENRA_CLI"),
                {"clean", "fast-scan", "windows-temp", "--dry-run", "--json"});
        p.closeWriteChannel();
        p.waitForFinished(-1);
        const QByteArray out = p.readAllStandardOutput();
        // A location that is refused is not an error: the program ends with status 0 and an empty
        // plan.
        QCOMPARE(p.exitCode(), 0);
        const Doc doc = Doc::parse(out.toStdString());
        // The stricter check for an empty plan follows; this one goes first so that a path inside
        // the system folder fails on its own line.
        for (const auto &item : doc.at("planned"))
            QVERIFY2(!QString::fromStdString(item.at("path").get<std::string>()).startsWith(temp), out.constData());
        QVERIFY2(doc.at("planned").empty(), out.constData());
    }
#endif

    // The rows cover each stage at which arguments can be turned down: the kind, the root, the
    // options, flags that contradict each other, and ids that are absent or unknown.
    void badArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing to clean") << QStringList{"clean"};
        QTest::newRow("unknown kind") << QStringList{"clean", "everything"};
        QTest::newRow("no root") << QStringList{"clean", "laravel"};
        QTest::newRow("missing root") << QStringList{"clean", "projects", "/no/such/folder/here"};
        QTest::newRow("unknown option") << QStringList{"clean", "emulators", "--fast"};
        QTest::newRow("dry run and yes") << QStringList{"clean", "emulators", "--dry-run", "--yes"};
        QTest::newRow("system without ids") << QStringList{"clean", "system"};
        QTest::newRow("unknown system id") << QStringList{"clean", "system", "no-such-target"};
        QTest::newRow("fast-scan without choice") << QStringList{"clean", "fast-scan"};
        QTest::newRow("unknown location") << QStringList{"clean", "fast-scan", "no-such-place", "--yes"};
    }
    void badArguments() {
        QFETCH(QStringList, args);
        QTemporaryDir data;
        const CliRun run = runCli(args, data.path());
        QCOMPARE(run.status, 2);
        // Nothing may reach standard output, so a tool reading the report never takes an error for
        // a result. The error is exactly one line, which the single newline and the prefix check
        // together.
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.startsWith("quenra-cli: ") && run.err.count('\n') == 1, run.err.constData());
    }
};

// The guiless main sets up a QCoreApplication, enough for QProcess, so the tests run without a
// display.
QTEST_GUILESS_MAIN(TestCliClean)
#include "tst_cli_clean.moc"
