/*
 * Runs the command line program as a child process against made-up system folders and checks its
 * output, its exit status and what is left on disk. The tests that measure or clean first build a
 * SystemFixture and fill it with files; the child finds those folders through the environment, so
 * the fixture has to exist before the run and outlive it. JSON output is parsed and compared with
 * sizes the test measures itself. The statuses expected here are 0 for success, 1 for a clean that
 * left something and 2 for a wrong call.
 */
#include "cli_run.h"
#include "fs/format_bytes.h"
#include "store/clean_record.h"
#include "system_fixture.h"
#include "test_support.h"
#include "undeletable_file.h"

#include "quenra_build_commit.h"
#include "quenra_version.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::test;

namespace {

// The fixture's environment reaches the child through the process environment.
CliRun runCli(const QStringList &args) {
    // No variables are passed here, so a guard that changes the environment must still be alive at
    // this call.
    return runQuenraCli(args);
}

} // namespace

class TestCliSystem : public QObject {
    Q_OBJECT
private slots:
    // A failure here makes Qt Test leave out the other tests, so an unset variable gives one
    // message.
    void initTestCase() { QVERIFY2(!qEnvironmentVariable("QUENRA_CLI").isEmpty(), "run through ctest"); }

    void jsonListsMeasuredTargetsInOrder() {
        SystemFixture f;
        writeFile(f.temp + "/a.tmp", 1000);
        writeFile(f.local + "/Microsoft/Edge/User Data/Default/Code Cache/js/x", 250);
        writeFile(f.profile + "/.pub-cache/git/pkg/y", 30);
        const qint64 temp = bytesOnDisk(f.temp + "/a.tmp");
        const qint64 edge = bytesOnDisk(f.local + "/Microsoft/Edge/User Data/Default/Code Cache/js/x");
        const qint64 pub = bytesOnDisk(f.profile + "/.pub-cache/git/pkg/y");
        // The size on disk must differ from the length, or the checks below could not tell which
        // of the two the program adds up. With 4096-byte blocks the 1000 bytes count as 4096.
        QVERIFY(temp > 1000 && edge > 250 && pub > 30);

        const CliRun run = runCli({"system", "--json"});

        QCOMPARE(run.status, 0);
        // With exceptions turned off, broken JSON gives a discarded value; the type check after it
        // then fails and shows the raw output.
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
        // The indexes from here on rely on the order just checked: 7 is edge-cache, 14 idea-cache,
        // 16 pub-cache-git.
        const Json &winTemp = doc[0];
        QCOMPARE(toQString(winTemp["name"]), QString("Windows Temp"));
        QCOMPARE(toQString(winTemp["category"]), QString("system"));
        QCOMPARE(toQString(winTemp["safety"]), QString("safe"));
        QCOMPARE(winTemp["requiresAdmin"].get<bool>(), false);
        QCOMPARE(winTemp["paths"].size(), size_t(1)); // TEMP is L\\Temp here: one folder
        QCOMPARE(toQString(winTemp["paths"][0]), QDir::toNativeSeparators(f.temp));
        QCOMPARE(winTemp["sizeBytes"].get<qint64>(), temp); // one folder named twice
        QCOMPARE(doc[1]["requiresAdmin"].get<bool>(), true);
        QCOMPARE(doc[2]["paths"].size(), size_t(0));
        QCOMPARE(toQString(doc[7]["category"]), QString("browser"));
        QCOMPARE(doc[7]["sizeBytes"].get<qint64>(), edge);
        QCOMPARE(toQString(doc[14]["safety"]), QString("risky"));
        QCOMPARE(toQString(doc[16]["category"]), QString("flutter"));
        QCOMPARE(doc[16]["sizeBytes"].get<qint64>(), pub);
        QVERIFY(QFileInfo::exists(f.temp + "/a.tmp")); // measuring deletes nothing
    }

    // A target that kept a file it could not delete is a failure, with what stayed.
    void partlyCleanedTargetFails() {
        SystemFixture f;
        f.fakePowershell();
        writeFile(f.temp + "/gone.tmp", 1000);
        writeFile(f.temp + "/held.tmp", 300);
        // Destroyed before the fixture, as it is declared after it.
        UndeletableFile held(f.temp + "/held.tmp");
        if (!held.ok())
            QSKIP(UndeletableFile::whyNot());
        QTemporaryDir data;
        // Set after the fixture, so this value is the one the child sees, and what it stores there
        // goes away with the folder.
        EnvGuard appData("APPDATA", QFile::encodeName(QDir::toNativeSeparators(data.path())));
        const CliRun run = runCli({"clean", "system", "win_temp", "--yes", "--json"});
        QCOMPARE(run.status, 1);
        const Json doc = Json::parse(run.out.constBegin(), run.out.constEnd(), nullptr, false);
        QVERIFY2(doc.is_object(), run.out.constData());
        // One file was deleted, yet the target is not listed as freed: a target counts as failed
        // as a whole.
        QCOMPARE(doc["freed"].size(), size_t(0));
        QCOMPARE(doc["failed"].size(), size_t(1));
        const QString error = toQString(doc["failed"][0]["error"]);
        // What stayed is its size on disk, as every figure is.
        const QString left = formatBytes(bytesOnDisk(f.temp + "/held.tmp")) + QStringLiteral(" left: ");
        QVERIFY2(error.startsWith(left) && error.contains("held.tmp"), qPrintable(error));
        // The file that stays must not keep its neighbour from being deleted.
        QVERIFY(!QFile::exists(f.temp + "/gone.tmp"));
    }

    // The id the table shows is the one a clean takes; the old form still works.
    void cleanTakesEitherIdStyle_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        QTest::newRow("shown") << "gradle-cache" << 0;
        QTest::newRow("old") << "gradle_cache" << 0;
        // Near enough to gradle-cache to be refused with a hint.
        QTest::newRow("unknown") << "gradle-cash" << 2;
    }
    void cleanTakesEitherIdStyle() {
        QFETCH(QString, id);
        QFETCH(int, status);
        SystemFixture f;
        writeFile(f.profile + "/.gradle/caches/x.bin", 5000);
        const CliRun table = runCli({"system"});
        QCOMPARE(table.status, 0);
        // The id must start a line and end at a blank, so the same word in another column or
        // inside a longer id does not count.
        QVERIFY2(table.out.contains("\ngradle-cache ") || table.out.startsWith("gradle-cache "), table.out.constData());
        const CliRun run = runCli({"clean", "system", id, "--dry-run", "--json"});
        QCOMPARE(run.status, status);
        if (status != 0) {
            QVERIFY2(run.err.startsWith("quenra-cli: unknown system target: gradle-cash; did you mean gradle-cache?"),
                     run.err.constData());
            return;
        }
        const Json doc = Json::parse(run.out.constBegin(), run.out.constEnd(), nullptr, false);
        // A dry run plans the target's folder, not the single files in it, and the file must still
        // be there afterwards.
        QCOMPARE(doc["planned"].size(), size_t(1));
        QCOMPARE(toQString(doc["planned"][0]["path"]), QDir::toNativeSeparators(f.profile + "/.gradle/caches"));
        QVERIFY(QFileInfo::exists(f.profile + "/.gradle/caches/x.bin"));
    }

    // A word the verb has no use for is refused, not ignored, and standard output stays empty so
    // that a reader of it gets no result.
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
        // The flag wins over the verb and the option after it.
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
        // "quenra-cli 1.2.3 (abcdef0-dirty)" gives 1.2.3 as group 1 and abcdef0-dirty as group 3.
        const QRegularExpressionMatch m = shape.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        QCOMPARE(m.captured(1), QString(QUENRA_VERSION));
        // Without the part in brackets group 3 is empty, which matches only a build that has no
        // commit.
        QCOMPARE(m.captured(3), QString(QUENRA_BUILD_COMMIT));
    }
};

QTEST_GUILESS_MAIN(TestCliSystem)
#include "tst_cli_system.moc"
