/*
 * Builds small project trees on disk, scans them for folders of build output and downloaded
 * packages, and checks what is reported and what cleaning deletes. scanAll collects the projects
 * that the scanner hands to its callback, and summary turns them into sorted lines that a test can
 * compare with literals. The cleaning tests pass the scanned projects on to
 * ArtefactScanner::clean, some after changing the tree in between, and then look at the disk as
 * well as the result. Tests that touch the disk each make their own QTemporaryDir, so no test
 * depends on another.
 */
#include "git_laravel_fixtures.h"
#include "test_support.h"

#include "artefacts/artefact_scanner.h"
#include "artefacts/project_kind.h"
#include "artefacts/tracked_files.h"
#include "projects/project_activity.h"

#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace quenra;
using namespace quenra::test;

namespace {

// Results arrive one at a time through the callback, which returns true for every project, and
// they keep the order of arrival. One test relies on that order, so nothing is sorted here.
QList<ArtefactProject> scanAll(const QString &root, const ArtefactScanner::Options &options = {}) {
    QList<ArtefactProject> found;
    ArtefactScanner().scan(root, options, [&found](ArtefactProject project) {
        found << std::move(project);
        return true;
    });
    return found;
}

// "kind relative/project/path: artefact, artefact" for every project found, sorted.
QStringList summary(const QString &root, const QList<ArtefactProject> &projects) {
    // Both the folders within a line and the lines themselves are sorted, so expected values do
    // not depend on the order in which the disk is walked. The sort goes by character code:
    // capitals come before small letters, and "rust crates/c1: target" comes before "rust crates:
    // target" because "/" is lower than ":".
    QStringList lines;
    for (const ArtefactProject &p : projects) {
        QStringList folders;
        for (const ArtefactFolder &f : p.artefacts)
            folders << f.relativePath;
        folders.sort();
        // The root itself comes out as ".", which gives lines such as "node .: node_modules".
        QString where = QDir(root).relativeFilePath(p.path);
        lines << p.kind + u' ' + where + QStringLiteral(": ") + folders.join(QStringLiteral(", "));
    }
    lines.sort();
    return lines;
}

// Files end without "/", folders with it; each file gets 100 bytes.
void makeTree(const QString &root, const QStringList &entries) {
    for (const QString &entry : entries) {
        if (entry.endsWith(u'/'))
            makeDir(root + u'/' + entry);
        else
            writeFile(root + u'/' + entry, 100);
    }
}

} // namespace

class TestArtefacts : public QObject {
    Q_OBJECT

private slots:
    // Ids must be unique, and a kind without markers or without artefacts could never match
    // anything. The fixed count makes adding or dropping a kind fail here until the number is
    // changed; the rows of the next test cover the same 22 kinds, with cmake appearing twice.
    void tableHasOneRowPerKind() {
        QSet<QString> ids;
        for (const ProjectKind &kind : ProjectKind::all()) {
            QVERIFY2(!ids.contains(kind.id), qPrintable(kind.id));
            ids.insert(kind.id);
            QVERIFY(!kind.markers.isEmpty() && !kind.artefacts.empty());
        }
        QCOMPARE(ids.size(), 22);
    }

    void eachKindFoundBesideItsMarker_data() {
        QTest::addColumn<QStringList>("markers");
        QTest::addColumn<QStringList>("content");
        QTest::addColumn<QString>("expected"); // the summary line of the one project
        // .angular also holds config.json, so only its cache subfolder may be reported, not the
        // whole folder.
        QTest::newRow("node") << QStringList{"package.json"}
                              << QStringList{"node_modules/a/index.js", ".next/cache/x", ".angular/cache/y",
                                             ".angular/config.json", "src/index.js"}
                              << "node p: .angular/cache, .next, node_modules";
        QTest::newRow("rust") << QStringList{"Cargo.toml"} << QStringList{"target/debug/app", "src/main.rs"}
                              << "rust p: target";
        QTest::newRow("dotnet") << QStringList{"App.csproj"}
                                << QStringList{"bin/Debug/app.dll", "obj/project.assets.json", "Program.cs"}
                                << "dotnet p: bin, obj";
        // Folder names such as Release are too common to go by alone. x64 and ARM64 count because
        // they hold an .obj or .pdb file, while Release holds only a readme and is left out.
        QTest::newRow("vs") << QStringList{"App.sln", "App.vcxproj"}
                            << QStringList{".vs/x", "x64/Debug/app.obj", "Release/readme.txt",
                                           "ARM64/app.pdb"}
                            << "vs p: .vs, ARM64, x64";
        // .venv counts because it holds pyvenv.cfg; venv has only notes and does not.
        // pkg/__pycache__ shows that a match may lie below the project's own folder.
        QTest::newRow("python") << QStringList{"pyproject.toml"}
                                << QStringList{"pkg/__pycache__/m.pyc", "pkg/m.py",       ".venv/pyvenv.cfg",
                                               ".venv/lib/x.py",        "venv/notes.txt", ".pytest_cache/v"}
                                << "python p: .pytest_cache, .venv, pkg/__pycache__";
        QTest::newRow("jupyter") << QStringList{"nb.ipynb"}
                                 << QStringList{".ipynb_checkpoints/nb-checkpoint.ipynb"}
                                 << "jupyter p: .ipynb_checkpoints";
        QTest::newRow("pixi") << QStringList{"pixi.toml"} << QStringList{".pixi/envs/default/x"}
                              << "pixi p: .pixi";
        QTest::newRow("maven") << QStringList{"pom.xml"} << QStringList{"target/classes/A.class"}
                               << "maven p: target";
        QTest::newRow("gradle") << QStringList{"build.gradle.kts"}
                                << QStringList{"build/libs/a.jar", ".gradle/8.0/x", "src/A.kt"}
                                << "gradle p: .gradle, build";
        // The project folder holds plugins.sbt, which is source, so only the target folder inside
        // it may be listed.
        QTest::newRow("sbt") << QStringList{"build.sbt"}
                             << QStringList{"target/x", "project/target/y", "project/plugins.sbt"}
                             << "sbt p: project/target, target";
        // Build trees are recognised by their CMakeCache.txt whatever they are called and also
        // several levels down. out/build/notes has no such file, so it is not listed although its
        // neighbour is.
        QTest::newRow("cmake") << QStringList{"CMakeLists.txt"}
                               << QStringList{"cmake-build-debug/CMakeCache.txt",
                                              "cmake-build-debug/CMakeFiles/a",
                                              "out/build/x64-Debug/CMakeCache.txt",
                                              "out/build/notes/readme.md", "docs/readme.md"}
                               << "cmake p: cmake-build-debug, out/build/x64-Debug";
        QTest::newRow("cmake build tree named build")
            << QStringList{"CMakeLists.txt"} << QStringList{"build/CMakeCache.txt", "build/src/a.o", "src/main.c"}
            << "cmake p: build";
        // The trailing slash makes Assets a folder; this kind needs that folder and the
        // ProjectSettings file together.
        QTest::newRow("unity") << QStringList{"Assets/", "ProjectSettings/ProjectVersion.txt"}
                               << QStringList{"Library/a", "Temp/b", "Obj/c", "Logs/d"}
                               << "unity p: Library, Logs, Obj, Temp";
        QTest::newRow("unreal") << QStringList{"Game.uproject"}
                                << QStringList{"Intermediate/a", "Saved/b", "DerivedDataCache/c",
                                               "Binaries/d"}
                                << "unreal p: Binaries, DerivedDataCache, Intermediate, Saved";
        QTest::newRow("godot") << QStringList{"project.godot"} << QStringList{".godot/imported/x"}
                               << "godot p: .godot";
        QTest::newRow("zig") << QStringList{"build.zig"}
                             << QStringList{"zig-cache/a", ".zig-cache/b", "zig-out/bin/c"}
                             << "zig p: .zig-cache, zig-cache, zig-out";
        // deps/dep has a mix.exs of its own, but it lies inside an artefact folder and so must not
        // become a second project.
        QTest::newRow("elixir") << QStringList{"mix.exs"}
                                << QStringList{"_build/dev/a", "deps/dep/mix.exs", "deps/dep/lib/x.ex"}
                                << "elixir p: _build, deps";
        // Without a .cabal file or cabal.project, dist-newstyle is not cabal's.
        QTest::newRow("haskell") << QStringList{"stack.yaml"}
                                 << QStringList{".stack-work/a", "dist-newstyle/b"}
                                 << "haskell p: .stack-work";
        QTest::newRow("swift") << QStringList{"Package.swift"} << QStringList{".build/debug/x"}
                               << "swift p: .build";
        QTest::newRow("terraform") << QStringList{"main.tf"} << QStringList{".terraform/providers/x"}
                                   << "terraform p: .terraform";
        QTest::newRow("composer") << QStringList{"composer.json"} << QStringList{"vendor/autoload.php"}
                                  << "composer p: vendor";
        QTest::newRow("dart") << QStringList{"pubspec.yaml"} << QStringList{"build/app/x", ".dart_tool/y"}
                              << "dart p: .dart_tool, build";
        QTest::newRow("elm") << QStringList{"elm.json"} << QStringList{"elm-stuff/0.19/x"}
                             << "elm p: elm-stuff";
    }

    // Each row is built twice, once with its markers in p and once without them in lookalike.
    // Comparing the summary with a list of exactly one line therefore checks two things: p is
    // found with the right folders, and lookalike gives nothing.
    void eachKindFoundBesideItsMarker() {
        QFETCH(QStringList, markers);
        QFETCH(QStringList, content);
        QFETCH(QString, expected);
        QTemporaryDir tmp;
        makeTree(tmp.filePath("p"), markers + content);
        // The same folders without the marker are no project's.
        makeTree(tmp.filePath("lookalike"), content);
        const QList<ArtefactProject> found = scanAll(tmp.path());
        QCOMPARE(summary(tmp.path(), found), QStringList{expected});
        // Every expected folder holds at least one file of 100 bytes, so 100 is a lower bound that
        // fits all rows.
        for (const ArtefactFolder &folder : found.first().artefacts)
            QVERIFY2(folder.sizeBytes >= 100, qPrintable(folder.relativePath));
        QCOMPARE(found.first().name, QStringLiteral("p"));
    }

    void lookAlikesLeftAlone_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        // An artisan file together with a composer.json that requires laravel/framework keeps the
        // vendor folder out of these results, although a composer.json beside vendor is otherwise
        // reported as composer.
        QTest::newRow("laravel stays with its screen")
            << QStringList{"site/artisan", "site/vendor/autoload.php"} << QStringList{};
        QTest::newRow("unity needs both markers") << QStringList{"u/Assets/", "u/Library/a"} << QStringList{};
        // The trailing slash makes package.json a folder here, and a marker that must be a file
        // does not match it.
        QTest::newRow("marker is a folder")
            << QStringList{"y/package.json/", "y/node_modules/a"} << QStringList{};
        // The inner Cargo.toml has a target folder beside it and would count anywhere else. Lying
        // inside x/target it is build output, so only x is reported.
        QTest::newRow("marker inside an artefact folder")
            << QStringList{"x/Cargo.toml", "x/target/sub/Cargo.toml", "x/target/sub/target/a"}
            << QStringList{"rust x: target"};
        // The markers for python and vs are both present, so it is the contents of venv and
        // Release alone that rule the two folders out.
        QTest::newRow("venv without pyvenv.cfg, Release without build output")
            << QStringList{"v/requirements.txt", "v/venv/lib/a.py", "v/Release/notes.txt", "v/App.sln"}
            << QStringList{};
    }

    void lookAlikesLeftAlone() {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, expected);
        QTemporaryDir tmp;
        makeTree(tmp.path(), entries);
        // makeTree would fill composer.json with 100 bytes of filler, so the one row that needs
        // real JSON gets it written separately. That row is known by its first entry, which has to
        // keep starting with "site/".
        if (entries.first().startsWith("site/"))
            writeFile(tmp.filePath("site/composer.json"),
                      QByteArray(R"({"require":{"laravel/framework":"^11"}})"));
        QCOMPARE(summary(tmp.path(), scanAll(tmp.path())), expected);
    }

    void monorepoMembersFoundPackagesInsideDependenciesNot() {
        QTemporaryDir tmp;
        makeTree(tmp.path(),
                 {"package.json", "node_modules/dep/package.json", "node_modules/dep/node_modules/x/a",
                  "packages/a/package.json", "packages/a/node_modules/y/b", "packages/b/package.json",
                  "crates/Cargo.toml", "crates/target/debug/a", "crates/c1/Cargo.toml",
                  "crates/c1/target/debug/b", "crates/c2/Cargo.toml",
                  // An ordinary folder named like an artefact is walked for projects.
                  "build/tool/package.json", "build/tool/node_modules/z/c"});
        // crates/c2 has a marker but no target folder, and packages/b has no node_modules, so
        // neither may appear: a project with nothing to clean is not reported. The package.json
        // files below node_modules are not projects either.
        const QList<ArtefactProject> found = scanAll(tmp.path());
        QCOMPARE(
            summary(tmp.path(), found),
            (QStringList{"node .: node_modules", "node build/tool: node_modules",
                         "node packages/a: node_modules", "rust crates/c1: target", "rust crates: target"}));
        // Members come before the project that holds them.
        QCOMPARE(found.last().path, QDir::toNativeSeparators(tmp.path()));
    }

    // The first row asks git itself which files are tracked. The other three read the index file
    // directly, once for each format version.
    void trackedFoldersKept_data() {
        QTest::addColumn<bool>("useGit");
        QTest::addColumn<int>("indexVersion"); // 0: as git writes it
        QTest::newRow("git ls-files") << true << 0;
        QTest::newRow("index version 2") << false << 2;
        QTest::newRow("index version 3") << false << 3;
        QTest::newRow("index version 4") << false << 4;
    }

    void trackedFoldersKept() {
        QFETCH(bool, useGit);
        QFETCH(int, indexVersion);
        // Git is needed even in the rows with useGit false, because the repository and its index
        // are made with it.
        QUENRA_SKIP_WITHOUT_GIT();
        QTemporaryDir tmp;
        const QString repo = tmp.filePath("repo");
        makeTree(repo,
                 {"app/build.gradle", "app/src/A.kt", "app/build/generated/Keep.java", "app/build/tmp/x",
                  "app/.gradle/8.0/cache", "web/package.json", "web/node_modules/a/index.js"});
        QCOMPARE(git(repo, {"init", "-q"}), 0);
        QCOMPARE(git(repo, {"add", "app/build.gradle", "app/src/A.kt", "web/package.json"}), 0);
        // One forced file makes app/build a folder that mixes tracked and untracked content, as
        // app/build/tmp/x is never added.
        QCOMPARE(git(repo, {"add", "-f", "app/build/generated/Keep.java"}), 0);
        if (indexVersion == 3) // an intent-to-add entry carries the flags that need version 3
            QCOMPARE(git(repo, {"add", "-N", "web/node_modules/a/index.js"}), 0);
        else if (indexVersion != 0)
            QCOMPARE(git(repo, {"update-index", "--index-version", QString::number(indexVersion)}), 0);
        // The index starts with the four bytes "DIRC" and then a 32-bit big-endian version, so
        // byte 7 is the version's lowest byte. Checking it makes sure that the row really tests
        // the format it names.
        if (indexVersion != 0) {
            QByteArray header = readAll(repo + "/.git/index").left(8);
            QCOMPARE(int(header.at(7)), indexVersion);
        }

        ArtefactScanner::Options options;
        options.useGit = useGit;
        const QList<ArtefactProject> found = scanAll(repo, options);
        QHash<QString, ArtefactFolder> byPath;
        for (const ArtefactProject &p : found)
            for (const ArtefactFolder &f : p.artefacts)
                byPath.insert(QDir(repo).relativeFilePath(f.path), f);
        // The three are app/build, app/.gradle and web/node_modules. Tracked folders are still
        // reported, only marked as such.
        QCOMPARE(byPath.keys().size(), 3);
        QVERIFY(byPath.value("app/build").tracked);
        // A tracked folder counts as 0 bytes because cleaning will not remove it, even though
        // app/build/tmp/x alone could be freed.
        QCOMPARE(byPath.value("app/build").sizeBytes, 0);
        QVERIFY(!byPath.value("app/.gradle").tracked);
        // With version 3 a file below node_modules is tracked (intent to add), else none is.
        QCOMPARE(byPath.value("web/node_modules").tracked, indexVersion == 3);

        // Cleaning gets the same useGit value as the scan, so a row stays with one way of reading
        // the index from start to end.
        for (const ArtefactProject &p : found)
            ArtefactScanner::clean(p, useGit);
        QVERIFY(QFileInfo::exists(repo + "/app/build/generated/Keep.java"));
        QVERIFY(QFileInfo::exists(repo + "/app/build/tmp/x")); // the tracked folder is kept whole
        QVERIFY(!QFileInfo::exists(repo + "/app/.gradle"));
        QCOMPARE(QFileInfo::exists(repo + "/web/node_modules"), indexVersion == 3);
    }

    void indexReadAsGitListsIt_data() {
        QTest::addColumn<int>("indexVersion");
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
        QTest::newRow("4") << 4;
    }

    // Takes git's own listing as the reference for readGitIndex. The same names are stored in each
    // of the three formats, and the paths must come back complete and in git's order.
    void indexReadAsGitListsIt() {
        QFETCH(int, indexVersion);
        QUENRA_SKIP_WITHOUT_GIT();
        QTemporaryDir tmp;
        const QString repo = tmp.filePath("r");
        // Names sharing long beginnings (version 4 keeps only what differs) and one of the
        // lengths that needs all eight bytes of padding.
        makeTree(repo, {"a.txt", "src/module/alpha.cpp", "src/module/alphabet.cpp", "src/module/beta/x.h",
                        "src/modulo.cpp", "z/0123456789012345678901234567890123456789/f", "late.txt"});
        QCOMPARE(git(repo, {"init", "-q"}), 0);
        QCOMPARE(git(repo, {"add", "-A"}), 0);
        // Git writes version 3 only when an entry carries extended flags, and skip-worktree is one
        // of them. Asking for the version number alone would leave the index at 2.
        if (indexVersion == 3)
            QCOMPARE(git(repo, {"update-index", "--skip-worktree", "a.txt"}), 0);
        else
            QCOMPARE(git(repo, {"update-index", "--index-version", QString::number(indexVersion)}), 0);
        QCOMPARE(int(readAll(repo + "/.git/index").at(7)), indexVersion);
        QByteArray listed;
        // With -z the paths are unquoted and each ends in a NUL, so the split leaves an empty last
        // piece, which the loop drops.
        QCOMPARE(git(repo, {"ls-files", "-z"}, &listed), 0);
        std::vector<QByteArray> expected;
        for (const QByteArray &path : listed.split('\0'))
            if (!path.isEmpty())
                expected.push_back(path);
        const auto read = readGitIndex(repo + "/.git/index");
        QVERIFY(read.has_value());
        QCOMPARE(*read, expected);
    }

    // When it cannot be told what is tracked, everything counts as tracked: the folder is reported
    // with 0 bytes, and clean lists it as kept instead of deleting it. The repository is written
    // by hand, so this test runs without git.
    void unreadableIndexKeepsEverything() {
        QTemporaryDir tmp;
        const QString repo = tmp.filePath("repo");
        makeTree(repo, {"Cargo.toml", "target/debug/app"});
        // A repository whose index cannot be read: nothing in it may be taken for untracked.
        writeFile(repo + "/.git/HEAD", QByteArray("ref: refs/heads/main\n"));
        // The length is given because the text contains NUL bytes, at which a plain conversion
        // would stop. It counts 4 + 3 + 1 + 7 = 15 bytes and the literal's own closing NUL. The
        // version field reads 9.
        writeFile(repo + "/.git/index", QByteArray("DIRC\0\0\0\x09garbage", 16));
        ArtefactScanner::Options options;
        options.useGit = false;
        const QList<ArtefactProject> found = scanAll(repo, options);
        QCOMPARE(found.size(), 1);
        QVERIFY(found.first().artefacts.first().tracked);
        QCOMPARE(found.first().sizeBytes(), 0);
        const ArtefactCleanResult cleaned = ArtefactScanner::clean(found.first(), false);
        QCOMPARE(cleaned.kept.size(), 1);
        QVERIFY(QFileInfo::exists(repo + "/target/debug/app"));
    }

    // Covers both places a link can turn up: a/node_modules is itself a link, while b/node_modules
    // is a real folder with a link inside. Cleaning must remove the links and leave what they
    // point to.
    void linksRemovedAsLinks() {
        if (!canMakeLinks())
            QSKIP(whyNoLinks());
        QTemporaryDir tmp;
        makeTree(tmp.path(), {"shared/keep.js", "elsewhere/keep.txt", "a/package.json", "b/package.json",
                              "b/node_modules/pkg/index.js"});
        QVERIFY(makeLink(tmp.filePath("shared"), tmp.filePath("a/node_modules")));
        QVERIFY(makeLink(tmp.filePath("elsewhere"), tmp.filePath("b/node_modules/linked")));
        const QList<ArtefactProject> found = scanAll(tmp.path());
        QCOMPARE(summary(tmp.path(), found), (QStringList{"node a: node_modules", "node b: node_modules"}));
        for (const ArtefactProject &p : found) {
            const ArtefactFolder &folder = p.artefacts.first();
            QCOMPARE(folder.link, p.name == u"a");
            const ArtefactCleanResult result = ArtefactScanner::clean(p);
            QVERIFY2(result.ok(), qPrintable(result.failures.join(u'\n')));
            // exists() follows links and is false for one whose target is gone, so isSymLink() is
            // asked too, to be sure that no link was left behind.
            QVERIFY(!QFileInfo(folder.path).exists() && !QFileInfo(folder.path).isSymLink());
        }
        QVERIFY(QFileInfo::exists(tmp.filePath("shared/keep.js")));
        QVERIFY(QFileInfo::exists(tmp.filePath("elsewhere/keep.txt")));
    }

    void activeBySourcesOutsideArtefacts_data() {
        QTest::addColumn<int>("sourceDaysAgo");
        QTest::addColumn<int>("artefactDaysAgo");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("changeKnown");
        QTest::newRow("sources changed today") << 0 << 30 << true << true;
        QTest::newRow("only the build output is new") << 30 << 0 << false << true;
        QTest::newRow("nothing recent") << 30 << 30 << false << true;
    }

    // A project is active when a file outside its artefact folders changed within the window. With
    // sources 30 days old and a build from today, a 7-day window gives inactive, as a rebuild
    // alone does not count as work on the project.
    void activeBySourcesOutsideArtefacts() {
        QFETCH(int, sourceDaysAgo);
        QFETCH(int, artefactDaysAgo);
        QFETCH(bool, active);
        QTemporaryDir tmp;
        makeTree(tmp.path(), {"p/Cargo.toml", "p/src/main.rs", "p/target/debug/app"});
        // The order matters: dating p also dates the files below p/target, so target must get its
        // own date afterwards.
        age(tmp.filePath("p"), sourceDaysAgo);
        age(tmp.filePath("p/target"), artefactDaysAgo);
        ArtefactScanner::Options options;
        options.activeSince = ProjectActivity::windowStart(7);
        const QList<ArtefactProject> found = scanAll(tmp.path(), options);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().active, active);
        const qint64 age = found.first().lastSourceChange.daysTo(QDateTime::currentDateTime());
        // daysTo counts calendar days, so a run around midnight can be one off.
        QVERIFY2(qAbs(age - sourceDaysAgo) <= 1, qPrintable(QString::number(age)));
    }

    void cleanRemovesOnlyTheArtefactsAndSaysWhatWent() {
        QTemporaryDir tmp;
        makeTree(tmp.path(), {"p/App.csproj", "p/Program.cs", "p/bin/Debug/app.dll", "p/obj/a/b/c"});
        QList<ArtefactProject> found = scanAll(tmp.path());
        QCOMPARE(found.size(), 1);
        const qint64 seen = found.first().sizeBytes();
        // bin and obj hold one file of 100 bytes each, which gives at least 200.
        QVERIFY(seen >= 200);
        // A folder gone since the scan frees nothing and is no failure.
        QVERIFY(QDir(tmp.filePath("p/obj")).removeRecursively());
        const ArtefactCleanResult result = ArtefactScanner::clean(found.first());
        QVERIFY2(result.ok(), qPrintable(result.failures.join(u'\n')));
        const QString bin = QDir::toNativeSeparators(tmp.filePath("p/bin"));
        const QString obj = QDir::toNativeSeparators(tmp.filePath("p/obj"));
        // obj is still listed as removed although it was gone before cleaning began; what matters
        // is that it is no longer there.
        QCOMPARE(result.removed, (QStringList{bin, obj}));
        // The default of -1 tells a missing entry from a recorded 0, so obj must be present in the
        // map with nothing freed.
        QCOMPARE(result.freed.value(obj, -1), 0);
        QCOMPARE(result.freed.value(bin), result.bytesRemoved);
        // seen still includes obj from the time of the scan, so it is an upper limit for what bin
        // alone can free.
        QVERIFY(result.bytesRemoved > 0 && result.bytesRemoved <= seen);
        QVERIFY(QFileInfo::exists(tmp.filePath("p/Program.cs")));
        QVERIFY(QFileInfo::exists(tmp.filePath("p/App.csproj")));
    }

    // The scan result is a snapshot that may be out of date by the time of cleaning. Here target
    // was a real folder when scanned and is a link to outside when cleaned. That must be reported
    // as one failure, with the files behind the link untouched, unlike a link the scan already
    // saw, which is removed.
    void folderSwappedForALinkIsNotFollowed() {
        if (!canMakeLinks())
            QSKIP(whyNoLinks());
        QTemporaryDir tmp;
        makeTree(tmp.path(), {"p/Cargo.toml", "p/target/a", "outside/precious"});
        QList<ArtefactProject> found = scanAll(tmp.path());
        QCOMPARE(found.size(), 1);
        QVERIFY(QDir(tmp.filePath("p/target")).removeRecursively());
        QVERIFY(makeLink(tmp.filePath("outside"), tmp.filePath("p/target")));
        const ArtefactCleanResult result = ArtefactScanner::clean(found.first());
        QCOMPARE(result.failures.size(), 1);
        QVERIFY(QFileInfo::exists(tmp.filePath("outside/precious")));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The .moc file
// is included after it because the Q_OBJECT class is defined in this source file rather than in a
// header.
QTEST_GUILESS_MAIN(TestArtefacts)
#include "tst_artefacts.moc"
