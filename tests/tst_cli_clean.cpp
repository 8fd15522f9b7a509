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

struct CliRun {
    int status;
    QByteArray out;
    QByteArray err;
};

// stdin is never a terminal here: without --yes the tool must not delete.
CliRun runCli(const QStringList &args, const QString &dataDir) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("APPDATA", dataDir);
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("QUENRA_CLI"), args);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

QStringList texts(const Doc &array, const char *key) {
    QStringList out;
    for (const auto &item : array)
        out << QString::fromStdString(key ? item.at(key).get<std::string>() : item.get<std::string>());
    return out;
}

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
        QTest::newRow("--dry-run") << QStringList{"--dry-run"};
        QTest::newRow("no --yes and nobody to ask") << QStringList{};
    }
    void dryRunDeletesNothing() {
        QFETCH(QStringList, flags);
        QTemporaryDir root, data;
        makeLaravelTree(root.path());
        age(root.path(), 30);
        const CliRun run =
            runCli(QStringList{"clean", "laravel", root.path(), "--json"} + flags, data.path());
        QCOMPARE(run.status, 0);
        const Doc doc = Doc::parse(run.out.toStdString());
        QCOMPARE(doc.at("dryRun").get<bool>(), true);
        QCOMPARE(texts(doc.at("planned"), "path").size(), 2);
        QCOMPARE(doc.at("planned")[0].at("sizeBytes").get<qint64>() +
                     doc.at("planned")[1].at("sizeBytes").get<qint64>(),
                 qint64(4096 + 19 + kLaravelComposer.size() + 700 + 314 + 50 + 5));
        QVERIFY(doc.at("freed").empty());
        QVERIFY(QFile::exists(root.path() + "/sites/shop/vendor/autoload.php"));
        QVERIFY(QFile::exists(root.path() + "/sites/shop/node_modules/vite/index.js"));
        // Nothing recorded, not even a data file made.
        QVERIFY(!QFile::exists(data.path() + "/DalmoraCleaner/data.json"));

        // The readable form names each item with its size.
        const CliRun plain = runCli(QStringList{"clean", "laravel", root.path()} + flags, data.path());
        QCOMPARE(plain.status, 0);
        QVERIFY2(plain.out.contains("would delete") &&
                     plain.out.contains(QDir::toNativeSeparators(root.path() + "/sites/shop").toUtf8()),
                 plain.out.constData());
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
        QCOMPARE(texts(doc.at("freed"), "path").size(), 2);
        QVERIFY(!QFile::exists(root.path() + "/sites/shop/vendor/autoload.php"));
        QVERIFY(QFile::exists(root.path() + "/sites/shop/app/Models/User.php"));
        QVERIFY(QFile::exists(root.path() + "/big.bin")); // the link in vendor went, not its target

        const qint64 total = doc.at("totalFreed").get<qint64>();
        QVERIFY(total > 5000);
        const Doc hist = history(data.path());
        QCOMPARE(hist.at("lifetimeSpaceFreed").get<qint64>(), total);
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
        age(root.path(), 30);
        // Someone edits the shop's code today; changes inside its vendor say nothing of module.
        writeFile(root.path() + "/sites/shop/app/Http/Kernel.php", 10);
        writeFile(root.path() + "/sites/shop/packages/module/vendor/new.php", 10);
        const QString shop = QDir::toNativeSeparators(root.path() + "/sites/shop");

        const CliRun run = runCli({"clean", "laravel", root.path(), "--yes", "--json"}, data.path());
        QCOMPARE(run.status, 0);
        const Doc doc = Doc::parse(run.out.toStdString());
        QCOMPARE(texts(doc.at("skippedActive"), nullptr), QStringList{shop});
        QCOMPARE(texts(doc.at("freed"), "name"), QStringList{"module"});
        QVERIFY(QFile::exists(root.path() + "/sites/shop/vendor/autoload.php"));

        const CliRun all =
            runCli({"clean", "laravel", root.path(), "--yes", "--no-skip-active", "--json"}, data.path());
        QCOMPARE(all.status, 0);
        const Doc allDoc = Doc::parse(all.out.toStdString());
        QVERIFY(allDoc.at("skippedActive").empty());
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
        const QString forged = root.path() + "/sites/shop\nwould delete     9.9 GB  System32\x1b[2J";
        QVERIFY(QDir().rename(root.path() + "/sites/shop", forged));
        age(root.path(), 30);
        const CliRun run = runCli({"clean", "laravel", root.path(), "--dry-run"}, data.path());
        QCOMPARE(run.status, 0);
        const QList<QByteArray> lines = run.out.split('\n');
        for (const QByteArray &line : lines) {
            QVERIFY2(!line.startsWith("would delete     9.9 GB"), run.out.constData());
            QVERIFY2(!line.contains('\x1b'), run.out.constData());
        }
        QVERIFY2(run.out.contains("shop\\nwould delete     9.9 GB  System32\\x1b[2J"), run.out.constData());
        QCOMPARE(lines.size(), 4); // two items, the total, and the end of the last line
    }

    // A clean whose record cannot be saved is not reported as a plain success.
    void unsavedRecordIsSaid() {
        QTemporaryDir root, data;
        makeLaravelTree(root.path());
        age(root.path(), 30);
        {
            quenra::DatabaseService db;
            QCOMPARE(db.init(data.path() + "/DalmoraCleaner"), QString());
            db.flush();
        }
        QVERIFY(QDir().mkdir(data.path() + "/DalmoraCleaner/data.json.lock"));
        const CliRun run = runCli({"clean", "laravel", root.path(), "--yes"}, data.path());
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
        UndeletableFile stuck(root.path() + "/sites/shop/vendor/autoload.php");
        if (!stuck.ok())
            QSKIP("no file can be made undeletable here");
        const CliRun run = runCli({"clean", "laravel", root.path(), "--yes", "--json"}, data.path());
        QCOMPARE(run.status, 1);
        const Doc doc = Doc::parse(run.out.toStdString());
        QCOMPARE(texts(doc.at("failed"), "name"), QStringList{"shop"});
        QVERIFY(!doc.at("failed")[0].at("error").get<std::string>().empty());
        QCOMPARE(texts(doc.at("freed"), "name"), QStringList{"module"});
    }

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
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.startsWith("quenra-cli: ") && run.err.count('\n') == 1, run.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliClean)
#include "tst_cli_clean.moc"
