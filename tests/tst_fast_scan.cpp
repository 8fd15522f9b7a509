#include "fast_scan_fixture.h"
#include "fastscan/fast_scan_service.h"
#include "fs/protected_locations.h"
#include "fs/safe_delete.h"
#include "platform/user_folders.h"
#include "store/database_service.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace quenra;
using namespace quenra::test;

namespace {

struct Found {
    QString name;
    QString path;
    qint64 size;
    bool operator==(const Found &) const = default;
};

QList<Found> scan(const QStringList &shared) {
    FastScanService service;
    QList<Found> out;
    service.fastScan(shared, [&out](FastScanItem item) {
        out.push_back({item.name, item.path, item.sizeBytes});
        return true;
    });
    return out;
}

QList<Found> largestFirst(QList<Found> list) {
    std::stable_sort(list.begin(), list.end(), [](const Found &a, const Found &b) {
        return a.size != b.size ? a.size > b.size : a.name < b.name;
    });
    return list;
}

QString dump(const QList<Found> &list) {
    QStringList lines;
    for (const Found &f : list)
        // Separators aside: a shared location keeps the ones it was written with (the catalogue
        // test checks the native form of the catalogue's own rows).
        lines << QStringLiteral("%1 | %2 | %3").arg(f.name, QDir::fromNativeSeparators(f.path)).arg(f.size);
    return lines.join(u'\n');
}

} // namespace

class TestFastScan : public QObject {
    Q_OBJECT

    // The fixture the issue describes: a dozen catalogue locations, some empty, the Android
    // Studio wildcard with near misses, and one shared location outside the catalogue.
    void populate(ProfileFixture &f) {
        writeFile(f.local + "/Pub/Cache/hosted/a.tar", 5000);
        makeDir(f.profile + "/.gradle/caches/empty/deeper"); // only empty folders
        writeFile(f.profile + "/.gradle/wrapper/dists/gradle.zip", 300);
        writeFile(f.local + "/Google/AndroidStudio2023.3/caches/c", 2000);
        writeFile(f.local + "/Google/AndroidStudio2024.1/caches/c", 2500);
        writeFile(f.local + "/Google/androidstudio/c", 100);
        writeFile(f.local + "/Google/AndroidStudio.log", 50);
        writeFile(f.temp + "/t.tmp", 700);
        writeFile(f.profile + "/.cache/huggingface/hub/model.bin", 4000);
        writeFile(f.profile + "/.cache/huggingface/config", 10);
        writeFile(f.roaming + "/npm-cache/p", 1200);
        makeDir(f.local + "/Ollama");
        makeDir(f.roaming + "/Code/Cache");
        writeFile(f.profile + "/.dart_tool/x", 40);
        writeFile(f.windows + "/Prefetch/A.pf", 60);
        writeFile(f.profile + "/shared/stuff/s", 900);
    }

private slots:
    void catalogue() {
        ProfileFixture f;
        const QList<CatalogueEntry> rows = FastScanService::getCommonPaths();
        const auto native = [](const QString &path) { return QDir::toNativeSeparators(path); };
        QCOMPARE(rows.at(0).name, QStringLiteral("Flutter Pub Cache"));
        QCOMPARE(rows.at(0).path, native(f.local + "/Pub/Cache"));
        QCOMPARE(rows.at(3).path, native(f.profile + "/.dart_tool"));
        QCOMPARE(rows.at(8).path, native(f.local + "/Google/AndroidStudio*"));
        QCOMPARE(rows.at(9).name, QStringLiteral("Windows Temp"));
        QCOMPARE(rows.at(9).path, native(f.temp));
        QCOMPARE(rows.at(12).path, native(f.windows + "/Prefetch"));
        QCOMPARE(rows.at(12).safety, QStringLiteral("caution"));
        QCOMPARE(rows.at(24).path, native(f.roaming + "/npm-cache"));
        QCOMPARE(rows.at(29).desc, QString::fromUtf8("Docker Desktop data — deletes containers & images"));
#ifdef Q_OS_WIN
        // The user's own folder in each fixed drive's bin, C: first, the others named by drive.
        const QStringList bins = platform::userRecycleBins();
        QVERIFY(!bins.isEmpty());
        QVERIFY(bins.first().startsWith(QLatin1String("C:\\$Recycle.Bin\\")));
        QCOMPARE(rows.size(), 30 + bins.size());
        for (qsizetype i = 0; i < bins.size(); ++i) {
            QCOMPARE(rows.at(30 + i).path, bins.at(i));
            QCOMPARE(rows.at(30 + i).name,
                     i == 0 ? QStringLiteral("Recycle Bin") : "Recycle Bin (" + bins.at(i).left(2) + ')');
        }
#else
        QCOMPARE(rows.size(), 31);
        QCOMPARE(rows.at(30).path, QStringLiteral("C:\\$Recycle.Bin"));
#endif

        qunsetenv("TEMP");
        qunsetenv("LOCALAPPDATA");
        qunsetenv("USERPROFILE");
        const QList<CatalogueEntry> bare = FastScanService::getCommonPaths();
        QCOMPARE(bare.at(9).path, QString());            // Windows Temp names nothing
        QCOMPARE(bare.at(0).path, native("/Pub/Cache")); // the suffix alone
#ifdef Q_OS_WIN
        QCOMPARE(bare.at(1).path, QStringLiteral("C:\\Users\\Default\\flutter\\bin\\cache"));
#else
        QCOMPARE(bare.at(1).path, QDir::homePath() + "/flutter/bin/cache");
#endif
    }

    void findings() {
        ProfileFixture f;
        populate(f);
        const QList<Found> found =
            scan({QStringLiteral("%LOCALAPPDATA%/Pub/Cache"), f.profile + "/shared/stuff",
                  QStringLiteral("%TEMP%/t.tmp"), QString()});
        const QList<Found> expected{
            {"Cache", f.local + "/Pub/Cache", 5000}, // the shared twin of the catalogue row
            {"Flutter Pub Cache", f.local + "/Pub/Cache", 5000},
            {"HuggingFace Models", f.profile + "/.cache/huggingface", 4010},
            {"HuggingFace Hub", f.profile + "/.cache/huggingface/hub", 4000},
            {"Android Studio Cache (AndroidStudio2024.1)", f.local + "/Google/AndroidStudio2024.1", 2500},
            {"Android Studio Cache (AndroidStudio2023.3)", f.local + "/Google/AndroidStudio2023.3", 2000},
            {"npm Cache", f.roaming + "/npm-cache", 1200},
            {"stuff", f.profile + "/shared/stuff", 900},
            {"Windows Temp", f.temp, 700},
            {"Gradle Wrapper", f.profile + "/.gradle/wrapper/dists", 300},
            {"Prefetch Cache", f.windows + "/Prefetch", 60},
            {".dart_tool folders", f.profile + "/.dart_tool", 40},
        };
        QCOMPARE(dump(largestFirst(found)), dump(expected));
        // Scan order: catalogue rows in order, then the shared locations.
        QCOMPARE(found.first().name, QStringLiteral("Flutter Pub Cache"));
        QCOMPARE(found.at(1).name, QStringLiteral(".dart_tool folders"));
        QCOMPARE(found.at(found.size() - 2).name, QStringLiteral("Cache"));
        QCOMPARE(found.last().name, QStringLiteral("stuff"));
    }

    void protectedLocationsAreNeverFindings_data() {
        QTest::addColumn<QString>("shared");
        QTest::newRow("profile") << "%USERPROFILE%";
        QTest::newRow("profile, trailing separator") << "%USERPROFILE%/";
        QTest::newRow("Documents") << "%USERPROFILE%/Documents";
        QTest::newRow("inside Documents") << "%USERPROFILE%/Documents/Projects";
        QTest::newRow("Documents through ..") << "%USERPROFILE%/.cache/../Documents//";
        QTest::newRow("parent of the profile") << "%USERPROFILE%/..";
        QTest::newRow("ancestor of the profile") << "%USERPROFILE%/../..";
        QTest::newRow("drive root") << "/";
        QTest::newRow("local app data") << "%LOCALAPPDATA%";
        QTest::newRow("AppData, above local") << "%USERPROFILE%/AppData";
        QTest::newRow("this program's data") << "%APPDATA%/DalmoraCleaner";
        QTest::newRow("inside .ssh") << "%USERPROFILE%/.ssh/keys";
        QTest::newRow("OneDrive") << "%USERPROFILE%/OneDrive - Work/x";
        QTest::newRow("link into Documents") << "%LOCALAPPDATA%/LinkedCache";
    }
    void protectedLocationsAreNeverFindings() {
        QFETCH(QString, shared);
        ProfileFixture f;
        for (const char *file : {"/Documents/Projects/report.docx", "/.ssh/keys/id_ed25519",
                                 "/OneDrive - Work/x/notes.txt", "/AppData/Roaming/DalmoraCleaner/data.json"})
            writeFile(f.profile + QString::fromUtf8(file), 64);
        if (shared.contains(QLatin1String("LinkedCache")))
            QUENRA_LINK_OR_SKIP(f.profile + "/Documents", f.local + "/LinkedCache");
        QCOMPARE(dump(scan({shared})), QString());

        const QString path = FastScanService::_expandPath(shared);
        QVERIFY(fs::ProtectedLocations::check(path) != QString());
        if (path == u"/")
            return; // never hand the real root to a clean, even one that should refuse
        const FolderCleanResult result = FastScanService::cleanPath(path);
        QVERIFY(!result.success);
        QVERIFY(!result.refusal.isEmpty());
        QCOMPARE(result.bytesFreed, 0);
        QVERIFY(QFile::exists(f.profile + "/Documents/Projects/report.docx"));
        QVERIFY(QFile::exists(f.profile + "/.ssh/keys/id_ed25519"));
        QVERIFY(QFile::exists(f.roaming + "/DalmoraCleaner/data.json"));
    }

    void protectionDepths_data() {
        QTest::addColumn<QString>("relative"); // under the fixture profile
        QTest::addColumn<bool>("isProtected");
        QTest::newRow("cache inside local app data") << "AppData/Local/Pub/Cache" << false;
        QTest::newRow("local temp") << "AppData/Local/Temp" << false;
        QTest::newRow("a dot cache") << ".cache/huggingface" << false;
        QTest::newRow("a profile folder that is not personal") << ".gradle/caches" << false;
        QTest::newRow("Downloads") << "Downloads" << true;
        QTest::newRow("deep in Desktop") << "Desktop/a/b/c" << true;
        QTest::newRow(".aws") << ".aws" << true;
        QTest::newRow(".gnupg inside") << ".gnupg/private-keys-v1.d" << true;
    }
    void protectionDepths() {
        QFETCH(QString, relative);
        QFETCH(bool, isProtected);
        ProfileFixture f;
        QCOMPARE(fs::ProtectedLocations::check(f.profile + u'/' + relative).isEmpty(), !isProtected);
        // Program files: the folder and its direct children, not deeper ones.
        const QString programs = f.root + "/Program Files";
        qputenv("ProgramFiles", programs.toUtf8());
        QVERIFY(fs::ProtectedLocations::check(programs + "/Vendor") != QString());
        QCOMPARE(fs::ProtectedLocations::check(programs + "/Vendor/cache"), QString());
        QVERIFY(fs::ProtectedLocations::check(f.windows + "/System32/drivers") != QString());
        QCOMPARE(fs::ProtectedLocations::check(f.windows + "/Temp"), QString());
        qunsetenv("ProgramFiles");
    }

    void safeDeleteRefusesTheEveryDeletionPart() {
        ProfileFixture f;
        writeFile(f.profile + "/Documents/keep.txt", 10);
        QVERIFY(fs::SafeDelete::refusalFor(f.profile).contains(QStringLiteral("profile")));
        QVERIFY(fs::SafeDelete::refusalFor(f.profile + "/../").contains(QStringLiteral("profile")));
        QVERIFY(!fs::SafeDelete::refusalFor(QStringLiteral("/")).isEmpty());
        QVERIFY(!fs::SafeDelete::refusalFor(f.windows).isEmpty());
        // Other cleaners (large files, duplicates) may still delete a chosen file in Documents.
        QCOMPARE(fs::SafeDelete::refusalFor(f.profile + "/Documents/keep.txt"), QString());
    }

    void linkedCacheStaysCleanable() {
        ProfileFixture f;
        writeFile(f.root + "/D/cache/blob", 800);
        writeFile(f.root + "/D/cache/sub/blob2", 200);
        QUENRA_LINK_OR_SKIP(f.root + "/D/cache", f.local + "/MovedCache");
        const QList<Found> found = scan({QStringLiteral("%LOCALAPPDATA%/MovedCache")});
        QCOMPARE(dump(found), dump({{"MovedCache", f.local + "/MovedCache", 1000}}));
        const FolderCleanResult result = FastScanService::cleanPath(f.local + "/MovedCache");
        QVERIFY(result.success);
        QCOMPARE(result.bytesFreed, 1000);
        QVERIFY(QFileInfo(f.local + "/MovedCache").isSymLink());
        QVERIFY(QDir(f.root + "/D/cache").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    void quickSizeStopsAboveTenGiB() {
        ProfileFixture f;
        const qint64 gib = 1LL << 30;
        for (int i = 0; i < 12; ++i)
            QVERIFY(writeSparse(f.root + QStringLiteral("/big/part%1").arg(i), gib));
        FastScanService service;
        QCOMPARE(service._quickSize(f.root + "/big"), 11 * gib);
        service.cancel();
        QCOMPARE(service._quickSize(f.root + "/big"), 0);
    }

    void cleanPath() {
        ProfileFixture f;
        const QString dir = f.local + "/Pub/Cache";
        writeFile(dir + "/a", 100);
        writeFile(dir + "/sub/b", 200);
        writeFile(dir + "/sub/deeper/c", 300);
        writeFile(f.root + "/outside/keep", 500);
        QUENRA_LINK_OR_SKIP(f.root + "/outside/keep", dir + "/link");
        FolderCleanResult result = FastScanService::cleanPath(dir);
        QVERIFY(result.success);
        QCOMPARE(result.bytesFreed, 600);
        QVERIFY(QFileInfo(dir).isDir());
        QVERIFY(QFileInfo(dir + "/link").isSymLink()); // links stay where they are
        QVERIFY(QFile::exists(f.root + "/outside/keep"));
        QVERIFY(!QFile::exists(dir + "/a") && !QFile::exists(dir + "/sub"));

        QFile::remove(dir + "/link");
        result = FastScanService::cleanPath(dir); // now empty
        QVERIFY(result.success);
        QCOMPARE(result.bytesFreed, 0);

        result = FastScanService::cleanPath(f.local + "/gone");
        QVERIFY(!result.success);
        QCOMPARE(result.bytesFreed, 0);
    }

    void undeletableFileIsNotCounted() {
        ProfileFixture f;
        const QString dir = f.local + "/pip/cache";
        writeFile(dir + "/free1", 1000);
        writeFile(dir + "/locked/held", 4000);
        writeFile(dir + "/locked/free2", 30);
        writeFile(dir + "/free3", 7);
        if (!f.lock(dir + "/locked/held"))
            QSKIP("chattr +i is not available here");
        const FolderCleanResult result = FastScanService::cleanPath(dir);
        QVERIFY(result.success);
        QCOMPARE(result.bytesFreed, 1037);
        QCOMPARE(result.failures.size(), 1);
        QVERIFY(QFile::exists(dir + "/locked/held"));
        QVERIFY(!QFile::exists(dir + "/free1") && !QFile::exists(dir + "/locked/free2"));
    }

    void smartPaths_data() {
        QTest::addColumn<QString>("path"); // $L, $R, $P, $H stand for the fixture folders and home
        QTest::addColumn<QString>("smart");
        QTest::addColumn<bool>("profileSet");
        QTest::newRow("local, never the profile") << "$L/Pub/Cache"
                                                  << "%LOCALAPPDATA%/Pub/Cache" << true;
        QTest::newRow("roaming") << "$R/npm-cache"
                                 << "%APPDATA%/npm-cache" << true;
        QTest::newRow("profile") << "$P/.gradle/caches"
                                 << "%USERPROFILE%/.gradle/caches" << true;
        QTest::newRow("outside") << "/opt/cache"
                                 << "/opt/cache" << true;
        QTest::newRow("a sibling whose name extends the profile's") << "$P-old/cache"
                                                                    << "$P-old/cache" << true;
        // Uploads must not carry the user's name where USERPROFILE is not set.
        QTest::newRow("home stands in for the profile") << "$H/.ollama/models"
                                                        << "%USERPROFILE%/.ollama/models" << false;
    }
    void smartPaths() {
        QFETCH(QString, path);
        QFETCH(QString, smart);
        QFETCH(bool, profileSet);
        ProfileFixture f;
        EnvGuard profile("USERPROFILE", QDir::toNativeSeparators(f.profile).toUtf8(), !profileSet);
        const auto spell = [&f](QString text) {
            return text.replace("$L", f.local)
                .replace("$R", f.roaming)
                .replace("$P", f.profile)
                .replace("$H", QDir::homePath());
        };
        // Written the system's way, as a finding's path is.
        path = QDir::toNativeSeparators(spell(path));
        smart = QDir::toNativeSeparators(spell(smart));
        QCOMPARE(FastScanService::toSmartPath(path), smart);
        QCOMPARE(FastScanService::_expandPath(smart), path);
        // The placeholders the AI is asked to use are all expanded, in any letter case.
        QCOMPARE(FastScanService::_expandPath(QStringLiteral("%TEMP%/x")),
                 QDir::toNativeSeparators(f.temp) + "/x");
        QCOMPARE(FastScanService::_expandPath(QStringLiteral("%LocalAppData%/x")),
                 QDir::toNativeSeparators(f.local) + "/x");
    }

    // A hostile back-end shares relative places, other users' folders and system places; only
    // places inside the profile, TEMP or LOCALAPPDATA that are not protected are looked at.
    void sharedLocationsOutsideTheProfileAreIgnored_data() {
        QTest::addColumn<QString>("shared"); // $R: the fixture root
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("ignored");
        QTest::newRow("inside the profile") << "%USERPROFILE%/.cache/tool" << true << 0;
        QTest::newRow("inside TEMP") << "%TEMP%/cache" << true << 0;
        QTest::newRow("full path inside local") << "$R/Users/dev/AppData/Local/tool" << true << 0;
        QTest::newRow("empty names nothing") << "" << false << 0;
        QTest::newRow("relative") << "relative_dir" << false << 1;
        QTest::newRow("working folder") << "." << false << 1;
        QTest::newRow("its parent") << ".." << false << 1;
        QTest::newRow("home shorthand") << "~/work" << false << 1;
        QTest::newRow("another user's folder") << "%USERPROFILE%/../other_user" << false << 1;
        QTest::newRow("another user's folder, spelled out") << "$R/Users/other_user" << false << 1;
        QTest::newRow("outside every user folder") << "$R/shared" << false << 1;
        QTest::newRow("system place") << "/etc" << false << 1;
        QTest::newRow("protected inside the profile") << "%USERPROFILE%/Documents" << false << 1;
        QTest::newRow("profile with a trailing dot") << "%USERPROFILE%." << false << 1;
    }
    void sharedLocationsOutsideTheProfileAreIgnored() {
        QFETCH(QString, shared);
        QFETCH(bool, found);
        QFETCH(int, ignored);
        ProfileFixture f;
        for (const char *file : {"/Users/dev/.cache/tool/a", "/Users/dev/AppData/Local/Temp/cache/a",
                                 "/Users/dev/AppData/Local/tool/a", "/Users/dev/Documents/a",
                                 "/Users/other_user/a", "/shared/a", "/cwd/relative_dir/a", "/cwd/~/work/a"})
            writeFile(f.root + QString::fromUtf8(file), 100);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(f.root + "/cwd"));
        FastScanService service;
        QList<FastScanItem> items;
        const int refused = service.fastScan({shared.replace("$R", f.root)}, [&items](FastScanItem item) {
            if (item.category == u"community")
                items << item;
            return true;
        });
        QDir::setCurrent(before);
        QCOMPARE(items.size(), found ? 1 : 0);
        QCOMPARE(refused, ignored);
    }

    void cliFastScan() {
        ProfileFixture f;
        populate(f);
        DatabaseService db;
        QCOMPARE(db.init(f.roaming + "/DalmoraCleaner"), QString());
        db.setCommunityPaths({f.profile + "/shared/stuff", QStringLiteral("%USERPROFILE%/Documents")});
        db.flush();
        writeFile(f.profile + "/Documents/mine.txt", 99999);
#ifdef Q_OS_WIN
        // wine hands a child its own SystemRoot, not the one set here: no Prefetch row either
        // way (the findings test covers it in this process).
        QVERIFY(QDir(f.windows + "/Prefetch").removeRecursively());
#endif

        QProcess cli;
        cli.start(qEnvironmentVariable("QUENRA_CLI"),
                  {QStringLiteral("fast-scan"), QStringLiteral("--json")});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const Json doc = Json::parse(cli.readAllStandardOutput().toStdString());
        QStringList rows;
        for (const Json &row : doc) {
            std::vector<std::string> keys;
            for (auto it = row.begin(); it != row.end(); ++it)
                keys.push_back(it.key());
            QVERIFY(keys ==
                    (std::vector<std::string>{"id", "name", "path", "category", "safety", "desc", "sizeBytes"}));
            rows << toQString(row["name"]) + u'|' + toQString(row["category"]) + u'|' +
                        toQString(row["safety"]) + u'|' + QString::number(row["sizeBytes"].get<qint64>());
        }
        QStringList expected{"Flutter Pub Cache|flutter|safe|5000",
                             "HuggingFace Models|ai_models|caution|4010",
                             "HuggingFace Hub|ai_models|caution|4000",
                             "Android Studio Cache (AndroidStudio2024.1)|android|caution|2500",
                             "Android Studio Cache (AndroidStudio2023.3)|android|caution|2000",
                             "npm Cache|cache|safe|1200",
                             "stuff|community|caution|900",
                             "Windows Temp|cache|safe|700",
                             "Gradle Wrapper|android|caution|300",
                             "Prefetch Cache|cache|caution|60",
                             ".dart_tool folders|flutter|safe|40"};
#ifdef Q_OS_WIN
        expected.removeAll(QStringLiteral("Prefetch Cache|cache|caution|60"));
#endif
        QCOMPARE(rows, expected);
        QVERIFY(doc[6]["desc"] == "Community-discovered path");

        QProcess bad;
        bad.start(qEnvironmentVariable("QUENRA_CLI"), {QStringLiteral("fast-scan"), QStringLiteral("extra")});
        QVERIFY(bad.waitForFinished(60000));
        QCOMPARE(bad.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFastScan)
#include "tst_fast_scan.moc"
