/*
 * Exercises SystemCleanerService from its catalogue of targets down to the files it deletes,
 * mostly with tables of rows. The catalogue tests build the targets from environment variables,
 * compare their paths, ratings and texts, and hold them against the FastScanService rows that name
 * the same folders. The measuring and cleaning tests make real files in temporary folders, call
 * the service on them, and check both the returned result and what is left on disk. A
 * SystemFixture or EnvGuard has to be in place before buildTargets is called, because the paths
 * are taken from the variables at that moment.
 */
#include "fastscan/fast_scan_service.h"
#include "fs/protected_locations.h"
#include "platform/environment.h"
#include "ratings/alike_ratings.h"
#include "system/system_cleaner_service.h"
#include "system_fixture.h"
#include "test_support.h"
#include "undeletable_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <memory>
#include <vector>

using namespace quenra;
using namespace quenra::test;

namespace {

// Targets carry their paths with the platform's separators, so every expected path goes through
// here before it is compared. On Windows "a/b" becomes "a\b"; elsewhere the text is unchanged.
QString native(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// The result points into the caller's list, so that list must outlive it. An unknown id gives
// null, which callers either check or let crash the test.
const CleanTarget *find(const QList<CleanTarget> &targets, const QString &id) {
    for (const CleanTarget &t : targets) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

// "P/x", "L/x", "R/x", "T", "W/x" spelled out against the fixture.
QStringList expand(const SystemFixture &f, const QStringList &spelled) {
    QStringList out;
    for (const QString &s : spelled) {
        // The part before the first slash picks the root and the rest is kept whole: "L/pip/Cache"
        // gives "L" and "pip/Cache", while "T" has no slash and leaves the rest empty.
        const QString base = s.section(u'/', 0, 0);
        const QString rest = s.section(u'/', 1);
        const QString root = base == "P"   ? f.profile
                             : base == "L" ? f.local
                             : base == "R" ? f.roaming
                             : base == "T" ? f.temp
                                           : f.windows;
        // An empty rest yields the bare root, because a trailing slash would make the string
        // differ from the path the service builds.
        out << native(rest.isEmpty() ? root : root + "/" + rest);
    }
    return out;
}

// Makes a target outside the catalogue, so that cleanTarget can be tried on any folder. Fields not
// set here keep the defaults of CleanTarget.
CleanTarget folderTarget(const QStringList &paths) {
    CleanTarget t;
    t.id = "test";
    t.name = "Test";
    t.paths = paths;
    return t;
}

} // namespace

// There are no data members, so nothing passes from one test to the next: each makes the folders
// and guards it needs as locals, and they are undone when the slot returns, also after a failed
// check.
class TestSystemCleaner : public QObject {
    Q_OBJECT
private slots:
    // Each row's tag is the target's position in the catalogue, counted from 1, and the test uses
    // it as an index. Adding or moving a target therefore means renumbering the rows after it as
    // well as changing the expected total.
    void targetsFollowTheEnvironment_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<CleanCategory>("category");
        QTest::addColumn<SafetyLevel>("safety");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("paths");
        using C = CleanCategory;
        using S = SafetyLevel;
        const QString chrome = "L/Google/Chrome/User Data/Default/";
        const QString edge = "L/Microsoft/Edge/User Data/Default/";
        // Holds a place for the version: studio.arg("2023.1") gives
        // "L/Google/AndroidStudio2023.1/system/caches".
        const QString studio = "L/Google/AndroidStudio%1/system/caches";
        QTest::newRow("1") << "win_temp"
                           << "Windows Temp" << C::system << S::safe << false << QStringList{"T"}; // T is L/Temp: once
        QTest::newRow("2") << "win_sys_temp"
                           << "System Temp" << C::system << S::safe << true << QStringList{"W/Temp"};
        // The bin has no folders of its own in the catalogue. Cleaning and measuring it take a
        // separate route, tested by the recycle bin and desktop trash slots below.
        QTest::newRow("3") << "recycle"
                           << "Recycle Bin" << C::system << S::caution << false << QStringList{};
        QTest::newRow("4") << "win_prefetch"
                           << "Prefetch Cache" << C::system << S::caution << true
                           << QStringList{"W/Prefetch"};
        QTest::newRow("5") << "thumbnail_cache"
                           << "Thumbnail Cache" << C::system << S::safe << false
                           << QStringList{"L/Microsoft/Windows/Explorer"};
        QTest::newRow("6") << "recent_files"
                           << "Recent Files List" << C::system << S::safe << false
                           << QStringList{"R/Microsoft/Windows/Recent"};
        QTest::newRow("7") << "chrome_cache"
                           << "Chrome Cache" << C::browser << S::safe << false
                           << QStringList{chrome + "Cache", chrome + "Code Cache", chrome + "GPUCache"};
        QTest::newRow("8") << "edge_cache"
                           << "Microsoft Edge Cache" << C::browser << S::safe << false
                           << QStringList{edge + "Cache", edge + "Code Cache", edge + "GPUCache"};
        // Fast Scan rates the same folder risky: the more careful rating is the target's too.
        QTest::newRow("9") << "firefox_cache"
                           << "Firefox Cache" << C::browser << S::risky << false
                           << QStringList{"L/Mozilla/Firefox/Profiles"};
        QTest::newRow("10") << "gradle_cache"
                            << "Gradle Cache" << C::development << S::safe << false
                            << QStringList{"P/.gradle/caches"};
        QTest::newRow("11") << "npm_cache"
                            << "NPM Cache" << C::development << S::safe << false
                            << QStringList{"R/npm-cache"};
        QTest::newRow("12") << "pip_cache"
                            << "pip Cache" << C::development << S::safe << false
                            << QStringList{"L/pip/Cache"};
        QTest::newRow("13") << "vscode_cache"
                            << "VS Code Cache" << C::development << S::caution << false
                            << QStringList{"R/Code/Cache", "R/Code/CachedData", "R/Code/CachedExtensions"};
        // Lists are compared element by element, so the order of the versions is part of what is
        // expected, not only their presence.
        QTest::newRow("14") << "android_studio_cache"
                            << "Android Studio Cache" << C::development << S::safe << false
                            << QStringList{studio.arg("2024.2"), studio.arg("2024.3"), studio.arg("2023.1")};
        QTest::newRow("15") << "idea_cache"
                            << "IntelliJ / JetBrains Cache" << C::development << S::risky << false
                            << QStringList{"L/JetBrains"};
        QTest::newRow("16") << "pub_cache_hosted"
                            << "Pub Hosted Cache" << C::flutter << S::caution << false
                            << QStringList{"L/Pub/Cache/hosted", "P/.pub-cache/hosted"};
        QTest::newRow("17") << "pub_cache_git"
                            << "Pub Git Cache" << C::flutter << S::caution << false
                            << QStringList{"L/Pub/Cache/git", "P/.pub-cache/git"};
        QTest::newRow("18") << "flutter_engine_cache"
                            << "Flutter Engine Cache" << C::flutter << S::risky << false
                            << QStringList{"P/flutter/bin/cache"};
        QTest::newRow("19") << "dart_tool_cache"
                            << "Dart Tool Cache" << C::flutter << S::safe << false
                            << QStringList{"P/.dart_tool"};
    }

    void targetsFollowTheEnvironment() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(CleanCategory, category);
        QFETCH(SafetyLevel, safety);
        QFETCH(bool, admin);
        QFETCH(QStringList, paths);
        // Must come before buildTargets, which reads the variables the fixture sets. The same
        // fixture then expands the expected paths.
        SystemFixture f;
        const QList<CleanTarget> targets = SystemCleanerService::buildTargets();
        // An exact total, so that a target added to the catalogue without a row here fails the
        // test instead of going unnoticed.
        QCOMPARE(targets.size(), 19);
        // Turns the tag into an index: row "7" looks at targets.at(6), which has to be
        // chrome_cache.
        const int position = QString(QTest::currentDataTag()).toInt() - 1;
        const CleanTarget &t = targets.at(position);
        QCOMPARE(t.id, id);
        QCOMPARE(t.name, name);
        QCOMPARE(t.category, category);
        QCOMPARE(t.safety, safety);
        QCOMPARE(t.requiresAdmin, admin);
#ifdef _WIN32
        // On Windows these two targets have fixed places that ignore the fixture. "W/Prefetch"
        // loses its first section and becomes C:\Windows\Prefetch; the other targets are still
        // expanded against the fixture.
        if (id == "win_sys_temp" || id == "win_prefetch")
            paths = QStringList{"C:\\Windows\\" + paths.first().section(u'/', 1)};
        else
#endif
            paths = expand(f, paths);
        QCOMPARE(t.paths, paths);
        QVERIFY(!t.description.isEmpty() && !t.safetyNote.isEmpty());
        // A size of -1 means not measured yet and is shown as a dash, which keeps it apart from a
        // folder that was measured and holds 0 bytes.
        QCOMPARE(t.sizeBytes, qint64(-1));
        QCOMPARE(t.sizeFormatted(), QString::fromUtf8("\u2014"));
        QVERIFY(!t.isScanning && !t.isCleaning);
        // Both are optionals that stay empty in a freshly built target, so no outcome can be shown
        // before a clean has run.
        QVERIFY(!t.isCleaned.has_value() && !t.resultMessage.has_value());
    }

    // One folder, one rating: where a fast-scan row and a target name the same folder, both
    // show the more careful rating, and the one raised says why.
    void oneFolderOneRating_data() {
        QTest::addColumn<QString>("row");      // the fast-scan row
        QTest::addColumn<QString>("targetId"); // the target naming the same folder
        QTest::addColumn<QString>("safety");   // what both show
        QTest::addColumn<QString>("raised");   // "row", "target" or "" when they already agreed
        QTest::newRow("VS Code cache") << "VS Code Cache" << "vscode_cache" << "caution" << "row";
        // The vscode_cache target names several folders, so more than one fast-scan row can meet
        // it, each on a different folder.
        QTest::newRow("VS Code cached data") << "VS Code CachedData" << "vscode_cache" << "caution" << "row";
        QTest::newRow("Flutter engine") << "Flutter SDK Cache" << "flutter_engine_cache" << "risky" << "row";
        QTest::newRow("Firefox profiles") << "Firefox Cache" << "firefox_cache" << "risky" << "target";
        QTest::newRow("Gradle, agreed") << "Gradle Cache" << "gradle_cache" << "safe" << "";
        QTest::newRow("npm, agreed") << "npm Cache" << "npm_cache" << "safe" << "";
#ifndef Q_OS_WIN
        // On Windows the target's Prefetch is C:\Windows\Prefetch whatever the fixture sets.
        QTest::newRow("Prefetch, agreed") << "Prefetch Cache" << "win_prefetch" << "caution" << "";
#endif
        QTest::newRow("user temp, agreed") << "Windows Temp" << "win_temp" << "safe" << "";
    }
    // Compares the two catalogues as served with the same catalogues as written, before the
    // ratings were brought into line. The difference shows which side was raised, and that the
    // other side was left alone.
    void oneFolderOneRating() {
        QFETCH(QString, row);
        QFETCH(QString, targetId);
        QFETCH(QString, safety);
        QFETCH(QString, raised);
        SystemFixture f;
        const QList<CatalogueEntry> rows = FastScanService::getCommonPaths();
        const QList<CatalogueEntry> written = FastScanService::commonPathsAsWritten();
        const QList<CleanTarget> targets = SystemCleanerService::buildTargets();
        const QList<CleanTarget> targetsWritten = SystemCleanerService::targetsAsWritten();
        // Keeps the index and not just the entry, because the same position is used below to find
        // the row as it was written.
        qsizetype at = -1;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows.at(i).name == row)
                at = i;
        QVERIFY(at >= 0);
        const CleanTarget *target = find(targets, targetId);
        QVERIFY(target);
        // The fixture really has them name one folder.
        const auto place = [](const QString &p) { return fs::ProtectedLocations::normalised(QDir::fromNativeSeparators(p)); };
        // Both sides go through place, which turns separators to forward slashes and then
        // normalises the path. Without it, two spellings of one folder would count as different
        // folders.
        QStringList places;
        for (const QString &p : target->paths)
            places << place(p);
        QVERIFY2(places.contains(place(rows.at(at).path)), qPrintable(rows.at(at).path));
        QCOMPARE(rows.at(at).safety, safety);
        // A row holds its rating as text and a target holds it as an enum, so the target's is
        // turned into its name before the two are compared.
        QCOMPARE(safetyLevelName(target->safety), safety);
        // Relies on getCommonPaths and commonPathsAsWritten listing the same rows in the same
        // order. If one of them were filtered or sorted, this would compare unrelated rows.
        const CatalogueEntry &before = written.at(at);
        const CleanTarget *targetBefore = find(targetsWritten, targetId);
        if (raised == u"row") {
            // The written rating has to differ from the final one, otherwise the row would pass
            // without any raising having taken place.
            QVERIFY(before.safety != safety);
            // The written description must survive as the start of the new one, so the reason is
            // added after it and replaces nothing.
            QCOMPARE(rows.at(at).desc.left(before.desc.size()), before.desc);
            QVERIFY2(rows.at(at).desc.contains(QStringLiteral("as System Clean rates this folder (") + target->name + u')'),
                     qPrintable(rows.at(at).desc));
            QCOMPARE(target->safetyNote, targetBefore->safetyNote);
        } else if (raised == u"target") {
            // The mirror case: here the target's safety note grows and the row's description stays
            // as written.
            QVERIFY(safetyLevelName(targetBefore->safety) != safety);
            QVERIFY2(target->safetyNote.startsWith(targetBefore->safetyNote) &&
                         target->safetyNote.contains(QStringLiteral("as Fast Scan rates this folder (\"") + row + "\")"),
                     qPrintable(target->safetyNote));
            QCOMPARE(rows.at(at).desc, before.desc);
        } else {
            // When both ratings agreed from the start, neither text may gain a reason.
            QCOMPARE(rows.at(at).desc, before.desc);
            QCOMPARE(target->safetyNote, targetBefore->safetyNote);
        }

        // And over both whole catalogues: no folder has two ratings.
        const QList<CatalogueEntry> all = rows + FastScanService::getMoreDeveloperCaches();
        // Counts the folders found in both catalogues, so that the loop cannot pass merely because
        // nothing matched.
        int meetings = 0;
        for (const CatalogueEntry &r : all) {
            // A row with no path, or with a wildcard in it, does not name one definite folder that
            // could be compared with a target's.
            if (r.path.isEmpty() || r.path.contains(u'*'))
                continue;
            for (const CleanTarget &t : targets)
                for (const QString &p : t.paths)
                    if (place(p) == place(r.path)) {
                        ++meetings;
                        QVERIFY2(safetyRank(r.safety) == safetyRank(t.safety), qPrintable(r.name + " / " + t.name));
                    }
        }
        // A lower bound, not an exact count, so new shared folders do not break the test. It would
        // fail if the paths stopped matching, for example after a change to how they are
        // normalised.
        QVERIFY(meetings >= 8);
    }

    // Compares whole strings, dashes and quotation marks included. No fixture is needed, since
    // these texts do not depend on the environment; the first one names C:\Windows\Temp on every
    // platform.
    void textsAreKeptExactly() {
        const QList<CleanTarget> targets = SystemCleanerService::buildTargets();
        QCOMPARE(find(targets, "win_sys_temp")->description,
                 QString::fromUtf8("C:\\Windows\\Temp \u2014 system-level temp files"));
        QCOMPARE(find(targets, "win_temp")->description,
                 QString("Temporary files created by Windows and apps (%TEMP%)"));
        QCOMPARE(find(targets, "recent_files")->safetyNote,
                 QString("Safe. Only clears the \"Recent\" shortcut list in Explorer, does NOT delete any "
                         "actual files."));
        QCOMPARE(find(targets, "edge_cache")->safetyNote,
                 QString::fromUtf8("100% safe. Same as Chrome cache \u2014 auto-rebuilt when you browse."));
        QCOMPARE(find(targets, "flutter_engine_cache")->safetyNote,
                 QString("RISKY: Deleting this means Flutter must re-download the engine (~1-2 GB). You need "
                         "an internet connection and \"flutter doctor\" to restore it."));
    }

    void fallbacksWhenVariablesAreUnset_data() {
        QTest::addColumn<QStringList>("unset");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("expected"); // "P/..." under the profile, "E/..." set elsewhere
        QTest::newRow("no LOCALAPPDATA")
            << QStringList{"LOCALAPPDATA"} << "pip_cache" << QStringList{"P/AppData/Local/pip/Cache"};
        // Without TEMP the target falls back to Temp under LOCALAPPDATA. That is also its second
        // folder, so a single path is expected.
        QTest::newRow("no TEMP") << QStringList{"TEMP"} << "win_temp"
                                 << QStringList{"E/local/Temp"};
        // TEMP and the local Temp are now different folders, so both are listed, TEMP's first.
        QTest::newRow("no LOCALAPPDATA, TEMP set")
            << QStringList{"LOCALAPPDATA"} << "win_temp" << QStringList{"E/temp", "P/AppData/Local/Temp"};
        // The fallbacks chain: TEMP falls back to the local folder, and that one falls back to the
        // profile.
        QTest::newRow("no LOCALAPPDATA nor TEMP")
            << QStringList{"LOCALAPPDATA", "TEMP"} << "win_temp"
            << QStringList{"P/AppData/Local/Temp"};
        QTest::newRow("no APPDATA") << QStringList{"APPDATA"} << "npm_cache"
                                    << QStringList{"P/AppData/Roaming/npm-cache"};
    }

    void fallbacksWhenVariablesAreUnset() {
        QFETCH(QStringList, unset);
        QFETCH(QString, id);
        QFETCH(QStringList, expected);
        SystemFixture f;
        // The variables are pointed at a folder of their own, so an expected path starting with E
        // shows that a variable was used, and one starting with P shows that the profile was
        // fallen back to.
        const QString elsewhere = f.tmp.filePath("elsewhere");
        std::vector<std::unique_ptr<EnvGuard>> guards;
        guards.push_back(
            std::make_unique<EnvGuard>("LOCALAPPDATA", QFile::encodeName(native(elsewhere + "/local"))));
        guards.push_back(
            std::make_unique<EnvGuard>("APPDATA", QFile::encodeName(native(elsewhere + "/roaming"))));
        guards.push_back(std::make_unique<EnvGuard>("TEMP", QFile::encodeName(native(elsewhere + "/temp"))));
        // These guards come after the ones that set the values, because the last change made to a
        // variable is the one buildTargets sees.
        for (const QString &name : unset)
            guards.push_back(std::make_unique<EnvGuard>(qPrintable(name), QByteArray(), true));
        QStringList paths;
        // Only the first letter is replaced and the slash stays: "P/AppData/Local/Temp" becomes
        // the profile path followed by "/AppData/Local/Temp".
        for (const QString &spelled : expected)
            paths << native((spelled.startsWith(u'P') ? f.profile : elsewhere) + spelled.mid(1));
        const QList<CleanTarget> targets = SystemCleanerService::buildTargets();
        QCOMPARE(find(targets, id)->paths, paths);
    }

    // Without a profile in the environment: Windows's default profile, elsewhere the home folder.
    void profileFallsBackToTheHomeFolder() {
#ifdef _WIN32
        const QString base = QStringLiteral("C:/Users/Default");
#else
        const QString base = QDir::homePath();
#endif
        // No SystemFixture here, as it would supply a profile. LOCALAPPDATA and TEMP are taken
        // away too, so that the Temp path below has to be derived from the profile as well.
        EnvGuard profile("USERPROFILE", {}, true);
        EnvGuard local("LOCALAPPDATA", {}, true);
        EnvGuard temp("TEMP", {}, true);
        // The list is a temporary that lives until the whole comparison is done, so the pointer
        // find returns into it is still valid here. It could not be kept for a later statement.
        QCOMPARE(find(SystemCleanerService::buildTargets(), "gradle_cache")->paths,
                 QStringList{native(base + "/.gradle/caches")});
        QCOMPARE(find(SystemCleanerService::buildTargets(), "win_temp")->paths.first(),
                 native(base + "/AppData/Local/Temp"));
    }

    void calculateSizeCountsEachFolderOnce_data() {
        QTest::addColumn<QStringList>("paths");   // relative to the fixture
        QTest::addColumn<QStringList>("counted"); // the folders whose blocks the size is
        QTest::newRow("one folder") << QStringList{"a"} << QStringList{"a"};
        QTest::newRow("two folders") << QStringList{"a", "b"} << QStringList{"a", "b"};
        QTest::newRow("same folder twice") << QStringList{"a", "a"} << QStringList{"a"};
        // All four spellings lead to folder a, so duplicates have to be recognised by the place
        // they name and not by their text.
        QTest::newRow("same folder spelt otherwise")
            << QStringList{"a", "a/", "b/../a", "./a"} << QStringList{"a"};
        QTest::newRow("missing folder") << QStringList{"missing", "b"} << QStringList{"b"};
        // A path that leads to a file adds nothing to the size, just as a missing folder does.
        QTest::newRow("a file, not a folder") << QStringList{"a/one"} << QStringList{};
        QTest::newRow("no paths") << QStringList{} << QStringList{};
    }

    void calculateSizeCountsEachFolderOnce() {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, counted);
        QTemporaryDir tmp;
        writeFile(tmp.filePath("a/one"), 1000);
        writeFile(tmp.filePath("a/sub/two"), 100);
        writeFile(tmp.filePath("b/three"), 50);
        // a holds more blocks than b: counting a twice or b for a would show.
        QVERIFY(bytesOnDisk(tmp.filePath("a")) > bytesOnDisk(tmp.filePath("b")));
        // The file is 50 bytes long but takes up more on disk. This makes sure that adding up file
        // lengths would give a different answer from the expected one.
        QVERIFY(bytesOnDisk(tmp.filePath("b")) > 50);
        qint64 expected = 0;
        for (const QString &folder : counted)
            expected += bytesOnDisk(tmp.filePath(folder));
        QStringList absolute;
        // The row's spelling is joined on without being tidied, so that forms such as "b/../a"
        // reach calculateSize as they are.
        for (const QString &p : paths)
            absolute << native(tmp.path() + "/" + p);
        QCOMPARE(SystemCleanerService().calculateSize(absolute), expected);
    }

    // Ties the catalogue to the measuring: a folder named by two variables must neither be listed
    // twice nor be counted twice.
    void windowsTempIsMeasuredOnce() {
        SystemFixture f;
        writeFile(f.temp + "/x.tmp", 4096);
        const QList<CleanTarget> targets = SystemCleanerService::buildTargets();
        const CleanTarget *t = find(targets, "win_temp");
        // TEMP and L\Temp are one folder: the target names it once.
        QCOMPARE(t->paths.size(), 1);
        QCOMPARE(SystemCleanerService().calculateSize(t->paths), bytesOnDisk(f.temp));
    }

    void cleanTarget_data() {
        QTest::addColumn<QStringList>("files");  // made under the fixture
        QTest::addColumn<QStringList>("locked"); // of those, the ones that cannot be deleted
        QTest::addColumn<QStringList>("paths");  // the target's folders
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("failed"); // the failure lines' paths, any order
        const QStringList five{"a/1", "a/2", "a/3", "a/4", "a/5"};
        // Counts the entries directly inside the target folder, not the files below them: 1, 2, 3,
        // d1 and d2 make 5 items out of six files.
        QTest::newRow("files and folders, one item each")
            << QStringList{"a/1", "a/2", "a/3", "a/d1/x", "a/d1/y/z", "a/d2/w"} << QStringList{}
            << QStringList{"a"} << true << 5 << QStringList{};
        QTest::newRow("several folders") << QStringList{"a/1", "b/1", "b/2"} << QStringList{}
                                         << QStringList{"a", "b"} << true << 3 << QStringList{};
        // Missing folders are no failure. With nothing to delete and nothing refused, the result
        // is a success with 0 items.
        QTest::newRow("no folder exists")
            << QStringList{} << QStringList{} << QStringList{"a", "b"} << true << 0 << QStringList{};
        QTest::newRow("empty folder")
            << QStringList{"a/d/"} << QStringList{} << QStringList{"a/d"} << true << 0 << QStringList{};
        // Leftovers alone do not make a failure: three of the five files went, so success stays
        // true and the other two are listed.
        QTest::newRow("two of five in use") << five << QStringList{"a/2", "a/4"} << QStringList{"a"} << true
                                            << 3 << QStringList{"a/2", "a/4"};
        // Success turns false when something failed and nothing at all was deleted.
        QTest::newRow("all five in use") << five << five << QStringList{"a"} << false << 0 << five;
        QTest::newRow("seven failures, five lines")
            << QStringList{"a/1", "a/2", "a/3", "a/4", "a/5", "a/6", "a/7", "a/8"}
            << QStringList{"a/1", "a/2", "a/3", "a/4", "a/5", "a/6", "a/7"} << QStringList{"a"} << true << 1
            << QStringList{"a/1", "a/2", "a/3", "a/4", "a/5", "a/6", "a/7"};
        // Only a/1 is counted. Folder d cannot go while keep is in it, so it is not an item, and
        // the failure names the file that held it back instead of the folder.
        QTest::newRow("a folder holding a locked file stays")
            << QStringList{"a/1", "a/d/keep", "a/d/go"} << QStringList{"a/d/keep"} << QStringList{"a"} << true
            << 1 << QStringList{"a/d/keep"};
        // Unlike calculateSize, cleaning does not merge repeated folders. The second pass meets
        // a/2 again, so one item is deleted but two failures are reported.
        QTest::newRow("same folder twice reports leftovers again")
            << QStringList{"a/1", "a/2"} << QStringList{"a/2"} << QStringList{"a", "a"} << true << 1
            << QStringList{"a/2", "a/2"};
    }

    void cleanTarget() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, locked);
        QFETCH(QStringList, paths);
        QFETCH(bool, success);
        QFETCH(int, count);
        QFETCH(QStringList, failed);
        QTemporaryDir tmp;
        for (const QString &file : files) {
            // A trailing slash in a row asks for an empty folder; the other names become files of
            // 10 bytes.
            if (file.endsWith(u'/'))
                makeDir(tmp.filePath(file));
            else
                writeFile(tmp.filePath(file), 10);
        }
        // Each object keeps its file undeletable while it exists, so they have to live past the
        // clean and the checks that the files are still there.
        std::vector<std::unique_ptr<UndeletableFile>> held;
        for (const QString &file : locked) {
            held.push_back(std::make_unique<UndeletableFile>(tmp.filePath(file)));
            // Where a file cannot be made undeletable the row is skipped, since the clean would
            // delete it and the expected counts would not hold.
            if (!held.back()->ok())
                QSKIP(UndeletableFile::whyNot());
        }
        QStringList folders;
        for (const QString &p : paths)
            folders << native(tmp.filePath(p));

        const SystemCleanResult result = SystemCleanerService().cleanTarget(folderTarget(folders));

        QCOMPARE(result.success, success);
        // The first line is the summary, and each line after it is one failure or the closing
        // count of further ones.
        QStringList lines = result.message.split(u'\n');
        const QString head = lines.takeFirst();
        if (failed.isEmpty()) {
            // Without failures the whole message is compared, which also shows that no extra lines
            // follow. The count picks the wording: "1 item", but "0 items" and "3 items".
            QCOMPARE(result.message, QString("Deleted %1 successfully.").arg(count == 1 ? "1 item" : QString("%1 items").arg(count)));
        } else {
            QCOMPARE(head, QString("Deleted %1.").arg(count == 1 ? "1 item" : QString("%1 items").arg(count)));
            // Beyond five, one last line says how many more stayed.
            if (failed.size() > 5)
                QCOMPARE(lines.takeLast(), QString("and %1 more").arg(failed.size() - 5));
            QCOMPARE(lines.size(), std::min<qsizetype>(failed.size(), 5));
            QStringList named;
            for (const QString &line : lines) {
                // A failure line is a path, a colon with a space, and a reason. A drive letter's
                // colon is followed by a separator and not a space, so it does not match. The
                // check below also demands a reason that is not empty.
                const qsizetype colon = line.lastIndexOf(": ");
                QVERIFY2(colon > 0 && colon + 2 < line.size(), qPrintable(line));
                // Cuts off the temporary folder and the slash after it, leaving names such as
                // "a/2" as the rows spell them.
                named << QDir::fromNativeSeparators(line.left(colon)).mid(tmp.path().size() + 1);
            }
            // Which five of a longer set are listed is not fixed, so each name only has to be one
            // of the expected failures.
            for (const QString &name : std::as_const(named))
                QVERIFY2(failed.contains(name), qPrintable(name));
            // With five or fewer, all failures are listed and can be compared in full. Sorting
            // removes the dependence on the order in which the folder was read, and repeated names
            // still have to appear as often as expected.
            if (failed.size() <= 5) {
                named.sort();
                failed.sort();
                QCOMPARE(named, failed);
            }
        }
        for (const QString &file : locked)
            QVERIFY(QFileInfo::exists(tmp.filePath(file)));
        // Each target folder either never existed or is still a folder: cleaning empties it but
        // does not remove it.
        for (const QString &p : paths)
            QVERIFY2(!QFileInfo::exists(tmp.filePath(p)) || QFileInfo(tmp.filePath(p)).isDir(),
                     "the target's own folders stay");
        // Releases the files while their folder still exists, so that the temporary folder can be
        // removed afterwards.
        held.clear();
    }

    // The cache holds a plain file and a link to a folder outside it. Following the link while
    // emptying the cache would delete the file outside, which is the loss this test guards
    // against.
    void linksAreNotFollowed() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("outside/precious"), 10);
        writeFile(tmp.filePath("cache/junk"), 10);
        QUENRA_LINK_OR_SKIP(tmp.filePath("outside"), tmp.filePath("cache/link"));
        const SystemCleanResult result =
            SystemCleanerService().cleanTarget(folderTarget({native(tmp.filePath("cache"))}));
        QVERIFY2(result.success, qPrintable(result.message));
        QVERIFY(QFileInfo::exists(tmp.filePath("outside/precious")));
        // Hidden and system entries are asked for too, so that anything else left in the cache
        // would show up in the list.
        const QStringList left =
            QDir(tmp.filePath("cache"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // The link stays where it is and is not counted.
        QCOMPARE(left, QStringList{"link"});
        QVERIFY(QFileInfo(tmp.filePath("cache/link")).isSymLink());
        QCOMPARE(result.message, QString("Deleted 1 item successfully."));
    }

    void profileFolderIsRefused() {
        // TEMP pointed at the profile itself must not empty the profile.
        SystemFixture f;
        writeFile(f.profile + "/Documents/thesis.docx", 10);
        // The profile is handed to cleanTarget directly, without buildTargets, so the refusal has
        // to come from the cleaning itself and not from how the catalogue is put together.
        const SystemCleanResult result =
            SystemCleanerService().cleanTarget(folderTarget({native(f.profile)}));
        QVERIFY(!result.success);
        // A refusal uses the same layout as a failed deletion: the summary with 0 items first,
        // then a line saying what was refused.
        QVERIFY2(result.message.startsWith("Deleted 0 items.\nRefused to delete"),
                 qPrintable(result.message));
        QVERIFY(QFileInfo::exists(f.profile + "/Documents/thesis.docx"));
    }

    // A target variable pointing at a personal or protected folder gets nothing emptied: the
    // system cleaner is judged by the same list as outside input.
    void targetsInProtectedPlacesAreRefused_data() {
        QTest::addColumn<QString>("folder"); // TEMP, under the fixture profile
        QTest::newRow("Documents") << "Documents";
        QTest::newRow("inside Desktop") << "Desktop/projects";
        QTest::newRow(".ssh") << ".ssh";
        QTest::newRow("this program's data") << "AppData/Roaming/DalmoraCleaner";
        // The folder itself is refused, even though several catalogue targets lie below it.
        QTest::newRow("local application data itself") << "AppData/Local";
    }
    void targetsInProtectedPlacesAreRefused() {
        QFETCH(QString, folder);
        SystemFixture f;
        const QString target = f.profile + u'/' + folder;
        // One file directly in the folder and one in a subfolder, so that a partial clean at
        // either level would be noticed.
        writeFile(target + "/keep.txt", 10);
        writeFile(target + "/sub/keep2.txt", 10);
        // Set after the fixture, so it replaces the TEMP the fixture provides before the targets
        // are built.
        EnvGuard temp("TEMP", QFile::encodeName(native(target)));
        const QList<CleanTarget> targets = SystemCleanerService::buildTargets();
        const CleanTarget *winTemp = find(targets, "win_temp");
        // Makes sure the changed TEMP really reached the target. Otherwise the files could survive
        // simply because another folder was cleaned.
        QVERIFY(winTemp && winTemp->paths.first() == native(target));
        const SystemCleanResult result = SystemCleanerService().cleanTarget(*winTemp);
        QVERIFY2(!result.success, qPrintable(result.message));
        QVERIFY2(result.message.contains("Refused to delete " + native(target)), qPrintable(result.message));
        QVERIFY(QFileInfo::exists(target + "/keep.txt"));
        QVERIFY(QFileInfo::exists(target + "/sub/keep2.txt"));
    }

    void recycleBinRunsPowershell_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("emptied") << true << 0 << QByteArray() << true << "Recycle Bin emptied successfully.";
        // The command's error output becomes the message as it is, line end included.
        QTest::newRow("command failed")
            << true << 1 << QByteArray("Access is denied.") << false << "Access is denied.\n";
        // Here the message is only a beginning: the text after it comes from the failed start and
        // is not fixed. The status and error columns are not used in this row.
        QTest::newRow("no powershell") << false << 0 << QByteArray() << false << "Error: ";
    }

    void recycleBinRunsPowershell() {
#ifndef _WIN32
        QSKIP("the shell's bin is Windows'; elsewhere the desktop trash is emptied in place");
#endif
        QFETCH(bool, present);
        QFETCH(int, status);
        QFETCH(QByteArray, err);
        QFETCH(bool, success);
        QFETCH(QString, message);
        SystemFixture f;
        // Used when no fake is installed: PATH is cut down to the fixture's own folder, so that
        // looking there does not find the machine's PowerShell.
        std::unique_ptr<EnvGuard> onlyFakes;
        if (present)
            f.fakePowershell(status, err);
        else
            onlyFakes = std::make_unique<EnvGuard>("PATH", QFile::encodeName(f.bin));
        const QList<CleanTarget> targets = SystemCleanerService::buildTargets();
        const CleanTarget *recycle = find(targets, "recycle");
        // With no paths, cleanTarget cannot treat the bin as a list of folders, so a result other
        // than "Deleted 0 items" has to come from the separate route.
        QVERIFY(recycle->paths.isEmpty());

        const SystemCleanResult result = SystemCleanerService().cleanTarget(*recycle);

        QCOMPARE(result.success, success);
        if (present) {
            QCOMPARE(result.message, message);
            // The log has one argument per line, so this pins both the exact command and that it
            // is passed as a single argument after -command.
            QCOMPARE(readAll(f.powershellLog), QByteArray("-command\nClear-RecycleBin -Force -ErrorAction "
                                                          "SilentlyContinue\n"));
        } else {
            QVERIFY2(result.message.startsWith(message) && result.message.size() > message.size(),
                     qPrintable(result.message));
        }
    }

    // Off Windows the Recycle Bin is the desktop trash: measured as its files/ and info/ hold,
    // emptied in place through the deletion primitive (links too, never what they lead to),
    // and what could not go keeps its note, so that it can still be restored.
    void desktopTrashIsEmptiedInPlace_data() {
        QTest::addColumn<QStringList>("trashed"); // under files/; "name>target" is a link
        QTest::addColumn<QString>("locked");      // one of them that cannot be deleted
        QTest::addColumn<QString>("message");
        QTest::newRow("files and a folder")
            << QStringList{"a.log", "build/out.o", "build/sub/deep.o"} << QString()
            << "Recycle Bin emptied successfully.";
        QTest::newRow("a link") << QStringList{"a.log", "shortcut>outside.txt"} << QString()
                                << "Recycle Bin emptied successfully.";
        // Only the start of the message is given, since the line after it names the entry that
        // stayed and the reason.
        QTest::newRow("one that stays") << QStringList{"a.log", "held.bin"} << "held.bin" << "Deleted 1 item.\n";
    }
    void desktopTrashIsEmptiedInPlace() {
#ifdef _WIN32
        QSKIP("Windows' bin is the shell's");
#endif
        QFETCH(QStringList, trashed);
        QFETCH(QString, locked);
        QFETCH(QString, message);
        SystemFixture f;
        const QString outside = f.tmp.filePath("outside.txt");
        writeFile(outside, 3000);
        for (const QString &entry : trashed) {
            if (entry.contains(u'>')) {
                // "shortcut>outside.txt" makes a link called shortcut under files/ that leads to
                // outside.txt in the fixture's temporary folder.
                const QString link = f.trash + "/files/" + entry.section(u'>', 0, 0);
                makeDir(f.trash + "/files");
                QVERIFY(makeLink(f.tmp.filePath(entry.section(u'>', 1)), link));
                // The note has the entry's name with .trashinfo added. This pairing is how the
                // desktop finds where an entry came from, so the link needs one like any other
                // entry.
                writeFile(f.trash + "/info/" + entry.section(u'>', 0, 0) + ".trashinfo", QByteArray("[Trash Info]\n"));
            } else {
                f.trashed(entry, noise(7000, quint32(entry.size())));
            }
        }
        // Beside the two halves: the desktop's own cache of folder sizes, not an entry.
        writeFile(f.trash + "/directorysizes", QByteArray("4096 1 build\n"));
        std::unique_ptr<UndeletableFile> held;
        if (!locked.isEmpty()) {
            held = std::make_unique<UndeletableFile>(f.trash + "/files/" + locked);
            if (!held->ok())
                QSKIP(UndeletableFile::whyNot());
        }
        // Taken before the clean, as the starting point for the bytes freed. Only the two halves
        // are added up, so the directorysizes file beside them is not part of the size.
        const qint64 inBin = bytesOnDisk(f.trash + "/files") + bytesOnDisk(f.trash + "/info");
        QVERIFY(inBin > 7000);
        SystemCleanerService service;
        QCOMPARE(service.measureRecycleBin(), inBin);
        const QList<CleanTarget> targets = SystemCleanerService::buildTargets();
        const CleanTarget *recycle = find(targets, "recycle");
        // Measuring the bin directly and measuring it as a target must agree, since the target has
        // no paths to add up.
        QCOMPARE(service.measureTarget(*recycle), inBin);

        const SystemCleanResult result = service.cleanTarget(*recycle);

        QVERIFY2(result.message.startsWith(message), qPrintable(result.message));
        // True in the row with a held file as well, because the other entry was deleted.
        QVERIFY(result.success);
        // The fake's log must not exist: off Windows the bin is emptied without starting
        // PowerShell.
        QVERIFY(!QFileInfo::exists(f.powershellLog));
        QVERIFY(QFileInfo(f.trash + "/files").isDir() && QFileInfo(f.trash + "/info").isDir());
        QCOMPARE(QFileInfo::exists(f.trash + "/directorysizes"), true);
        // The file behind the link keeps all its 3000 bytes, so only the link itself was removed.
        QCOMPARE(readAll(outside).size(), 3000);
        // The System flag makes Qt list links whose target is gone too, so a leftover link could
        // not be missed.
        QStringList left = QDir(f.trash + "/files").entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList notes = QDir(f.trash + "/info").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, locked.isEmpty() ? QStringList() : QStringList{locked});
        // The held entry keeps its note while the deleted entry's note is gone, so neither half is
        // left without the other.
        QCOMPARE(notes, locked.isEmpty() ? QStringList() : QStringList{locked + ".trashinfo"});
        const qint64 stayed = bytesOnDisk(f.trash + "/files") + bytesOnDisk(f.trash + "/info");
        QCOMPARE(service.measureRecycleBin(), stayed);
        // The freed size is the difference between the two measurements, in space on disk. An
        // entry that stayed, and its note, therefore do not count as freed.
        QCOMPARE(result.bytesFreed, inBin - stayed);
    }
};

// Runs the tests with a core application only, so no display is needed. The moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSystemCleaner)
#include "tst_system_cleaner.moc"
