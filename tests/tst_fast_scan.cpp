/*
 * Checks the fast scan from catalogue to clean: which places getCommonPaths() names, what
 * fastScan() reports of them and of shared locations, what fs::ProtectedLocations and
 * fs::SafeDelete refuse, and how much cleanPath() removes. Each test makes its own ProfileFixture
 * first, since the paths it expects lie in that fixture's folders. A shared location passes two
 * gates, one in the scan and one again in cleanPath(), and the test of protected locations tries
 * both with the same path. The last two tests store shared locations through DatabaseService,
 * flush them to disk and run the command-line program as a child that reads them.
 */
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

// What the scan tests compare. Category, safety and the outside flag are left out; tests that need
// them read the FastScanItem itself or the program's JSON.
struct Found {
    QString name;
    QString path;
    qint64 size;
    bool operator==(const Found &) const = default;
};

// Collects the findings in the order the service hands them over. The number of refused shared
// locations that fastScan() returns is dropped here; tests that check it call the service
// themselves.
QList<Found> scan(const QStringList &shared) {
    FastScanService service;
    QList<Found> out;
    service.fastScan(shared, [&out](FastScanItem item) {
        out.push_back({item.name, item.path, item.sizeBytes});
        return true;
    });
    return out;
}

// Equal sizes are put in order of name, which findings() relies on: Pub/Cache is found twice with
// the same size, and Cache goes before Flutter Pub Cache.
QList<Found> largestFirst(QList<Found> list) {
    std::stable_sort(list.begin(), list.end(), [](const Found &a, const Found &b) {
        return a.size != b.size ? a.size > b.size : a.name < b.name;
    });
    return list;
}

// Lists are compared as text, one line for each finding, so that a failure can be read. An empty
// list gives an empty string, which equals QString().
QString dump(const QList<Found> &list) {
    QStringList lines;
    for (const Found &f : list)
        // Separators aside: a shared location keeps the ones it was written with (the catalogue
        // test checks the native form of the catalogue's own rows).
        lines << QStringLiteral("%1 | %2 | %3").arg(f.name, QDir::fromNativeSeparators(f.path)).arg(f.size);
    return lines.join(u'\n');
}

} // namespace

// There is no init() or cleanup() here: each test holds its state in a local ProfileFixture, and
// what it changes beyond that, such as the working folder, it has to put back itself.
class TestFastScan : public QObject {
    Q_OBJECT

    // The fixture the issue describes: a dozen catalogue locations, some empty, the Android
    // Studio wildcard with near misses, and one shared location outside the catalogue. The
    // lengths lie blocks apart, so that the space each location takes orders them.
    void populate(ProfileFixture &f) {
        writeFile(f.local + "/Pub/Cache/hosted/a.tar", 100000);
        makeDir(f.profile + "/.gradle/caches/empty/deeper"); // only empty folders
        writeFile(f.profile + "/.gradle/wrapper/dists/gradle.zip", 12000);
        writeFile(f.local + "/Google/AndroidStudio2023.3/caches/c", 50000);
        writeFile(f.local + "/Google/AndroidStudio2024.1/caches/c", 60000);
        // Near misses of AndroidStudio*: a folder that differs in letter case and has no version,
        // and after it a plain file. Neither is among the expected rows, so the match minds case
        // and takes folders only.
        writeFile(f.local + "/Google/androidstudio/c", 100);
        writeFile(f.local + "/Google/AndroidStudio.log", 50);
        writeFile(f.temp + "/t.tmp", 20000);
        // Two catalogue rows cover this file: huggingface and the hub folder in it. The 10 bytes
        // of config take the outer one beyond the inner, so that their order is settled.
        writeFile(f.profile + "/.cache/huggingface/hub/model.bin", 80000);
        writeFile(f.profile + "/.cache/huggingface/config", 10);
        writeFile(f.roaming + "/npm-cache/p", 40000);
        // Exists but holds nothing, as does Code/Cache below; populated() has no row for either,
        // since an empty place is not a finding.
        makeDir(f.local + "/Ollama");
        makeDir(f.roaming + "/Code/Cache");
        writeFile(f.profile + "/.dart_tool/x", 40);
        writeFile(f.windows + "/Prefetch/A.pf", 8000);
        writeFile(f.profile + "/shared/stuff/s", 30000);
    }

    // The populated locations a scan finds, largest first, each with what it takes on disk.
    static QList<Found> populated(const ProfileFixture &f) {
        // In order of the lengths written by populate(): 100000, 80010, 80000, 60000, 50000,
        // 40000, 30000, 20000, 12000, 8000 and 40. cliFastScan() pairs these eleven rows by
        // position with its own list of categories, so a row added here needs one there.
        QList<Found> rows{
            {"Flutter Pub Cache", f.local + "/Pub/Cache", 0},
            {"HuggingFace Models", f.profile + "/.cache/huggingface", 0},
            {"HuggingFace Hub", f.profile + "/.cache/huggingface/hub", 0},
            {"Android Studio Cache (AndroidStudio2024.1)", f.local + "/Google/AndroidStudio2024.1", 0},
            {"Android Studio Cache (AndroidStudio2023.3)", f.local + "/Google/AndroidStudio2023.3", 0},
            {"npm Cache", f.roaming + "/npm-cache", 0},
            {"stuff", f.profile + "/shared/stuff", 0},
            {"Windows Temp", f.temp, 0},
            {"Gradle Wrapper", f.profile + "/.gradle/wrapper/dists", 0},
            {"Prefetch Cache", f.windows + "/Prefetch", 0},
            {".dart_tool folders", f.profile + "/.dart_tool", 0},
        };
        for (Found &row : rows)
            row.size = bytesOnDisk(row.path);
        return rows;
    }

private slots:
    void catalogue() {
        ProfileFixture f;
        // Rows are checked by position, and catalogueBases() uses some of the same positions, so a
        // row put in the middle of the catalogue shifts the numbers in both.
        const QList<CatalogueEntry> rows = FastScanService::getCommonPaths();
        const auto native = [](const QString &path) { return QDir::toNativeSeparators(path); };
        QCOMPARE(rows.at(0).name, QStringLiteral("Flutter Pub Cache"));
        QCOMPARE(rows.at(0).path, native(f.local + "/Pub/Cache"));
        QCOMPARE(rows.at(3).path, native(f.profile + "/.dart_tool"));
        // The catalogue keeps the pattern; the scan turns it into one finding for each matching
        // folder, with the folder's name in brackets.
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
        // Thirty fixed rows, then one for each bin. With bins on C: and D: that makes 32 rows, the
        // last named Recycle Bin (D:).
        QCOMPARE(rows.size(), 30 + bins.size());
        for (qsizetype i = 0; i < bins.size(); ++i) {
            QCOMPARE(rows.at(30 + i).path, bins.at(i));
            QCOMPARE(rows.at(30 + i).name,
                     i == 0 ? QStringLiteral("Recycle Bin") : "Recycle Bin (" + bins.at(i).left(2) + ')');
        }
#else
        QCOMPARE(rows.size(), 31);
        QCOMPARE(rows.at(30).path, QString()); // no Windows bin here, and none relative to the working folder
#endif
    }

    // A location is never the suffix alone nor relative to the working folder: an unset or
    // relative base leaves its rows out; off Windows the desktop folders stand in.
    void catalogueBases_data() {
        QTest::addColumn<QStringList>("settings"); // NAME=value ($H: a home folder), NAME alone unsets
        QTest::addColumn<QStringList>("paths");    // rows Pub Cache, flutter, npm, Windows Temp, Prefetch
        const QStringList windowsUnset{"USERPROFILE", "LOCALAPPDATA", "APPDATA", "TEMP", "SystemRoot"};
#ifdef Q_OS_WIN
        QTest::newRow("all unset") << windowsUnset << QStringList{"", "", "", "", ""};
#else
        QTest::newRow("only HOME") << windowsUnset + QStringList{"HOME=$H", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}
                                   << QStringList{"$H/.cache/Pub/Cache", "$H/flutter/bin/cache",
                                                  "$H/.config/npm-cache", "", ""};
        QTest::newRow("XDG folders") << windowsUnset + QStringList{"HOME=$H", "XDG_CACHE_HOME=$H/c",
                                                                   "XDG_CONFIG_HOME=$H/k"}
                                     << QStringList{"$H/c/Pub/Cache", "$H/flutter/bin/cache", "$H/k/npm-cache", "",
                                                    ""};
        QTest::newRow("relative XDG folders ignored")
            << windowsUnset + QStringList{"HOME=$H", "XDG_CACHE_HOME=c", "XDG_CONFIG_HOME=k"}
            << QStringList{"$H/.cache/Pub/Cache", "$H/flutter/bin/cache", "$H/.config/npm-cache", "", ""};
        QTest::newRow("no HOME either") << windowsUnset + QStringList{"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}
                                        << QStringList{"", "", "", "", ""};
#endif
        // A relative XDG value gives way to the folder in HOME, but a relative Windows variable
        // does not: the row's path is empty. Joined as it stands, L would give L/Pub/Cache in the
        // working folder.
        QTest::newRow("relative values") << QStringList{"USERPROFILE=dev", "LOCALAPPDATA=L", "APPDATA=R", "TEMP=T",
                                                        "SystemRoot=W"}
                                         << QStringList{"", "", "", "", ""};
    }
    void catalogueBases() {
        QFETCH(QStringList, settings);
        QFETCH(QStringList, paths);
        ProfileFixture f;
        std::vector<std::unique_ptr<EnvGuard>> env;
        // Kept in a vector so that the settings last to the end of the test. Being declared after
        // f, the guards go before the fixture does.
        for (QString setting : settings) {
            setting.replace("$H", f.profile);
            // HOME=$H splits at index 4 into HOME and the path. A bare name gives -1, for which
            // left() returns the whole text, and the last argument asks for the variable to be
            // unset.
            const qsizetype eq = setting.indexOf(u'=');
            env.push_back(std::make_unique<EnvGuard>(setting.left(eq).toUtf8(),
                                                     eq < 0 ? QByteArray() : setting.mid(eq + 1).toUtf8(), eq < 0));
        }
        const QList<CatalogueEntry> rows = FastScanService::getCommonPaths();
        QStringList got;
        for (int row : {0, 1, 24, 9, 12})
            got << QDir::fromNativeSeparators(rows.at(row).path);
        for (QString &p : paths)
            p.replace("$H", f.profile);
        QCOMPARE(got, paths);
        // Nothing the scan finds then lies in the working folder or at the root.
        const QString before = QDir::currentPath();
        // The files written next are bait: a base that came out empty or relative would lead the
        // scan to Pub/Cache right here.
        QVERIFY(QDir::setCurrent(f.root));
#ifndef Q_OS_WIN
        // Off Windows the backslash and colon are ordinary characters, so this makes one folder
        // with that odd name in the working folder, where a Windows bin path taken as relative
        // would find it.
        writeFile(f.root + "/C:\\$Recycle.Bin/S-1-5-21/letter.docx", 10);
#endif
        writeFile(f.root + "/Pub/Cache/x", 10);
        FastScanService service;
        QStringList found;
        service.fastScan({}, [&](FastScanItem item) {
            found << item.path;
            return true;
        });
        // Put back before the checks, because a failing QVERIFY2 leaves the function at once and
        // later tests would start in the wrong folder.
        QDir::setCurrent(before);
        for (const QString &path : found)
            QVERIFY2(QDir::isAbsolutePath(path) && !path.startsWith(QDir::toNativeSeparators(f.root + "/Pub")), qPrintable(path));
    }

    void findings() {
        ProfileFixture f;
        populate(f);
        // Four shared locations, two findings: the Pub cache is reported a second time under its
        // last folder name, stuff once, while a plain file and an empty string give nothing.
        const QList<Found> found =
            scan({QStringLiteral("%LOCALAPPDATA%/Pub/Cache"), f.profile + "/shared/stuff",
                  QStringLiteral("%TEMP%/t.tmp"), QString()});
        QList<Found> expected = populated(f);
        // The shared twin of the catalogue row.
        expected.prepend({"Cache", f.local + "/Pub/Cache", expected.first().size});
        QCOMPARE(dump(largestFirst(found)), dump(expected));
        // Every location takes a different number of blocks: the order above is by size alone.
        for (qsizetype i = 2; i < expected.size(); ++i)
            QVERIFY2(expected.at(i - 1).size > expected.at(i).size, qPrintable(expected.at(i).name));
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
        // The protected folders are filled, since an empty one would be left out of the scan
        // anyway and prove nothing about the protection.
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
        // cleanPath() has to refuse by itself, for a caller that hands it a path no scan has
        // passed. The refusal comes back as success false, a reason and zero bytes.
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
        // Local app data is itself protected but the caches below it are not, whereas a personal
        // folder such as Desktop is protected even at Desktop/a/b/c.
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
        // Set only after the first check() of this test, so the check has to read the variable at
        // each call and not once for the process.
        qputenv("ProgramFiles", programs.toUtf8());
        QVERIFY(fs::ProtectedLocations::check(programs + "/Vendor") != QString());
        QCOMPARE(fs::ProtectedLocations::check(programs + "/Vendor/cache"), QString());
        // System32 is protected below its first level too, while Temp in the same Windows folder
        // may be cleaned.
        QVERIFY(fs::ProtectedLocations::check(f.windows + "/System32/drivers") != QString());
        QCOMPARE(fs::ProtectedLocations::check(f.windows + "/Temp"), QString());
        qunsetenv("ProgramFiles");
    }

    void safeDeleteRefusesTheEveryDeletionPart() {
        ProfileFixture f;
        writeFile(f.profile + "/Documents/keep.txt", 10);
        QVERIFY(fs::SafeDelete::refusalFor(f.profile).contains(QStringLiteral("profile")));
        // This is the parent of the profile. Deleting it would take the profile along, so the
        // reason names the profile here too.
        QVERIFY(fs::SafeDelete::refusalFor(f.profile + "/../").contains(QStringLiteral("profile")));
        QVERIFY(!fs::SafeDelete::refusalFor(QStringLiteral("/")).isEmpty());
        QVERIFY(!fs::SafeDelete::refusalFor(f.windows).isEmpty());
        // Other cleaners (large files, duplicates) may still delete a chosen file in Documents.
        QCOMPARE(fs::SafeDelete::refusalFor(f.profile + "/Documents/keep.txt"), QString());
    }

    void linkedCacheStaysCleanable() {
        ProfileFixture f;
        writeFile(f.profile + "/D/cache/blob", 800);
        writeFile(f.profile + "/D/cache/sub/blob2", 200);
        QUENRA_LINK_OR_SKIP(f.profile + "/D/cache", f.local + "/MovedCache");
        // A shared location is the folder it leads to, under the name it was shared with.
        const QList<Found> found = scan({QStringLiteral("%LOCALAPPDATA%/MovedCache")});
        const qint64 held = bytesOnDisk(f.profile + "/D/cache");
        // The files hold 800 and 200 bytes. Space on disk goes by blocks, so it must come to more
        // than their 1000.
        QVERIFY(held > 1000);
        QCOMPARE(dump(found), dump({{"MovedCache", f.profile + "/D/cache", held}}));
        // Cleaning through the link empties the folder it leads to. Both the link and the folder
        // itself stay, so a program that uses the moved cache still finds its place.
        const FolderCleanResult result = FastScanService::cleanPath(f.local + "/MovedCache");
        QVERIFY(result.success);
        QCOMPARE(result.bytesFreed, held);
        QVERIFY(QFileInfo(f.local + "/MovedCache").isSymLink());
        QVERIFY(QDir(f.profile + "/D/cache").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    void sharedLocationsJudgedWhereTheyLead_data() {
        QTest::addColumn<QString>("link");     // made in the profile ($P), leading to target
        QTest::addColumn<QString>("target");   // $R: the fixture root
        QTest::addColumn<QString>("shared");
        QTest::addColumn<QString>("found");    // the finding's path, empty for none
        // A location is judged by where its path ends up once links are followed, whether the link
        // is the last part or one on the way.
        QTest::newRow("link out of the profile") << "data" << "$R/outside" << "%USERPROFILE%/data" << "";
        QTest::newRow("link to a system folder") << "data" << "/etc" << "%USERPROFILE%/data" << "";
        QTest::newRow("link on the way") << "mid" << "$R/outside" << "%USERPROFILE%/mid/sub" << "";
        QTest::newRow("link to a protected folder") << "data" << "$P/Documents" << "%USERPROFILE%/data" << "";
        QTest::newRow("link within the profile")
            << "data" << "$P/.cache/tool" << "%USERPROFILE%/data" << "$P/.cache/tool";
        QTest::newRow("link on the way, within") << "mid" << "$P/.cache" << "%USERPROFILE%/mid/tool"
                                                 << "$P/.cache/tool";
    }
    void sharedLocationsJudgedWhereTheyLead() {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QString, shared);
        QFETCH(QString, found);
        ProfileFixture f;
        const auto fill = [&f](QString text) { return text.replace("$R", f.root).replace("$P", f.profile); };
        // /Users/dev under the root is the profile, the same folder as $P. These targets hold
        // files, so one that is refused is refused for its place and not because it is empty.
        for (const char *file : {"/outside/thesis.tex", "/outside/sub/a", "/Users/dev/.cache/tool/a",
                                 "/Users/dev/Documents/a"})
            writeFile(f.root + QString::fromUtf8(file), 100);
        QUENRA_LINK_OR_SKIP(fill(target), f.profile + u'/' + link);
        FastScanService service;
        QStringList paths;
        const int refused = service.fastScan({shared}, [&paths](FastScanItem item) {
            if (item.outside)
                paths << QDir::fromNativeSeparators(item.path);
            return true;
        });
        QCOMPARE(paths, found.isEmpty() ? QStringList() : QStringList{fill(found)});
        // One location goes in, so it is either found or counted as refused, never both and never
        // neither.
        QCOMPARE(refused, found.isEmpty() ? 1 : 0);
    }

    void quickSizeStopsAboveTenGiB() {
        ProfileFixture f;
        // A little under a gibibyte each, so that ten files and their bookkeeping blocks stay
        // under the cap and eleven do not.
        const qint64 part = (1LL << 30) - (1LL << 20);
        // Each part is 1023 MiB. Ten make 10230 MiB, just below the 10240 of ten GiB, and eleven
        // make 11253, so adding up stops after the eleventh and the twelfth is not counted.
        // Reserved blocks are enough, as the size goes by space held and not by data written.
        for (int i = 0; i < 12; ++i)
            if (!writeReserved(f.root + QStringLiteral("/big/part%1").arg(i), part))
                QSKIP("this file system reserves no blocks without writing them");
        FastScanService service;
        // Eleven of the twelve files, each with perhaps a few blocks of bookkeeping.
        const qint64 size = service._quickSize(f.root + "/big");
        QVERIFY2(size >= 11 * part && size < 12 * part, qPrintable(QString::number(size)));
        // A cancelled service stays cancelled: _quickSize() does not reset that state and gives 0.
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
        // A link inside the cache that leads out of it. Cleaning must neither follow it nor count
        // what it leads to.
        QUENRA_LINK_OR_SKIP(f.root + "/outside/keep", dir + "/link");
        const qint64 held = bytesOnDisk(dir);
        QCOMPARE(held, bytesOnDisk(dir + "/a") + bytesOnDisk(dir + "/sub")); // not the link's target
        QVERIFY(held > 600);
        FolderCleanResult result = FastScanService::cleanPath(dir);
        QVERIFY(result.success);
        QCOMPARE(result.bytesFreed, held);
        QVERIFY(QFileInfo(dir).isDir());
        QVERIFY(QFileInfo(dir + "/link").isSymLink()); // links stay where they are
        QVERIFY(QFile::exists(f.root + "/outside/keep"));
        QVERIFY(!QFile::exists(dir + "/a") && !QFile::exists(dir + "/sub"));

        // cleanPath() left the link in place, so it has to go by hand before the folder is really
        // empty.
        QFile::remove(dir + "/link");
        result = FastScanService::cleanPath(dir); // now empty
        // An empty folder is a success with nothing freed; a missing one, tried next, is a failure
        // with the same zero. The success flag is what tells them apart.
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
        // Worked out before the lock and the clean, while the files can still be measured. The
        // three free files hold 1000, 30 and 7 bytes, 1037 together, and take more than that on
        // disk.
        const qint64 freed = bytesOnDisk(dir) - bytesOnDisk(dir + "/locked/held");
        QVERIFY(freed > 1037);
        if (!f.lock(dir + "/locked/held"))
            QSKIP("chattr +i is not available here");
        const FolderCleanResult result = FastScanService::cleanPath(dir);
        // One file that cannot be deleted does not make the clean fail; it is listed in failures
        // instead. The folder around it has to stay as well but adds no second failure.
        QVERIFY(result.success);
        QCOMPARE(result.bytesFreed, freed);
        QCOMPARE(result.failures.size(), 1);
        QVERIFY(QFile::exists(dir + "/locked/held"));
        QVERIFY(!QFile::exists(dir + "/free1") && !QFile::exists(dir + "/locked/free2"));
    }

    void smartPaths_data() {
        QTest::addColumn<QString>("path"); // $L, $R, $P, $H stand for the fixture folders and home
        QTest::addColumn<QString>("smart");
        QTest::addColumn<bool>("profileSet");
        // Local app data lies inside the profile, so both placeholders would fit; the narrower one
        // must be chosen.
        QTest::newRow("local, never the profile") << "$L/Pub/Cache"
                                                  << "%LOCALAPPDATA%/Pub/Cache" << true;
        QTest::newRow("roaming") << "$R/npm-cache"
                                 << "%APPDATA%/npm-cache" << true;
        QTest::newRow("profile") << "$P/.gradle/caches"
                                 << "%USERPROFILE%/.gradle/caches" << true;
        QTest::newRow("outside") << "/opt/cache"
                                 << "/opt/cache" << true;
        // A prefix must end at a separator, or this would turn into %USERPROFILE%-old/cache.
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
        // The two calls are each other's reverse: what toSmartPath() shortens, _expandPath() must
        // bring back letter for letter.
        QCOMPARE(FastScanService::toSmartPath(path), smart);
        QCOMPARE(FastScanService::_expandPath(smart), path);
        // The placeholders the AI is asked to use are all expanded, in any letter case.
        QCOMPARE(FastScanService::_expandPath(QStringLiteral("%TEMP%/x")),
                 QDir::toNativeSeparators(f.temp) + "/x");
        // Only the placeholder is replaced. The /x keeps its slash, so on Windows the result mixes
        // both kinds of separator.
        QCOMPARE(FastScanService::_expandPath(QStringLiteral("%LocalAppData%/x")),
                 QDir::toNativeSeparators(f.local) + "/x");
    }

    // A hostile back-end shares relative places, other users' folders and system places; only
    // places inside the profile, TEMP or LOCALAPPDATA that are not protected are looked at.
    void sharedLocationsOutsideTheProfileAreIgnored_data() {
        QTest::addColumn<QString>("shared"); // $R: the fixture root
        QTest::addColumn<bool>("found");
        // An empty entry is neither found nor counted, so its row has 0 here although nothing
        // comes of it.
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
        // Real files stand behind the relative names, even in a folder called ~, so a lookup from
        // the working folder would find something. A refusal is then due to the rule and not to a
        // missing place.
        for (const char *file : {"/Users/dev/.cache/tool/a", "/Users/dev/AppData/Local/Temp/cache/a",
                                 "/Users/dev/AppData/Local/tool/a", "/Users/dev/Documents/a",
                                 "/Users/other_user/a", "/shared/a", "/cwd/relative_dir/a", "/cwd/~/work/a"})
            writeFile(f.root + QString::fromUtf8(file), 100);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(f.root + "/cwd"));
        FastScanService service;
        QList<FastScanItem> items;
        const int refused = service.fastScan({shared.replace("$R", f.root)}, [&items](FastScanItem item) {
            // The file in Temp/cache also makes the Windows Temp row of the catalogue a finding,
            // so only the community category is counted.
            if (item.category == u"community")
                items << item;
            return true;
        });
        QDir::setCurrent(before);
        QCOMPARE(items.size(), found ? 1 : 0);
        QCOMPARE(refused, ignored);
    }

    // An id or a name selects catalogue rows; a shared location with the same last folder name
    // is chosen only by its whole path.
    void cliCleanNamesOutsideLocationsByPathOnly_data() {
        QTest::addColumn<QStringList>("words"); // $P: the shared folder's full path
        QTest::addColumn<bool>("catalogueGoes");
        QTest::addColumn<bool>("sharedGoes");
        QTest::newRow("id") << QStringList{"npm-cache"} << true << false;
        QTest::newRow("name") << QStringList{"npm Cache"} << true << false;
        // From the child's working folder this does lead to the shared folder, yet it selects
        // nothing and the program ends with status 2.
        QTest::newRow("relative path to it") << QStringList{"./npm-cache"} << false << false;
        QTest::newRow("full path") << QStringList{"$P"} << false << true;
    }
    void cliCleanNamesOutsideLocationsByPathOnly() {
        QFETCH(QStringList, words);
        QFETCH(bool, catalogueGoes);
        QFETCH(bool, sharedGoes);
        ProfileFixture f;
        writeFile(f.roaming + "/npm-cache/p", 1200);
        const QString shared = f.profile + "/code/app/npm-cache";
        writeFile(shared + "/module.js", 300);
        DatabaseService db;
        // The child takes its shared locations from this folder below APPDATA, so the database has
        // to be opened there and not just anywhere in the fixture.
        QCOMPARE(db.init(f.roaming + "/DalmoraCleaner"), QString());
        db.setCommunityPaths({QStringLiteral("%USERPROFILE%/code/app/npm-cache")});
        // Has to come before the child starts, which sees only what is on disk.
        db.flush();
        for (QString &w : words)
            w.replace("$P", QDir::toNativeSeparators(shared));

        QProcess cli;
        // From inside the shared folder's parent: a bare name is never read as a path there.
        cli.setWorkingDirectory(f.profile + "/code/app");
        cli.start(qEnvironmentVariable("QUENRA_CLI"), QStringList{"clean", "fast-scan"} + words + QStringList{"--yes"});
        QVERIFY(cli.waitForFinished(60000));
        const QByteArray out = cli.readAllStandardOutput() + cli.readAllStandardError();
        QVERIFY2(!QFile::exists(f.roaming + "/npm-cache/p") == catalogueGoes, out.constData());
        QVERIFY2(!QFile::exists(shared + "/module.js") == sharedGoes, out.constData());
        QCOMPARE(cli.exitCode(), catalogueGoes || sharedGoes ? 0 : 2);
    }

    void cliFastScan() {
        ProfileFixture f;
        populate(f);
        DatabaseService db;
        QCOMPARE(db.init(f.roaming + "/DalmoraCleaner"), QString());
        // Documents is shared as well but protected. The file of 99999 bytes written there would
        // otherwise come in near the top of the list, next to the Pub cache.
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
        // Category and safety for each row of populated(), by position. Row 5, the npm cache,
        // takes cache|safe and row 9, Prefetch, takes cache|caution.
        const QStringList kinds{"flutter|safe", "ai_models|caution", "ai_models|caution", "android|caution",
                                "android|caution",  "cache|safe",        "community|caution", "cache|safe",
                                "android|caution",  "cache|caution",     "flutter|safe"};
        QStringList expected;
        const QList<Found> locations = populated(f);
        // Leaving Prefetch out on Windows skips the row but not the index, so .dart_tool at 10
        // keeps its own kind.
        for (qsizetype i = 0; i < locations.size(); ++i)
#ifdef Q_OS_WIN
            if (locations.at(i).name != QLatin1String("Prefetch Cache"))
#endif
                expected << locations.at(i).name + u'|' + kinds.at(i) + u'|' + QString::number(locations.at(i).size);
        QCOMPARE(rows, expected);
        // Row 6 is the shared stuff folder. Prefetch stands after it at 9, so the index holds on
        // Windows too.
        QVERIFY(doc[6]["desc"] == "Community-discovered path");

        QProcess bad;
        bad.start(qEnvironmentVariable("QUENRA_CLI"), {QStringLiteral("fast-scan"), QStringLiteral("extra")});
        QVERIFY(bad.waitForFinished(60000));
        QCOMPARE(bad.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFastScan)
#include "tst_fast_scan.moc"
