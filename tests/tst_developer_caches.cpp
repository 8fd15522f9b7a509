/*
 * Checks the developer caches a fast scan looks for besides the common paths: the rows' own data,
 * what a scan of a prepared profile reports, and the id the command line takes. Each test starts
 * from its own ProfileFixture, and the scanning ones write small files where a tool would keep its
 * cache, then compare the names that come back. The first two call FastScanService in this
 * process; the last starts the executable named by QUENRA_CLI, so that variable must be set.
 */
#include "fast_scan_fixture.h"
#include "test_support.h"

#include "fastscan/fast_scan_service.h"

#include <QProcess>
#include <QSet>
#include <QtTest>

using namespace quenra;
using namespace quenra::test;

class TestDeveloperCaches : public QObject {
    Q_OBJECT

private slots:
    void everyRowIsDescribedAndNamedOnce() {
        ProfileFixture f;
        QSet<QString> names;
        for (const CatalogueEntry &row :
             FastScanService::getCommonPaths() + FastScanService::getMoreDeveloperCaches()) {
            // Names become the command line's ids: two rows of one name could not be told apart.
            QVERIFY2(!names.contains(row.name.toLower()), qPrintable(row.name));
            // Lower case because the ids are: "Cargo Registry Cache" is asked for as
            // cargo-registry-cache, so names differing only in case would collide.
            names.insert(row.name.toLower());
            QVERIFY2(!row.category.isEmpty() && !row.desc.isEmpty(), qPrintable(row.name));
            QVERIFY2(QStringList({"safe", "caution", "risky"}).contains(row.safety), qPrintable(row.name));
        }
        QVERIFY(FastScanService::getMoreDeveloperCaches().size() >= 25);
    }

    void foundAfterTheCatalogue_data() {
        QTest::addColumn<QString>("file"); // below the profile
        QTest::addColumn<QString>("name"); // the finding it makes, empty for none
#ifdef Q_OS_WIN
        const QString local = QStringLiteral("AppData/Local/");
#else
        const QString local = QStringLiteral(".cache/");
#endif
        QTest::newRow("cargo") << ".cargo/registry/cache/index/crate.crate"
                               << "Cargo Registry Cache";
        QTest::newRow("maven") << ".m2/repository/org/a.jar"
                               << "Maven Repository";
        // The folder below JetBrains ends up in the finding's name, which keeps several installed
        // products apart.
        QTest::newRow("jetbrains product") << local + "JetBrains/IntelliJIdea2024.1/caches/index"
                                           << "JetBrains Caches (IntelliJIdea2024.1)";
        // A product folder without caches inside names nothing.
        QTest::newRow("jetbrains without caches") << local + "JetBrains/Toolbox/logs/x.log" << QString();
        QTest::newRow("go build") << local + "go-build/00/abc-d"
                                  << "Go Build Cache";
    }

    void foundAfterTheCatalogue() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        ProfileFixture f;
        // These variables can move the caches out of the profile; one left set in the caller's
        // shell could make the scan miss the file written below.
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("CARGO_HOME");
        qunsetenv("GOPATH");
        writeFile(f.profile + u'/' + file, 500);
        writeFile(f.profile + "/.gradle/caches/a.bin", 300); // a catalogue row
        QStringList found;
        FastScanService().fastScan({}, [&found](FastScanItem item) {
            found << item.name;
            return true;
        });
        // Gradle comes first although its file is the smaller, 300 bytes against 500, so findings
        // are not sorted largest first.
        QCOMPARE(found.first(), QStringLiteral("Gradle Cache"));
        // The exact count also catches stray findings: Toolbox with only logs must leave Gradle
        // alone, hence 1.
        QCOMPARE(found.size(), name.isEmpty() ? 1 : 2);
        if (!name.isEmpty())
            QCOMPARE(found.last(), name);
    }

    void commandLineTakesTheirIds() {
        ProfileFixture f;
        writeFile(f.profile + "/.cargo/registry/cache/index/crate.crate", 500);
        writeFile(f.profile + "/.m2/repository/org/a.jar", 500);
        QProcess cli;
        cli.start(qEnvironmentVariable("QUENRA_CLI"),
                  {"clean", "fast-scan", "cargo-registry-cache", "--dry-run", "--json"});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const Json doc = Json::parse(cli.readAllStandardOutput().toStdString());
        // Both Cargo and Maven files exist, so a single planned entry shows that the id narrowed
        // the clean.
        QCOMPARE(doc.at("planned").size(), size_t(1));
        QCOMPARE(QString::fromStdString(doc.at("planned")[0].at("name").get<std::string>()),
                 QStringLiteral("Cargo Registry Cache"));
        // A dry run only plans: the file must outlive it.
        QVERIFY(QFileInfo::exists(f.profile + "/.cargo/registry/cache/index/crate.crate"));
    }
};

QTEST_GUILESS_MAIN(TestDeveloperCaches)
#include "tst_developer_caches.moc"
