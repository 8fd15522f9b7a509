/*
 * Runs the command-line tool through runQuenraCli and checks its exit status, both output streams
 * and the JSON it prints. The two JSON tests build a folder tree in a temporary directory, keep
 * the fixture's table of expected sizes by path, and compare the parsed output with that table.
 * The bad-root test is data-driven: its rows hold placeholders, which are filled in once the
 * temporary folder exists.
 */
#include "cli_run.h"
#include "flutter_fixture.h"

#include "store/clean_record.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::test;

namespace {

CliRun runCli(const QStringList &args) {
    return runQuenraCli(args);
}

} // namespace

class TestFlutterCli : public QObject {
    Q_OBJECT
private slots:
    // When QUENRA_CLI does not name an executable, the failure here makes Qt Test skip the test
    // functions, so one clear message replaces a string of failed runs.
    void initTestCase() { QVERIFY(QFileInfo(qEnvironmentVariable("QUENRA_CLI")).isExecutable()); }

    void projectsAsJson() {
        QTemporaryDir tmp;
        const QHash<QString, qint64> expected = makeProjectTree(tmp.path());
        const CliRun run = runCli(
            {QStringLiteral("projects"), tmp.path() + QStringLiteral("/tree"), QStringLiteral("--json")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        const Json doc = Json::parse(run.out.toStdString());
        QVERIFY(doc.is_array());
        QHash<QString, qint64> found;
        // Local time to the second, with neither fraction nor zone: 2024-05-01T09:30:00 matches,
        // the same text with a trailing Z does not.
        static const QRegularExpression localIso(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"));
        for (const Json &p : doc) {
            QStringList keys;
            for (const auto &member : p.items())
                keys << QString::fromStdString(member.key());
            // List equality is ordered, so the fields must be these four in this sequence. A Json
            // type that sorted its keys would give buildSize first and fail here.
            QCOMPARE(keys, QStringList({QStringLiteral("name"), QStringLiteral("path"),
                                        QStringLiteral("buildSize"), QStringLiteral("lastModified")}));
            QCOMPARE(toQString(p["name"]), QFileInfo(toQString(p["path"])).fileName());
            QVERIFY(localIso.match(toQString(p["lastModified"])).hasMatch());
            found.insert(toQString(p["path"]), p["buildSize"].get<qint64>());
        }
        // The hash folds repeated paths into one entry, so only the array's length shows a project
        // printed twice.
        QCOMPARE(doc.size(), size_t(expected.size()));
        QCOMPARE(found, expected);
    }

    void hotspotsAsJson() {
        QTemporaryDir tmp;
        const QHash<QString, qint64> sizes = makeHotspotTree(tmp.path());
        const CliRun run = runCli(
            {QStringLiteral("hotspots"), QStringLiteral("--json"), tmp.path() + QStringLiteral("/hot")});
        QCOMPARE(run.status, 0);
        const Json doc = Json::parse(run.out.toStdString());
        QCOMPARE(doc.size(), size_t(60));
        // Starting from the largest value lets the first item pass; after that sizes may stay
        // equal or fall.
        qint64 previous = std::numeric_limits<qint64>::max();
        for (const Json &item : doc) {
            const QString path = toQString(item["path"]);
            QCOMPARE(item["size"].get<qint64>(), sizes.value(path, -1));
            QCOMPARE(item["allocatedBytes"].get<qint64>(), bytesOnDisk(path));
            QCOMPARE(item["isDirectory"].get<bool>(), QFileInfo(path).isDir());
            QCOMPARE(toQString(item["name"]), QFileInfo(path).fileName());
            QVERIFY(item["size"].get<qint64>() <= previous);
            previous = item["size"].get<qint64>();
        }
    }

    void badRootIsAUsageError_data() {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QStringList>("args");
        // FILE stands for the file's path, MISSING for the missing one as the tool shows it
        // (absolute, with the system's separators); empty: any reason.
        QTest::addColumn<QString>("reason");
        QTest::newRow("projects, missing root")
            << QStringLiteral("projects") << QStringList{QStringLiteral("/no/such/dir")}
            << QStringLiteral("Folder not found: MISSING");
        QTest::newRow("hotspots, missing root")
            << QStringLiteral("hotspots") << QStringList{QStringLiteral("/no/such/dir")}
            << QStringLiteral("Folder not found: MISSING");
        QTest::newRow("projects, no root") << QStringLiteral("projects") << QStringList{} << QString();
        QTest::newRow("hotspots, a file") << QStringLiteral("hotspots") << QStringList{QStringLiteral("FILE")}
                                          << QStringLiteral("Not a folder: FILE");
    }
    void badRootIsAUsageError() {
        QFETCH(QString, verb);
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        QTemporaryDir tmp;
        writeFile(tmp.path() + QStringLiteral("/f"), 3);
        // The argument keeps the path as written, while the expected message below needs the
        // system's separators.
        args.replaceInStrings(QStringLiteral("FILE"), tmp.path() + QStringLiteral("/f"));
        reason.replace(QStringLiteral("FILE"), QDir::toNativeSeparators(tmp.path() + QStringLiteral("/f")));
        // On Windows the absolute form also gains the current drive, so the expected text is
        // computed instead of spelled out.
        reason.replace(
            QStringLiteral("MISSING"),
            QDir::toNativeSeparators(QFileInfo(QStringLiteral("/no/such/dir")).absoluteFilePath()));
        const CliRun run = runCli(QStringList{verb, QStringLiteral("--json")} + args);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        // Counting only the newline character accepts both line-ending styles while still
        // demanding a single line.
        QVERIFY2(run.err.startsWith("quenra-cli: ") && run.err.count('\n') == 1, run.err.constData());
        if (!reason.isEmpty())
            QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("quenra-cli: ") + reason + kLineEnd);
    }
};

QTEST_GUILESS_MAIN(TestFlutterCli)
#include "tst_flutter_cli.moc"
