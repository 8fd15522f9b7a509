#include "fake_tool.h"
#include "fs/qt_path.h"
#include "fs/skip_rule.h"
#include "fs/walker.h"
#include "hub/app_provider.h"
#include "largefiles/large_file_service.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;

namespace {

constexpr qint64 kMiB = 1048576;

// A file of the given length without its bytes on disk, so that fixtures of 50 MB files
// cost nothing.
void sparseFile(const QString &path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(size));
}

// A hub over a store of its own.
struct Hub {
    QTemporaryDir data;
    DatabaseService db;
    AppProvider hub{&db};
    Hub() {
        db.init(data.path());
        db.setSetting(QStringLiteral("moveToRecycleBin"), QStringLiteral("false")); // deletes for good
    }
};

QList<QList<LargeFileItem>> scan(LargeFileService &service, const QString &root, int minMb) {
    QList<QList<LargeFileItem>> snapshots;
    service.scanLargeFiles(root, minMb, [&](QList<LargeFileItem> s) {
        snapshots.append(std::move(s));
        return true;
    });
    return snapshots;
}

QStringList names(const QList<LargeFileItem> &items) {
    QStringList out;
    for (const LargeFileItem &i : items)
        out << i.name;
    return out;
}

} // namespace

class TestLargeFiles : public QObject {
    Q_OBJECT
private slots:
    void extension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("no dot") << "notes"
                                << "(none)";
        QTest::newRow("upper case") << "Movie.MKV"
                                    << ".mkv";
        QTest::newRow("leading dot only") << ".env"
                                          << "(none)";
        QTest::newRow("dot file") << ".gitignore"
                                  << "(none)";
        QTest::newRow("last dot wins") << "backup.tar.gz"
                                       << ".gz";
        QTest::newRow("archive") << "ARCHIVE.ZIP"
                                 << ".zip";
    }
    void extension() {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        const LargeFileItem item =
            LargeFileItem::make(QDir::toNativeSeparators(QStringLiteral("/data/") + name), 1, {});
        QCOMPARE(item.name, name);
        QCOMPARE(item.extension, extension);
    }

    void minimumIsInclusive() {
        QTemporaryDir dir;
        sparseFile(dir.filePath("exact.bin"), 50 * kMiB);
        sparseFile(dir.filePath("short.bin"), 50 * kMiB - 1);
        LargeFileService service;
        const auto snapshots = scan(service, dir.path(), 50);
        QCOMPARE(snapshots.size(), 1);
        QCOMPARE(names(snapshots.last()), QStringList{"exact.bin"});
        const LargeFileItem &item = snapshots.last().first();
        QCOMPARE(item.sizeBytes, 50 * kMiB);
        QCOMPARE(item.path, QDir::toNativeSeparators(dir.filePath("exact.bin")));
        QCOMPARE(item.modified, QFileInfo(dir.filePath("exact.bin")).lastModified());
    }

    void keepsTheHundredLargest() {
        QTemporaryDir dir;
        // 150 qualifying files spread over folders, and smaller ones that never qualify.
        for (int i = 0; i < 150; ++i)
            sparseFile(dir.filePath(QStringLiteral("d%1/f%2.iso").arg(i % 7).arg(i)), 50 * kMiB + i);
        for (int i = 0; i < 20; ++i)
            sparseFile(dir.filePath(QStringLiteral("small/s%1").arg(i)), 50 * kMiB - 1 - i);
        LargeFileService service;
        const auto snapshots = scan(service, dir.path(), 50);
        QVERIFY(!snapshots.isEmpty());
        const QList<LargeFileItem> &result = snapshots.last();
        QCOMPARE(result.size(), 100);
        for (int k = 0; k < 100; ++k) {
            QCOMPARE(result[k].sizeBytes, 50 * kMiB + 149 - k);
            QCOMPARE(result[k].name, QStringLiteral("f%1.iso").arg(149 - k));
        }
    }

    // Files are found on several threads in no order, yet among equal sizes the list keeps the
    // files the plain walk meets first, so that two scans of one tree list the same files.
    void equalSizesKeepWalkOrder() {
        QTemporaryDir dir;
        for (int i = 0; i < 300; ++i)
            sparseFile(
                dir.filePath(
                    QStringLiteral("a%1/b%2/%3f%4").arg(i % 3).arg(i % 11).arg(i % 2 ? "c/" : "").arg(i)),
                i % 5 == 0 ? 2 * kMiB : kMiB);
        QStringList walkOrder; // the qualifying files, in walk order
        fs::WalkOptions options;
        options.skip = &fs::SkipRule::largeFiles();
        fs::walk(fs::toNative(dir.path()), options, [&](const fs::WalkEntry &e) {
            if (e.kind == fs::EntryKind::File)
                walkOrder << fs::fromNative(e.path);
            return fs::WalkAction::Continue;
        });
        QCOMPARE(walkOrder.size(), 300);
        // The 60 files of 2 MiB first, then the first 40 of 1 MiB, each size in walk order.
        QStringList expected;
        for (const QString &path : walkOrder)
            if (QFileInfo(path).size() == 2 * kMiB)
                expected << path;
        for (const QString &path : walkOrder)
            if (QFileInfo(path).size() == kMiB && expected.size() < 100)
                expected << path;

        for (int run = 0; run < 3; ++run) {
            LargeFileService service;
            const QList<LargeFileItem> result = scan(service, dir.path(), 1).last();
            QStringList paths;
            for (const LargeFileItem &item : result)
                paths << item.path;
            QCOMPARE(paths, expected);
        }
    }

    void snapshots_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("folders"); // the entries are spread over this many folders
        QTest::addColumn<int>("snapshots");
        QTest::addColumn<int>("found"); // items in the final snapshot
        QTest::newRow("empty tree") << 0 << 0 << 1 << 0;
        QTest::newRow("fewer than 500") << 499 << 1 << 1 << 3;
        QTest::newRow("exactly 500") << 500 << 1 << 2 << 3;
        QTest::newRow("exactly 1000") << 1000 << 1 << 3 << 3;
        // Read on several threads, whose counts left over at the end cross a multiple together.
        QTest::newRow("1000 over 20 folders") << 1000 << 20 << 3 << 3;
        QTest::newRow("2050 over 41 folders") << 2050 << 41 << 5 << 3;
    }
    void snapshots() {
        QFETCH(int, entries);
        QFETCH(int, folders);
        QFETCH(int, snapshots);
        QFETCH(int, found);
        QTemporaryDir dir;
        // Folders count as entries too.
        for (int f = 0; f < folders; ++f)
            test::makeDir(dir.filePath(QStringLiteral("sub%1").arg(f)));
        for (int i = 0; i < entries - folders; ++i) {
            const QString path = dir.filePath(QStringLiteral("sub%1/e%2").arg(i % folders).arg(i));
            if (i < 3)
                sparseFile(path, kMiB);
            else
                test::writeFile(path, QByteArray());
        }
        LargeFileService service;
        const auto seen = scan(service, dir.path(), 1);
        QCOMPARE(seen.size(), snapshots);
        QCOMPARE(seen.last().size(), found);
        // Each snapshot is the list as it stood then: it only grows while nothing is dropped.
        for (qsizetype i = 1; i < seen.size(); ++i)
            QVERIFY(seen[i - 1].size() <= seen[i].size());
    }

    // The first snapshot comes at exactly 500 entries: it holds what the first 500 entries of
    // the walk gave, not the ten after them, however large those are.
    void snapshotAtExactlyFiveHundred() {
        QTemporaryDir dir;
        constexpr int kFiles = 510;
        for (int i = 0; i < kFiles; ++i)
            test::writeFile(dir.filePath(QStringLiteral("f%1").arg(i)), QByteArray());
        // One folder is read by one thread in its listing order: learn that order, then size the
        // files by it, the last ten largest.
        QStringList order;
        fs::WalkOptions options;
        fs::walk(fs::toNative(dir.path()), options, [&](const fs::WalkEntry &e) {
            order << fs::fromNative(e.path);
            return fs::WalkAction::Continue;
        });
        QCOMPARE(order.size(), kFiles);
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(QFile::resize(order[i], i + 1));
        LargeFileService service;
        const auto seen = scan(service, dir.path(), 0);
        QCOMPARE(seen.size(), 2); // at 500, and the whole result
        QCOMPARE(seen.first().first().sizeBytes, 500);
        QCOMPARE(seen.last().first().sizeBytes, kFiles);
    }

    void skippedFolders_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("entered");
        QTest::newRow("Windows") << "Windows" << false;
        QTest::newRow("ProgramData") << "ProgramData" << false;
        QTest::newRow("Recycle bin") << "$Recycle.Bin" << false;
        QTest::newRow("System Volume Information") << "System Volume Information" << false;
        QTest::newRow("any dollar name") << "$WinREAgent" << false;
        QTest::newRow("lower-case windows") << "windows" << true;
        QTest::newRow("dollar inside the name") << "pay$" << true;
    }
    void skippedFolders() {
        QFETCH(QString, folder);
        QFETCH(bool, entered);
        QTemporaryDir dir;
        sparseFile(dir.filePath("top.bin"), 2 * kMiB);
        sparseFile(dir.filePath("outer/" + folder + "/inner.bin"), 3 * kMiB);
        LargeFileService service;
        const auto snapshots = scan(service, dir.path(), 1);
        QCOMPARE(names(snapshots.last()),
                 (entered ? QStringList{"inner.bin", "top.bin"} : QStringList{"top.bin"}));
    }

    void linksAreNeitherListedNorFollowed() {
        QTemporaryDir dir;
        QTemporaryDir outside;
        sparseFile(dir.filePath("real.bin"), 2 * kMiB);
        sparseFile(outside.filePath("far.bin"), 5 * kMiB);
        QUENRA_LINK_OR_SKIP(dir.filePath("real.bin"), dir.filePath("alias.bin"));
        QUENRA_LINK_OR_SKIP(outside.path(), dir.filePath("elsewhere"));
        LargeFileService service;
        QCOMPARE(names(scan(service, dir.path(), 1).last()), QStringList{"real.bin"});
    }

    void missingRootGivesNothing_data() {
        QTest::addColumn<QString>("root");
        QTest::newRow("empty") << QString();
        QTest::newRow("missing") << QStringLiteral("no/such/folder");
        QTest::newRow("a file") << QStringLiteral("file");
    }
    void missingRootGivesNothing() {
        QFETCH(QString, root);
        QTemporaryDir dir;
        test::writeFile(dir.filePath("file"), 10);
        LargeFileService service;
        QVERIFY(scan(service, root.isEmpty() ? root : dir.filePath(root), 0).isEmpty());
    }

    // A stop ends the stream where it is: no final snapshot follows the last one sent.
    void stopEndsWithoutFinalSnapshot() {
        QTemporaryDir dir;
        for (int i = 0; i < 1200; ++i)
            test::writeFile(dir.filePath(QStringLiteral("f%1").arg(i)), QByteArray());
        LargeFileService service;
        int received = 0;
        service.scanLargeFiles(dir.path(), 0, [&](QList<LargeFileItem>) {
            ++received;
            service.cancel();
            return true;
        });
        QCOMPARE(received, 1);

        // A consumer that stops taking snapshots ends the walk the same way.
        service.reset();
        received = 0;
        service.scanLargeFiles(dir.path(), 0, [&](QList<LargeFileItem>) {
            ++received;
            return false;
        });
        QCOMPARE(received, 1);
    }

    void deleteFile() {
        QTemporaryDir dir;
        test::writeFile(dir.filePath("gone.bin"), 100);
        test::writeFile(dir.filePath("folder/inside.bin"), 100);
        LargeFileService service;
        QVERIFY(service.deleteFile(dir.filePath("gone.bin")));
        QVERIFY(!QFile::exists(dir.filePath("gone.bin")));
        QVERIFY(!service.deleteFile(dir.filePath("gone.bin")));
        // Never recursive: a folder that took a listed file's name stays.
        QVERIFY(!service.deleteFile(dir.filePath("folder")));
        QVERIFY(QFile::exists(dir.filePath("folder/inside.bin")));
    }

    // A listed file replaced or rewritten since the scan is someone else's now: it stays.
    void deleteOnlyWhatTheScanSaw_data() {
        QTest::addColumn<qint64>("sizeNow");
        QTest::addColumn<int>("ageNowDays");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("unchanged") << qint64(2000) << 3 << true;
        QTest::newRow("other size") << qint64(34) << 3 << false;
        QTest::newRow("same size, rewritten") << qint64(2000) << 0 << false;
    }
    void deleteOnlyWhatTheScanSaw() {
        QFETCH(qint64, sizeNow);
        QFETCH(int, ageNowDays);
        QFETCH(bool, deleted);
        QTemporaryDir dir;
        const QString path = dir.filePath("big.bin");
        const QDateTime seen = QDateTime::currentDateTime().addDays(-3);
        const LargeFileItem item = LargeFileItem::make(path, 2000, seen);
        test::writeFile(path, QByteArray(sizeNow, 'x'));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(ageNowDays == 3 ? seen : QDateTime::currentDateTime(),
                                 QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(LargeFileService().deleteIfUnchanged(item), deleted);
        QCOMPARE(QFile::exists(path), !deleted);
    }

    void openInExplorerShowsTheFolder() {
        QTemporaryDir bin;
        QTemporaryDir dir;
        const QString log = bin.filePath("args.txt");
        // Explorer reads its own command line and splits it at commas outside quotes: the comma
        // and the spaces show that the path reaches it whole.
        const QString file = dir.filePath("with space/-odd, name.bin");
#ifdef Q_OS_WIN
        // Explorer is asked to select the file itself. The stand-in sees the line as the C
        // runtime splits it: "/select,\"path\"" is one argument, quotes removed.
        const QString tool = "explorer";
        const QString expected = "/select," + QDir::toNativeSeparators(file);
#else
        // No common launcher selects a file: the folder holding it is opened.
        const QString tool = "xdg-open";
        const QString expected = dir.filePath("with space");
#endif
        test::writeFakeTool(
            bin.path(), tool,
            QStringLiteral("for a in \"$@\"; do echo \"$a\" >> '%1'; done\nexit 3\n").arg(log).toUtf8(),
            QStringLiteral("append-args \"%1\"\nexit 3\n").arg(log).toUtf8());
        // Restored however the test ends: later cases start programs that need the real PATH.
        const test::EnvGuard path("PATH", QFile::encodeName(QDir::toNativeSeparators(bin.path())));
        test::writeFile(file, 10);
        LargeFileService service;
        // The launcher's exit code does not matter; starting it does.
        QVERIFY(service.openInExplorer(file));
        QCOMPARE(QString::fromUtf8(test::readAll(log)).trimmed(), expected);
        test::removeFakeTool(bin.path(), tool);
        QVERIFY(!service.openInExplorer(file));
    }

    void hubScanDeleteAndRecord() {
        QTemporaryDir dir;
        Hub fx;
        DatabaseService &db = fx.db;
        AppProvider &hub = fx.hub;
        // Written, not sparse: its deletion frees its blocks.
        test::writeFile(dir.filePath("a.zip"), 3 * kMiB);
        const qint64 freed = test::bytesOnDisk(dir.filePath("a.zip"));
        QVERIFY(freed >= 3 * kMiB);
        sparseFile(dir.filePath("b/c.iso"), 2 * kMiB);
        sparseFile(dir.filePath("tiny"), kMiB - 1);

        QCOMPARE(hub.largeFileScanState, ScanState::idle);
        hub.startLargeFileScan(dir.path(), 1);
        QTRY_COMPARE(hub.largeFileScanState, ScanState::done);
        QCOMPARE(names(hub.largeFiles), (QStringList{"a.zip", "c.iso"}));
        QCOMPARE(hub.totalLargeFilesSize(), 5 * kMiB);

        const LargeFileItem first = hub.largeFiles.first();
        std::optional<bool> answer;
        hub.deleteLargeFile(first, [&](bool ok) { answer = ok; });
        QTRY_VERIFY(answer.has_value());
        QVERIFY(*answer);
        QCOMPARE(names(hub.largeFiles), QStringList{"c.iso"});
        const QList<CleanRecord> history = db.getCleanHistory();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().itemName, QStringLiteral("a.zip"));
        QCOMPARE(history.first().type, QStringLiteral("large_file"));
        QCOMPARE(history.first().spaceFreed, freed);
        QCOMPARE(history.first().path, first.path);
        QCOMPARE(hub.lifetimeSpaceFreed(), freed);

        // Already removed outside: false, the list and the history stay as they are.
        const LargeFileItem second = hub.largeFiles.first();
        QVERIFY(QFile::remove(second.path));
        answer.reset();
        hub.deleteLargeFile(second, [&](bool ok) { answer = ok; });
        QTRY_VERIFY(answer.has_value());
        QVERIFY(!*answer);
        QCOMPARE(names(hub.largeFiles), QStringList{"c.iso"});
        QCOMPARE(db.getCleanHistory().size(), 1);
    }

    void hubNewRunReplacesResults() {
        QTemporaryDir one;
        QTemporaryDir two;
        Hub fx;
        AppProvider &hub = fx.hub;
        sparseFile(one.filePath("one.bin"), 2 * kMiB);
        sparseFile(two.filePath("two.bin"), 2 * kMiB);
        hub.startLargeFileScan(one.path(), 1);
        QTRY_COMPARE(hub.largeFileScanState, ScanState::done);
        // What observers see at each notification: the old result goes as the new run starts.
        QStringList seen;
        connect(&hub, &AppProvider::changed, &hub, [&] {
            seen << QStringLiteral("%1:%2")
                        .arg(int(hub.largeFileScanState))
                        .arg(names(hub.largeFiles).join(u','));
        });
        hub.startLargeFileScan(two.path(), 1);
        QTRY_COMPARE(seen, (QStringList{"1:", "1:two.bin", "2:two.bin"}));

        // Stopping when nothing runs still ends in done.
        hub.stopLargeFileScan();
        QCOMPARE(hub.largeFileScanState, ScanState::done);
    }

    // After Stop the list stays as the user saw it, even though snapshots were still on their
    // way from the walk.
    void hubStopFreezesTheList() {
        QTemporaryDir dir;
        // Sizes grow along the files, so every later snapshot differs from an earlier one.
        for (int i = 0; i < 10000; ++i)
            sparseFile(dir.filePath(QStringLiteral("d%1/f%2").arg(i % 50).arg(i)), i);
        Hub fx;
        AppProvider &hub = fx.hub;
        QList<LargeFileItem> atStop;
        bool stopped = false;
        connect(&hub, &AppProvider::changed, &hub, [&] {
            if (!stopped && !hub.largeFiles.isEmpty()) {
                stopped = true;
                hub.stopLargeFileScan();
                atStop = hub.largeFiles;
            }
        });
        hub.startLargeFileScan(dir.path(), 0);
        QTRY_VERIFY(stopped);
        hub.workerPool()->waitForDone();
        QCoreApplication::processEvents();
        QTest::qWait(50);
        QCOMPARE(names(hub.largeFiles), names(atStop));
        QCOMPARE(hub.largeFileScanState, ScanState::done);
    }

    void cli_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count");
        QTest::newRow("default 50 MB") << QStringList{} << 0 << 100;
        QTest::newRow("min 51 MB") << QStringList{"--min-mb", "51"} << 0 << 1;
        QTest::newRow("bad number") << QStringList{"--min-mb", "lots"} << 2 << -1;
        QTest::newRow("no root") << QStringList{"--no-root"} << 2 << -1;
    }
    void cli() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(int, count);
        QTemporaryDir dir;
        for (int i = 0; i < 150; ++i)
            sparseFile(dir.filePath(QStringLiteral("f%1.bin").arg(i)), 50 * kMiB + i);
        sparseFile(dir.filePath("big.MKV"), 51 * kMiB);
        sparseFile(dir.filePath("under"), 50 * kMiB - 1);
        QProcess cli;
        QStringList all{"large"};
        if (args != QStringList{"--no-root"})
            all << dir.path() << args;
        cli.start(qEnvironmentVariable("QUENRA_CLI"), all << "--json");
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), status);
        if (status != 0) {
            QVERIFY(cli.readAllStandardOutput().isEmpty());
            QVERIFY(cli.readAllStandardError().startsWith("quenra-cli: "));
            return;
        }
        const QJsonArray list = QJsonDocument::fromJson(cli.readAllStandardOutput()).array();
        QCOMPARE(list.size(), count);
        const QJsonObject top = list.first().toObject();
        QCOMPARE(top.value("name").toString(), QStringLiteral("big.MKV"));
        QCOMPARE(top.value("extension").toString(), QStringLiteral(".mkv"));
        QCOMPARE(top.value("sizeBytes").toInteger(), 51 * kMiB);
        QCOMPARE(top.value("path").toString(), QDir::toNativeSeparators(dir.filePath("big.MKV")));
        QCOMPARE(top.value("modified").toString(),
                 QFileInfo(dir.filePath("big.MKV")).lastModified().toString("yyyy-MM-ddTHH:mm:ss"));
        if (count == 100)
            QCOMPARE(list.last().toObject().value("sizeBytes").toInteger(), 50 * kMiB + 51);
    }
};

QTEST_GUILESS_MAIN(TestLargeFiles)
#include "tst_large_files.moc"
