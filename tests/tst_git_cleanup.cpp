/*
 * Tests GitCleanupService directly and then through AppProvider, which starts scans and gc runs,
 * returns at once and reports the end through its state or a callback. Several tests swap in a
 * fake git by changing PATH; it logs its folder and arguments to a file that fakeLog() reads back,
 * and files placed in the repository steer its answer. Others run the real git and are skipped
 * without one. PATH and the log are reset before each test, so a test that wants the fake must
 * call useFakeGit() itself.
 */
#include "fake_tool.h"
#include "git_laravel_fixtures.h"
#include "test_support.h"

#include "fs/qt_walk.h"
#include "git/git_cleanup_service.h"
#include "hub/app_provider.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace quenra;
using namespace quenra::test;

namespace {

// Keeps only what the fixtures can predict and sorts by path, so the order in which the scan finds
// repositories does not matter.
QList<ExpectedRepo> scanned(const QList<GitRepo> &repos) {
    QList<ExpectedRepo> out;
    for (const GitRepo &r : repos)
        out.push_back({r.name, r.path, r.sizeBytes});
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
    return out;
}

// A stand-in for git: logs its working folder and arguments, prints and exits as told by
// files in the repository (gc-out, gc-err, gc-exit), waits while gc-wait exists, and drops
// .git/drop to play the space a real gc frees.
// clang-format off
const char *kFakeGit = R"SH(
while [ -e gc-wait ]; do sleep 0.02; done
printf 'cwd=%s\n' "$(pwd)" >> "$FAKE_GIT_LOG"
for a in "$@"; do printf 'arg=%s\n' "$a" >> "$FAKE_GIT_LOG"; done
[ -f gc-out ] && cat gc-out
[ -f gc-err ] && cat gc-err >&2
rm -f .git/drop
[ -f gc-exit ] && exit "$(cat gc-exit)"
exit 0
)SH";
// The same for the Windows fake, which is told the log's path when it is made.
QByteArray fakeGitSteps(const QString &log) {
    // The steps keep the order of the shell script: waiting comes before logging, so a held run
    // leaves nothing in the log until its gc-wait is removed, and the drop is deleted whatever
    // exit code follows.
    return "wait-while gc-wait\n"
           "append " + fakePath(log) + " cwd={cwd}\\n\n"
           "append-args " + fakePath(log) + " arg=\n"
           "out-file gc-out\n"
           "err-file gc-err\n"
           "delete .git/drop\n"
           "exit-file gc-exit\n";
}
// clang-format on

} // namespace

// Qt Test calls initTestCase once, and init and cleanup around each test and each data row.
class TestGitCleanup : public QObject {
    Q_OBJECT

private:
    // Holds the fake git and its log for as long as the test object lives; init() removes only the
    // log.
    QTemporaryDir m_bin;
    // PATH as it was before any test changed it, the value that init() and cleanup() put back.
    QByteArray m_path;

    // Builds on the saved PATH and not the current one, so repeated calls do not pile up entries.
    void useFakeGit() { qputenv("PATH", pathWith(m_bin.path(), m_path)); }
    // One entry per logged line, in the order written: first cwd=, then one arg= for each
    // argument. Empty parts are dropped, so the final newline adds no entry.
    QStringList fakeLog() const {
        return QString::fromLocal8Bit(readAll(qEnvironmentVariable("FAKE_GIT_LOG")))
            .split('\n', Qt::SkipEmptyParts);
    }

    // Runs the event loop until the scan reports done, so that the caller finds gitRepos filled.
    static void firstScan(AppProvider &hub, const QString &root) {
        hub.startGitScan(root);
        QTRY_COMPARE(hub.gitScanState, ScanState::done);
    }

private slots:
    void initTestCase() {
        // The real git runs with no configuration of the machine's.
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        // The null device reads as an empty file, which stands in for the user's global
        // configuration.
        qputenv("GIT_CONFIG_GLOBAL", QProcess::nullDevice().toLocal8Bit());
        m_path = qgetenv("PATH");
        writeFakeTool(m_bin.path(), "git", kFakeGit, fakeGitSteps(m_bin.filePath("log")));
    }
    void init() {
        qputenv("PATH", m_path);
        qputenv("FAKE_GIT_LOG", m_bin.filePath("log").toLocal8Bit());
        // The fake only appends, so without this a test would also read the runs of earlier ones.
        QFile::remove(m_bin.filePath("log"));
    }
    // Runs after a failed test too, so a changed PATH cannot reach the next one.
    void cleanup() { qputenv("PATH", m_path); }

    void scanFindsEveryRepositoryWithItsGitSize() {
        QTemporaryDir root;
        const QList<ExpectedRepo> expected = makeGitTree(root.path());
        GitCleanupService service;
        QList<GitRepo> found;
        service.scanGitRepos(root.path(), [&](GitRepo r) {
            found.push_back(r);
            return true;
        });
        QCOMPARE(scanned(found), expected);
        // The gc fields are optionals: here they must be unset, which is different from a run that
        // failed.
        for (const GitRepo &r : found)
            QVERIFY(!r.isRunning && !r.gcSucceeded && !r.gcOutput && !r.sizeAfter);
    }

    void scanOfMissingRootOrFileYieldsNothing() {
        QTemporaryDir root;
        writeFile(root.filePath("file"), 5);
        GitCleanupService service;
        // The sinks use the comma operator to count the call and then return whether to go on. A
        // root that is a plain file must give as little as a missing one.
        int count = 0;
        for (const QString &p : {root.filePath("missing"), root.filePath("file")})
            service.scanGitRepos(p, [&](GitRepo) { return ++count, true; });
        QCOMPARE(count, 0);
    }

    void scanStopsWhenCancelledOrRefused() {
        QTemporaryDir root;
        makeGitTree(root.path());
        GitCleanupService service;
        int count = 0;
        // A stop that comes before the walk gets going still counts.
        service.cancel();
        service.scanGitRepos(root.path(), [&](GitRepo) { return ++count, true; });
        QCOMPARE(count, 0);
        // Without the reset the earlier cancel would still hold and the count below would stay 0.
        service.reset();
        service.scanGitRepos(root.path(), [&](GitRepo) { return ++count, false; });
        QCOMPARE(count, 1);
    }

    void runGcPassesArgumentsAndCollectsOutput_data() {
        QTest::addColumn<bool>("aggressive");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("output");
        // The exact argument lists, in order. The aggressive form only inserts one flag between gc
        // and --prune=now.
        const QStringList normal{"arg=gc", "arg=--prune=now"};
        const QStringList aggressive{"arg=gc", "arg=--aggressive", "arg=--prune=now"};
        QTest::newRow("normal, silent")
            << false << QByteArray() << QByteArray() << 0 << normal << true << "Done.";
        QTest::newRow("aggressive, silent")
            << true << QByteArray() << QByteArray() << 0 << aggressive << true << "Done.";
        // Output made of nothing but whitespace counts as silence and gives the same text as no
        // output.
        QTest::newRow("blank output")
            << false << QByteArray(" \n") << QByteArray("\t\n") << 0 << normal << true << "Done.";
        // Standard output comes first and standard error after it, with the blanks at the outer
        // ends trimmed and one newline left between the two.
        QTest::newRow("out then err")
            << true << QByteArray("  Counting objects\n") << QByteArray("warning: x\n") << 0 << aggressive
            << true << "Counting objects\nwarning: x";
        QTest::newRow("failure 128") << false << QByteArray() << QByteArray("fatal: not a git repository\n")
                                     << 128 << normal << false << "fatal: not a git repository";
    }
    void runGcPassesArgumentsAndCollectsOutput() {
        QFETCH(bool, aggressive);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(int, exitCode);
        QFETCH(QStringList, args);
        QFETCH(bool, success);
        QFETCH(QString, output);
        QTemporaryDir root;
        // A blank, a semicolon and a command substitution in the folder name: a shell that
        // expanded the path would run the touch, which the last check looks for.
        const QString repo = root.filePath("my repo; $(touch pwned)");
        writeFile(repo + "/.git/objects/pack/p", 1234);
        // The fake deletes this file, so the size after the run must be that of the pack file
        // alone.
        writeFile(repo + "/.git/drop", 4000);
        writeFile(repo + "/gc-out", out);
        writeFile(repo + "/gc-err", err);
        writeFile(repo + "/gc-exit", QByteArray::number(exitCode));
        // Sizes are the space taken on disk, not the file's length: 1234 bytes fill whole blocks,
        // hence the check that more is used.
        const qint64 kept = bytesOnDisk(repo + "/.git/objects/pack/p");
        QVERIFY(kept > 1234);
        useFakeGit();

        const GcResult result = GitCleanupService().runGc(repo, aggressive);
        // Comparing the whole log also shows that git was started exactly once, inside the
        // repository.
        QCOMPARE(fakeLog(), QStringList{"cwd=" + repo} + args);
        QCOMPARE(result.success, success);
        QCOMPARE(result.output, output);
        // Measured after the run, whatever git answered.
        QCOMPARE(result.sizeAfter, kept);
        QVERIFY(!QFile::exists(repo + "/pwned"));
    }

    void runGcWithoutGitIsAnError() {
        QTemporaryDir root, emptyBin;
        writeFile(root.filePath("r/.git/HEAD"), 100);
        // With an empty folder as the whole PATH, no git can be found and the process cannot
        // start.
        qputenv("PATH", emptyBin.path().toLocal8Bit());
        const GcResult result = GitCleanupService().runGc(root.filePath("r"), false);
        QVERIFY(!result.success);
        // The prefix is 7 characters long, so a longer text means that a reason follows it.
        QVERIFY2(result.output.startsWith("Error: ") && result.output.size() > 7, qPrintable(result.output));
        // Although .git holds a file of 100 bytes, the size stays 0 when git never ran, unlike
        // after a run that ended in failure.
        QCOMPARE(result.sizeAfter, 0);
    }

    void realGcShrinksLooseRepository_data() {
        QTest::addColumn<bool>("aggressive");
        QTest::newRow("normal") << false;
        QTest::newRow("aggressive") << true;
    }
    void realGcShrinksLooseRepository() {
        QFETCH(bool, aggressive);
        QTemporaryDir root;
        const QString repo = root.filePath("loose");
        QUENRA_SKIP_WITHOUT_GIT();
        QVERIFY(makeLooseRepo(repo));
        // Makes sure there is something to pack, or the shrinking checked below would prove
        // nothing.
        QVERIFY(looseObjectCount(repo) > 50);
        const qint64 before = fs::dirSize(repo + "/.git");

        const GcResult result = GitCleanupService().runGc(repo, aggressive);
        QVERIFY2(result.success, qPrintable(result.output));
        QVERIFY(!result.output.isEmpty());
        // gc moves reachable objects into a pack and --prune=now drops the unreachable ones
        // whatever their age, so no loose object remains.
        QCOMPARE(looseObjectCount(repo), 0);
        QVERIFY2(result.sizeAfter > 0 && result.sizeAfter < before,
                 qPrintable(QString("%1 -> %2").arg(before).arg(result.sizeAfter)));
        QByteArray log;
        // The history must survive the packing: --oneline prints one line per commit, and there
        // are 6.
        QCOMPARE(git(repo, {"log", "--oneline"}, &log), 0);
        QCOMPARE(log.count('\n'), 6);
    }

    void hubScanListsRepositories() {
        QTemporaryDir root;
        const QList<ExpectedRepo> expected = makeGitTree(root.path());
        HubUnderTest t;
        AppProvider &hub = t.hub;
        // Attached before the scan starts, or the signal for entering the scanning state would be
        // missed.
        QSignalSpy changed(&hub, &AppProvider::changed);
        firstScan(hub, root.path());
        QCOMPARE(scanned(hub.gitRepos), expected);
        qint64 total = 0;
        for (const ExpectedRepo &repo : expected)
            total += repo.sizeBytes;
        QVERIFY(total > 23 + 1000 + 77 + 50 + 31); // every file holds whole blocks
        QCOMPARE(hub.totalGitSize(), total);
        // scanning, one per repository, done
        QCOMPARE(changed.count(), 2 + expected.size());

        // A new scan clears the list and its results.
        hub.gitRepos[0].gcSucceeded = true;
        hub.startGitScan(root.filePath("empty"));
        QTRY_COMPARE(hub.gitRepos.size(), 1);
        QTRY_COMPARE(hub.gitScanState, ScanState::done);
        // The mark set by hand above is gone, which shows that the entry was built anew by the
        // second scan.
        QVERIFY(!hub.gitRepos[0].gcSucceeded);
    }

    void hubStopEndsScan() {
        HubUnderTest t;
        AppProvider &hub = t.hub;
        // No scan is running here, and the state is done as soon as the call returns, without
        // waiting for a worker.
        hub.stopGitScan();
        QCOMPARE(hub.gitScanState, ScanState::done);
        QVERIFY(hub.gitService.isCancelled());
    }

    void hubRealGcRecordsSavedSpace() {
        QUENRA_SKIP_WITHOUT_GIT();
        QTemporaryDir root;
        QVERIFY(makeLooseRepo(root.filePath("proj")));
        HubUnderTest t;
        AppProvider &hub = t.hub;
        firstScan(hub, root.path());
        QCOMPARE(hub.gitRepos.size(), 1);

        bool finished = false;
        hub.runGitGc(hub.gitRepos[0], false, [&] { finished = true; });
        // The flag is set before runGitGc returns, so a second request can already be refused at
        // this point.
        QVERIFY(hub.gitRepos[0].isRunning);
        // The real git may need longer than the default wait of five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);
        const GitRepo &repo = hub.gitRepos[0];
        QVERIFY(!repo.isRunning);
        QCOMPARE(repo.gcSucceeded, std::optional<bool>(true));
        QCOMPARE(*repo.sizeAfter, fs::dirSize(root.filePath("proj/.git")));
        // The history entry, the lifetime total and saved() must agree: all are the size found by
        // the scan minus the size after gc.
        QVERIFY(repo.saved() > 0);

        const QList<CleanRecord> history = t.db.getCleanHistory();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].itemName, QString("proj (git gc)"));
        QCOMPARE(history[0].type, QString("git"));
        QCOMPARE(history[0].spaceFreed, repo.sizeBytes - *repo.sizeAfter);
        QCOMPARE(history[0].path, repo.path);
        QCOMPARE(hub.lifetimeSpaceFreed(), repo.saved());
    }

    void hubRunsAllAndRetriesFailures() {
        QTemporaryDir root;
        // good: 120000 before, 80000 after; bad: git fails; same: nothing to drop.
        writeFile(root.filePath("good/.git/pack"), 80000);
        writeFile(root.filePath("good/.git/drop"), 40000);
        writeFile(root.filePath("bad/.git/pack"), 500);
        writeFile(root.filePath("bad/gc-exit"), QByteArray("128"));
        writeFile(root.filePath("bad/gc-err"), QByteArray("fatal: bad object\n"));
        writeFile(root.filePath("same/.git/pack"), 700);
        // Measured now because the fake deletes the file. The expected saving is its space on
        // disk, which may be more than its 40000 bytes.
        const qint64 dropped = bytesOnDisk(root.filePath("good/.git/drop"));
        const qint64 badPack = bytesOnDisk(root.filePath("bad/.git/pack"));
        QVERIFY(dropped >= 40000 && badPack > 500);
        useFakeGit();
        HubUnderTest t;
        AppProvider &hub = t.hub;
        firstScan(hub, root.path());
        QCOMPARE(hub.gitRepos.size(), 3);

        bool finished = false;
        hub.runGcAllRepos(false, [&] { finished = true; });
        QTRY_VERIFY(finished);
        // Each run logs one cwd= line, so three lines mean three runs, and the failing repository
        // did not end the round early.
        QCOMPARE(fakeLog().filter("cwd=").size(), 3);
        for (const GitRepo &r : hub.gitRepos) {
            QVERIFY(!r.isRunning);
            QCOMPARE(r.gcSucceeded, std::optional<bool>(r.name != "bad"));
        }
        // Searched by name because the position in the list depends on the scan. The pointer is
        // used again after the second round.
        const GitRepo *bad = nullptr;
        for (const GitRepo &r : hub.gitRepos)
            bad = r.name == "bad" ? &r : bad;
        QCOMPARE(*bad->gcOutput, QString("fatal: bad object"));
        QCOMPARE(*bad->sizeAfter, badPack);

        // Only the saving run is recorded, with the difference.
        QList<CleanRecord> history = t.db.getCleanHistory();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].itemName, QString("good (git gc)"));
        QCOMPARE(history[0].spaceFreed, dropped);

        // A second round tries only the failed one.
        QFile::remove(qEnvironmentVariable("FAKE_GIT_LOG"));
        // With gc-exit gone the fake exits with 0. It still prints the fatal line from gc-err, so
        // success has to follow the exit code and not the output.
        QFile::remove(root.filePath("bad/gc-exit"));
        finished = false;
        hub.runGcAllRepos(true, [&] { finished = true; });
        QTRY_VERIFY(finished);
        QCOMPARE(fakeLog(), (QStringList{"cwd=" + root.filePath("bad"), "arg=gc", "arg=--aggressive",
                                         "arg=--prune=now"}));
        // Reading through the old pointer relies on the round updating entries in place; a rebuilt
        // list would leave it dangling.
        QCOMPARE(bad->gcSucceeded, std::optional<bool>(true));
        // The retry succeeded but freed nothing, so it adds no record.
        QCOMPARE(t.db.getCleanHistory().size(), 1);
    }

    void hubRunAllSkipsRunningAndStopsOnNewScan() {
        QTemporaryDir root, other;
        for (const char *name : {"r1", "r2", "r3"}) {
            writeFile(root.filePath(QString(name) + "/.git/pack"), 10);
            // Each fake git waits for as long as this file exists, which lets the test look at the
            // hub while runs are under way.
            writeFile(root.filePath(QString(name) + "/gc-wait"), 0);
        }
        useFakeGit();
        HubUnderTest t;
        AppProvider &hub = t.hub;
        firstScan(hub, root.path());
        QCOMPARE(hub.gitRepos.size(), 3);
        // Copied as strings because the new scan empties the list these entries live in.
        const QString first = hub.gitRepos[0].path, second = hub.gitRepos[1].path;

        // The first repository is already being compacted on its own: the round leaves it to
        // that run, starts the second, and a new scan ends the round before the third.
        int singleDone = 0;
        bool allDone = false;
        hub.runGitGc(hub.gitRepos[0], false, [&] { ++singleDone; });
        hub.runGitGc(hub.gitRepos[0], false, [&] { ++singleDone; }); // refused: already running
        // The refused call still invokes its callback, and does so before returning; the first run
        // is held, so this count can only come from the refusal.
        QCOMPARE(singleDone, 1);
        hub.runGcAllRepos(false, [&] { allDone = true; });
        // The round works on one repository at a time: it passed over the first, started the
        // second, and the third waits its turn.
        QVERIFY(hub.gitRepos[1].isRunning);
        QVERIFY(!hub.gitRepos[2].isRunning);
        // The other folder is empty, so the list drops to nothing while two git processes are
        // still waiting.
        hub.startGitScan(other.path());
        QTRY_VERIFY(hub.gitRepos.isEmpty());
        QTRY_COMPARE(hub.gitScanState, ScanState::done);
        for (const QString &repo : {first, second})
            QFile::remove(repo + "/gc-wait");
        // Both callbacks arrive even though their entries have left the list. singleDone reaches 2
        // from the refused call and the held run.
        QTRY_VERIFY(allDone);
        QTRY_COMPARE(singleDone, 2);
        QStringList cwds = fakeLog().filter("cwd=");
        // The two runs overlap and may log in either order, hence the sort. A third cwd= line
        // would mean that the round went on after the new scan.
        cwds.sort();
        // The fakes log their working folder with '/', as the runGc rows above compare it.
        QCOMPARE(cwds, (QStringList{"cwd=" + QDir::fromNativeSeparators(first),
                                    "cwd=" + QDir::fromNativeSeparators(second)}));
    }
};

// The hub tests need an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestGitCleanup)
#include "tst_git_cleanup.moc"
