#include "store/clean_record.h"
#include "system_fixture.h"
#include "test_support.h"

#include "quenra_build_commit.h"
#include "quenra_version.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace quenra;
using namespace quenra::test;

namespace {

struct CliRun {
    int status;
    QByteArray out;
    QByteArray err;
};

// The fixture's environment reaches the child through the process environment.
CliRun runCli(const QStringList &args) {
    QProcess p;
    p.start(qEnvironmentVariable("QUENRA_CLI"), args);
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

} // namespace

class TestCliSystem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariable("QUENRA_CLI").isEmpty(), "run through ctest"); }

    void jsonListsMeasuredTargetsInOrder() {
        SystemFixture f;
        writeFile(f.temp + "/a.tmp", 1000);
        writeFile(f.local + "/Microsoft/Edge/User Data/Default/Code Cache/js/x", 250);
        writeFile(f.profile + "/.pub-cache/git/pkg/y", 30);

        const CliRun run = runCli({"system", "--json"});

        QCOMPARE(run.status, 0);
        const Json doc = Json::parse(run.out.constBegin(), run.out.constEnd(), nullptr, false);
        QVERIFY2(doc.is_array(), run.out.constData());
        QStringList ids;
        for (const Json &item : doc)
            ids << toQString(item["id"]);
        // One id style with the fast-scan locations.
        QCOMPARE(ids, (QStringList{"win-temp", "win-sys-temp", "recycle", "win-prefetch", "thumbnail-cache",
                                   "recent-files", "chrome-cache", "edge-cache", "firefox-cache",
                                   "gradle-cache", "npm-cache", "pip-cache", "vscode-cache",
                                   "android-studio-cache", "idea-cache", "pub-cache-hosted", "pub-cache-git",
                                   "flutter-engine-cache", "dart-tool-cache"}));
        const Json &temp = doc[0];
        QCOMPARE(toQString(temp["name"]), QString("Windows Temp"));
        QCOMPARE(toQString(temp["category"]), QString("system"));
        QCOMPARE(toQString(temp["safety"]), QString("safe"));
        QCOMPARE(temp["requiresAdmin"].get<bool>(), false);
        QCOMPARE(temp["paths"].size(), size_t(2));
        QCOMPARE(toQString(temp["paths"][0]), QDir::toNativeSeparators(f.temp));
        QCOMPARE(temp["sizeBytes"].get<qint64>(), 1000); // one folder named twice
        QCOMPARE(doc[1]["requiresAdmin"].get<bool>(), true);
        QCOMPARE(doc[2]["paths"].size(), size_t(0));
        QCOMPARE(toQString(doc[7]["category"]), QString("browser"));
        QCOMPARE(doc[7]["sizeBytes"].get<qint64>(), 250);
        QCOMPARE(toQString(doc[14]["safety"]), QString("risky"));
        QCOMPARE(toQString(doc[16]["category"]), QString("flutter"));
        QCOMPARE(doc[16]["sizeBytes"].get<qint64>(), 30);
        QVERIFY(QFileInfo::exists(f.temp + "/a.tmp")); // measuring deletes nothing
    }

    // The id the table shows is the one a clean takes; the old form still works.
    void cleanTakesEitherIdStyle_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        QTest::newRow("shown") << "gradle-cache" << 0;
        QTest::newRow("old") << "gradle_cache" << 0;
        QTest::newRow("unknown") << "gradle-cash" << 2;
    }
    void cleanTakesEitherIdStyle() {
        QFETCH(QString, id);
        QFETCH(int, status);
        SystemFixture f;
        writeFile(f.profile + "/.gradle/caches/x.bin", 5000);
        const CliRun table = runCli({"system"});
        QCOMPARE(table.status, 0);
        QVERIFY2(table.out.contains("\ngradle-cache ") || table.out.startsWith("gradle-cache "), table.out.constData());
        const CliRun run = runCli({"clean", "system", id, "--dry-run", "--json"});
        QCOMPARE(run.status, status);
        if (status != 0) {
            QVERIFY2(run.err.startsWith("quenra-cli: unknown system target: gradle-cash; did you mean gradle-cache?"),
                     run.err.constData());
            return;
        }
        const Json doc = Json::parse(run.out.constBegin(), run.out.constEnd(), nullptr, false);
        QCOMPARE(doc["planned"].size(), size_t(1));
        QCOMPARE(toQString(doc["planned"][0]["path"]), QDir::toNativeSeparators(f.profile + "/.gradle/caches"));
        QVERIFY(QFileInfo::exists(f.profile + "/.gradle/caches/x.bin"));
    }

    void extraArgumentsAreAUsageError() {
        const CliRun run = runCli({"system", "C:\\"});
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.startsWith("quenra-cli: "), run.err.constData());
    }

    void versionNamesTheBuild_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--version") << QStringList{"--version"};
        QTest::newRow("-V") << QStringList{"-V"};
        QTest::newRow("before other words") << QStringList{"--version", "system", "--json"};
    }
    void versionNamesTheBuild() {
        QFETCH(QStringList, args);
        const CliRun run = runCli(args);
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        const QString out = QString::fromUtf8(run.out).remove(u'\r');
        // One line: the name, the dotted version, then this build's commit when it has one.
        static const QRegularExpression shape(QStringLiteral("^quenra-cli (\\d+\\.\\d+\\.\\d+)( \\(([0-9a-f]{7,}(-dirty)?)\\))?\n$"));
        const QRegularExpressionMatch m = shape.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        QCOMPARE(m.captured(1), QString(QUENRA_VERSION));
        QCOMPARE(m.captured(3), QString(QUENRA_BUILD_COMMIT));
    }
};

QTEST_GUILESS_MAIN(TestCliSystem)
#include "tst_cli_system.moc"
