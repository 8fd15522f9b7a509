/*
 * Runs the command-line tool's git and laravel verbs on temporary trees and compares what it
 * prints with what the fixture builders say they made. The JSON tests parse the output into the
 * fixtures' own structs, sort by path and compare whole lists. The other tests pin the plain table
 * line and the exit status and message for bad arguments.
 */
#include "cli_run.h"
#include "git_laravel_fixtures.h"
#include "test_support.h"

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quenra::test;

namespace {

CliRun runCli(const QStringList &args) {
    return runQuenraCli(args);
}

// Both at() and get() throw when the key is absent or its value is not a string, so a malformed
// item cannot pass as an empty text.
QString text(const nlohmann::ordered_json &j, const char *key) {
    return QString::fromStdString(j.at(key).get<std::string>());
}

} // namespace

class TestCliGitLaravel : public QObject {
    Q_OBJECT

private slots:
    void gitJson() {
        QTemporaryDir root;
        const QList<ExpectedRepo> expected = makeGitTree(root.path());
        const CliRun run = runCli({"git", root.path(), "--json"});
        QCOMPARE(run.status, 0);
        const auto doc = nlohmann::ordered_json::parse(run.out.toStdString());
        QList<ExpectedRepo> got;
        for (const auto &item : doc) {
            QCOMPARE(item.size(), size_t(3));
            // Keys keep their printed order in ordered_json, so this pins "name" as the first one;
            // the order of the other two is left open.
            QCOMPARE(item.begin().key(), std::string("name"));
            got.push_back({text(item, "name"), text(item, "path"), item.at("sizeBytes").get<qint64>()});
        }
        // The lists are compared position by position, so the fixture's list has to be in path
        // order too. The order the tool prints in is not tested.
        std::sort(got.begin(), got.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
        QCOMPARE(got, expected);
    }

    void laravelJson() {
        QTemporaryDir root;
        const QList<ExpectedProject> expected = makeLaravelTree(root.path());
        const CliRun run = runCli({"laravel", root.path(), "--json"});
        QCOMPARE(run.status, 0);
        const auto doc = nlohmann::ordered_json::parse(run.out.toStdString());
        QList<ExpectedProject> got;
        for (const auto &item : doc) {
            std::vector<std::string> keys;
            for (auto it = item.begin(); it != item.end(); ++it)
                keys.push_back(it.key());
            // Compares names and order at once. The extra parentheses keep the commas inside the
            // braces from splitting the macro's arguments.
            QCOMPARE(keys, (std::vector<std::string>{"name", "path", "vendorSize", "nodeModulesSize",
                                                     "storageCacheSize", "bootstrapCacheSize"}));
            got.push_back({text(item, "name"), text(item, "path"), item.at("vendorSize").get<qint64>(),
                           item.at("nodeModulesSize").get<qint64>(),
                           item.at("storageCacheSize").get<qint64>(),
                           item.at("bootstrapCacheSize").get<qint64>()});
        }
        std::sort(got.begin(), got.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
        QCOMPARE(got, expected);
        // Listing never cleans.
        QVERIFY(QFile::exists(root.filePath("sites/shop/vendor/autoload.php")));
    }

    void tableLines() {
        QTemporaryDir root;
        // 1.5 MiB in whole blocks: as much on disk as its length.
        writeFile(root.filePath("repo/.git/HEAD"), 1536 * 1024);
        // The printed size depends on allocated blocks, so this fails first on a file system that
        // stores the file differently. 1536 * 1024 is 1572864 bytes, which divided by 1048576
        // gives the 1.5 expected below.
        QCOMPARE(bytesOnDisk(root.filePath("repo/.git")), 1536 * 1024);
        const CliRun run = runCli({"git", root.path()});
        QCOMPARE(run.status, 0);
        const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains("1.5 MB") &&
                     lines[0].contains(QDir::toNativeSeparators(root.filePath("repo"))),
                 qPrintable(lines[0]));
    }

    void badRoot_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("git, missing root") << QStringList{"git", "/no/such/folder", "--json"};
        QTest::newRow("laravel, missing root") << QStringList{"laravel", "/no/such/folder"};
        QTest::newRow("git, no root") << QStringList{"git"};
        // "/" exists, so here the number of roots is what must be refused.
        QTest::newRow("laravel, two roots") << QStringList{"laravel", "/", "/"};
    }
    void badRoot() {
        QFETCH(QStringList, args);
        const CliRun run = runCli(args);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        // Exactly one newline means a one-line message, with no usage text after it.
        QVERIFY2(run.err.startsWith("quenra-cli: ") && run.err.count('\n') == 1, run.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliGitLaravel)
#include "tst_cli_git_laravel.moc"
