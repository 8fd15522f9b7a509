/*
 * Drives the command-line program over a small tree of Node and Rust projects and checks the
 * artefact listing, the clean and its usage errors by exit status, JSON output and what is left on
 * disk. Each test builds the tree in one temporary folder and hands the program a second one for
 * its data, so the history read back belongs to that run. The expected lists rest on the projects
 * differing in kind, size and age.
 */
#include "cli_run.h"
#include "test_support.h"

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quenra::test;
using Doc = nlohmann::ordered_json;

namespace {

CliRun runCli(const QStringList &args, const QString &dataDir) {
    // Both variables lead to the temporary data folder, where the clean test later opens the
    // history file and counts its records.
    return runQuenraCli(args, {{"APPDATA", dataDir}, {"HOME", dataDir}});
}

// web: Node, 30,000 bytes of node_modules, idle for a month; rs: Rust, 10,000 bytes of target,
// idle; live: Node, 500 bytes, its sources changed today. Sizes on disk go by whole blocks, so
// the three differ by several.
void makeTree(const QString &root) {
    writeFile(root + "/web/package.json", 10);
    writeFile(root + "/web/node_modules/a/index.js", 30000);
    writeFile(root + "/rs/Cargo.toml", 10);
    writeFile(root + "/rs/target/debug/app", 10000);
    writeFile(root + "/live/package.json", 10);
    writeFile(root + "/live/node_modules/b.js", 500);
    // Ageing has to follow the writes, as writing a file gives it a fresh modification time. live
    // is left out and so counts as active.
    age(root + "/web", 30);
    age(root + "/rs", 30);
}

QStringList names(const Doc &array) {
    QStringList out;
    for (const auto &item : array)
        out << QString::fromStdString(item.at("name").get<std::string>());
    // Sorted so that the order of the report does not matter; the lists compared with it must be
    // in sorted order too, "rs/target" before "web/node_modules".
    out.sort();
    return out;
}

} // namespace

class TestCliArtefacts : public QObject {
    Q_OBJECT

private slots:
    void listsProjectsLargestFirst() {
        QTemporaryDir root, data;
        makeTree(root.path());
        const CliRun run = runCli({"artefacts", root.path(), "--json"}, data.path());
        QCOMPARE(run.status, 0);
        const Doc doc = Doc::parse(run.out.toStdString());
        QCOMPARE(doc.size(), size_t(3));
        // ordered_json keeps the fields as they were printed, so this pins their order as well as
        // their names.
        std::vector<std::string> keys;
        for (auto it = doc[0].begin(); it != doc[0].end(); ++it)
            keys.push_back(it.key());
        QCOMPARE(keys, (std::vector<std::string>{"kind", "name", "path", "lastSourceChange", "active",
                                                 "sizeBytes", "artefacts"}));
        QCOMPARE(doc[0].at("name").get<std::string>(), std::string("web"));
        QCOMPARE(doc[0].at("kind").get<std::string>(), std::string("node"));
        QCOMPARE(doc[1].at("kind").get<std::string>(), std::string("rust"));
        for (size_t i = 1; i < doc.size(); ++i)
            QVERIFY(doc[i - 1].at("sizeBytes").get<qint64>() >= doc[i].at("sizeBytes").get<qint64>());
        const Doc &folder = doc[0].at("artefacts")[0];
        QCOMPARE(QString::fromStdString(folder.at("path").get<std::string>()),
                 QDir::toNativeSeparators(root.path() + "/web/node_modules"));
        // Only a lower bound, as the size goes by whole blocks: with blocks of 4096 bytes, 30000
        // bytes take eight, or 32768.
        QVERIFY(folder.at("sizeBytes").get<qint64>() >= 30000);
        QCOMPARE(folder.at("tracked").get<bool>(), false);
        QCOMPARE(doc[2].at("active").get<bool>(), true);
        QCOMPARE(doc[0].at("active").get<bool>(), false);
    }

    void cleanChoosesByKindAndActivity_data() {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QStringList>("freed");
        QTest::addColumn<int>("skippedActive");
        QTest::newRow("all idle ones") << QStringList{} << QStringList{"rs/target", "web/node_modules"} << 1;
        // live is a Node project, so the kind filter drops it before it could count as skipped: 0
        // here, 1 in the row below.
        QTest::newRow("--kind rust") << QStringList{"--kind", "rust"} << QStringList{"rs/target"} << 0;
        QTest::newRow("--kind node") << QStringList{"--kind", "node"} << QStringList{"web/node_modules"} << 1;
        QTest::newRow("--no-skip-active") << QStringList{"--kind", "node", "--no-skip-active"}
                                          << QStringList{"live/node_modules", "web/node_modules"} << 0;
    }

    void cleanChoosesByKindAndActivity() {
        QFETCH(QStringList, flags);
        QFETCH(QStringList, freed);
        QFETCH(int, skippedActive);
        QTemporaryDir root, data;
        makeTree(root.path());

        // The dry run goes first on the same tree; the real clean after it must free exactly what
        // was planned.
        const CliRun dry = runCli(
            QStringList{"clean", "artefacts", root.path(), "--dry-run", "--json"} + flags, data.path());
        QCOMPARE(dry.status, 0);
        const Doc plan = Doc::parse(dry.out.toStdString());
        QCOMPARE(names(plan.at("planned")), freed);
        QVERIFY(QFileInfo::exists(root.path() + "/web/node_modules/a/index.js"));
        QVERIFY(QFileInfo::exists(root.path() + "/rs/target/debug/app"));

        const CliRun run =
            runCli(QStringList{"clean", "artefacts", root.path(), "--yes", "--json"} + flags, data.path());
        QVERIFY2(run.status == 0, run.err.constData());
        const Doc doc = Doc::parse(run.out.toStdString());
        QCOMPARE(names(doc.at("freed")), freed);
        QVERIFY(doc.at("failed").empty());
        QCOMPARE(int(doc.at("skippedActive").size()), skippedActive);
        // The names are paths relative to the root, so they also serve to look for the folders on
        // disk.
        for (const QString &name : freed)
            QVERIFY2(!QFileInfo::exists(root.path() + u'/' + name), qPrintable(name));
        QVERIFY(QFileInfo::exists(root.path() + "/web/package.json"));

        // One record per project, holding what the report says went.
        const Doc history =
            Doc::parse(readAll(data.path() + "/DalmoraCleaner/data.json").toStdString()).at("cleanHistory");
        qint64 recorded = 0;
        for (const auto &record : history) {
            QCOMPARE(record.at("type").get<std::string>(), std::string("artefacts"));
            recorded += record.at("spaceFreed").get<qint64>();
        }
        // Two folders freed give two records; a record left by the dry run would make three.
        QCOMPARE(int(history.size()), int(freed.size()));
        QCOMPARE(recorded, doc.at("totalFreed").get<qint64>());
        // Without this, a report and a history that both said 0 would pass.
        QVERIFY(recorded > 0);
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown kind") << QStringList{"--kind", "cobol"};
        QTest::newRow("unknown option") << QStringList{"--fast"};
    }

    void usageErrors() {
        QFETCH(QStringList, args);
        QTemporaryDir root, data;
        makeTree(root.path());
        // With --yes given, only the rejected argument keeps the idle target folder from being
        // deleted.
        const CliRun run =
            runCli(QStringList{"clean", "artefacts", root.path(), "--yes"} + args, data.path());
        QCOMPARE(run.status, 2);
        QVERIFY(QFileInfo::exists(root.path() + "/rs/target/debug/app"));
    }
};

QTEST_GUILESS_MAIN(TestCliArtefacts)
#include "tst_cli_artefacts.moc"
