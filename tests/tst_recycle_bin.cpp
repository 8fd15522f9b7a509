#include "fake_tool.h"
#include "git_laravel_fixtures.h"
#include "test_support.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/recycle_bin.h"
#include "fs/remove_file.h"
#include "fs/trash.h"
#include "settings/setting_keys.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace quenra;
using namespace quenra::test;

namespace {

// A home of its own with the desktop trash inside it, so that the bin is on the files' volume.
struct Home {
    // The order of the members matters: they are initialized from top to bottom, so dir exists
    // before the guards read its path, and it is destroyed after them.
    QTemporaryDir dir;
    EnvGuard home{"HOME", dir.path().toUtf8()};
    EnvGuard data{"XDG_DATA_HOME", (dir.path() + "/.local/share").toUtf8()};
    // A member initializer, so the folder is there before a test can ask the trash to take
    // anything.
    bool made = QDir().mkpath(dir.path() + "/.local/share");
    QString trash() const { return dir.path() + "/.local/share/Trash"; }
    QString file(const QString &name, qint64 size) const {
        const QString path = dir.path() + "/files/" + name;
        writeFile(path, noise(size, quint32(size)));
        return path;
    }
};

// Whether the system's bin takes files at all; wine's does not (moving to the bin fails there).
QString whyNoBin(const QString &scratchFolder) {
#ifdef Q_OS_WIN
    // Only a real attempt shows whether the bin works. On success the moved file and its note are
    // both deleted, so the probe leaves nothing behind in the user's bin.
    const QString probe = scratchFolder + "/bin-probe.txt";
    writeFile(probe, QByteArray("probe"));
    QString inBin;
    if (QFile::moveToTrash(probe, &inBin)) {
        QFile::remove(inBin);
        QFile::remove(fs::RecycleBin::notePath(inBin));
        return {};
    }
    QFile::remove(probe);
    // Wine's ntdll.dll exports this function and that of Windows does not, which lets the skip
    // message name the cause.
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        return QStringLiteral("wine: the Recycle Bin takes no files (moving to it fails)");
    return QStringLiteral("this system's Recycle Bin takes no files");
#else
    // Elsewhere the trash is a plain folder inside Home, so there is nothing to probe.
    Q_UNUSED(scratchFolder);
    return {};
#endif
}

// A macro because QSKIP returns from the function it stands in: inside a helper function it would
// end only the helper and the test would run on.
#define QUENRA_SKIP_WITHOUT_BIN(home)                                                                        \
    do {                                                                                                     \
        const QString why = whyNoBin((home).dir.path());                                                     \
        if (!why.isEmpty())                                                                                  \
            QSKIP(qPrintable(why));                                                                          \
    } while (false)

// Where the bin keeps what it took from path, and its note of it, as the record says.
QString binEntry(const CleanRecord &record) {
    // A permanent delete has no pair in inBin and gives an empty text. In a pair, the original
    // path comes first and the place in the bin second.
    return record.inBin.isEmpty() ? QString() : record.inBin.first().second;
}

// Takes size and modification time from the disk as they are now, without following a link. The
// file has to exist, since its status is used directly.
LargeFileItem itemFor(const QString &path) {
    const auto status = fs::statNoFollow(fs::toNative(path));
    return LargeFileItem::make(path, status->size, QDateTime::fromMSecsSinceEpoch(status->mtimeMs));
}

// The callback holds its own share of the result, so an answer that comes after the deadline still
// writes to live memory. No answer within ten seconds counts as false, the same as a refusal.
bool deleteNow(HubUnderTest &t, const LargeFileItem &item, bool permanently = false) {
    auto result = std::make_shared<std::optional<bool>>();
    t.hub.deleteLargeFile(
        item, [result](bool ok) { *result = ok; }, permanently);
    QDeadlineTimer deadline(10000);
    while (!result->has_value() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result->value_or(false);
}

// Returns the problems the hub reports, empty on success. Silence gives "no answer", so a lost
// callback fails the test and does not pass for a clean restore.
QString restoreNow(HubUnderTest &t, const CleanRecord &record) {
    auto result = std::make_shared<std::optional<QString>>();
    t.hub.restoreFromRecycleBin(record, [result](const QString &problems) { *result = problems; });
    QDeadlineTimer deadline(10000);
    while (!result->has_value() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result->value_or(QStringLiteral("no answer"));
}

// The file's identity now, or unknown.
fs::FileId idOf(const QString &path) {
    const auto status = fs::statNoFollow(fs::toNative(path));
    return status ? status->id() : fs::FileId{};
}

// Replaces folder by a link to target, keeping the folder aside as folder + ".real"; and back.
bool swapForLink(const QString &folder, const QString &target) {
    return QFile::rename(folder, folder + ".real") && QFile::link(target, folder);
}
bool swapBack(const QString &folder) {
    return QFile::remove(folder) && QFile::rename(folder + ".real", folder);
}

// Hooks that run once, then stand down.
struct OnceHooks {
    fs::RemoveHooks hooks;
    OnceHooks() { fs::setTrashTestHooks(&hooks); }
    ~OnceHooks() { fs::setTrashTestHooks(nullptr); }
};

} // namespace

class TestRecycleBin : public QObject {
    Q_OBJECT

private slots:
    // A file moved to the bin out of a folder another screen lists, then restored: that folder's
    // figure follows both (Laravel's vendor here).
    void findingsFollowTheBinAndTheRestore() {
        Home home;
        QUENRA_SKIP_WITHOUT_BIN(home);
        HubUnderTest t;
        const QString shop = home.dir.path() + "/files/shop";
        writeLaravelProject(shop, kLaravelComposer);
        const QString kept = shop + "/vendor/kept.php", moved = shop + "/vendor/big.bin";
        writeFile(kept, 3000);
        writeFile(moved, noise(70000, 7));
        const qint64 keptBytes = bytesOnDisk(kept), movedBytes = bytesOnDisk(moved);
        t.hub.startLaravelScan(shop);
        QTRY_VERIFY(t.hub.laravelScanState == ScanState::done && !t.hub.laravelProjects.isEmpty());
        QCOMPARE(t.hub.laravelProjects.first().vendorSize, keptBytes + movedBytes);
        QVERIFY(deleteNow(t, itemFor(moved)));
        QTRY_COMPARE(t.hub.laravelProjects.first().vendorSize, keptBytes);
        const CleanRecord record = t.db.getCleanHistory().first();
        QCOMPARE(restoreNow(t, record), QString());
        QVERIFY(QFile::exists(moved));
        QTRY_COMPARE(t.hub.laravelProjects.first().vendorSize, keptBytes + movedBytes);
    }

    void largeFileGoesToTheBinAndComesBack() {
        Home home;
        QUENRA_SKIP_WITHOUT_BIN(home);
        HubUnderTest t;
        const QString path = home.file("movie.mkv", 70000);
        const QByteArray content = readAll(path);
        const qint64 held = bytesOnDisk(path); // what the bin holds: the file's blocks
        QVERIFY(held > 70000);
        QVERIFY(deleteNow(t, itemFor(path)));
        QVERIFY(!QFileInfo::exists(path));

        const QList<CleanRecord> history = t.db.getCleanHistory();
        QCOMPARE(history.size(), 1);
        const CleanRecord record = history.first();
        const QString entry = binEntry(record);
#ifndef Q_OS_WIN
        QCOMPARE(entry, home.trash() + "/files/movie.mkv");
#endif
        QCOMPARE(readAll(entry), content);
        QVERIFY(QFileInfo::exists(fs::RecycleBin::notePath(entry)));
        QCOMPARE(record.type, QStringLiteral("large_file"));
        QCOMPARE(record.inBin.size(), 1);
        QCOMPARE(record.inBin.first().first, path);
        QCOMPARE(record.bytesInBin, held);
        // The bin is on the file's own volume: nothing is freed until it is emptied.
        QCOMPARE(record.spaceFreed, qint64(0));
        QVERIFY(record.binNote().startsWith("moved to the Recycle Bin"));
        QVERIFY(record.binNote().contains("emptied"));
        QVERIFY(AppProvider::canRestore(record));

        QCOMPARE(restoreNow(t, record), QString());
        QCOMPARE(readAll(path), content);
        QVERIFY(!QFileInfo::exists(entry));
        QVERIFY(!QFileInfo::exists(fs::RecycleBin::notePath(entry)));
        // Marked, not removed.
        const QList<CleanRecord> after = t.db.getCleanHistory();
        QCOMPARE(after.size(), 1);
        QVERIFY(after.first().restored.isValid());
        QCOMPARE(after.first().binNote(), QStringLiteral("restored from the Recycle Bin"));
        QVERIFY(!AppProvider::canRestore(after.first()));
    }

    // Emptying the bin through Quenra moves what Quenra put there into "freed": once, under
    // the records that moved it, and the emptying's own record counts only the rest. Through
    // System Clean's Recycle Bin, or by a clean of the bin's own folder (Fast Scan's rows).
    void emptyingTheBinFreesWhatItHeld_data() {
        QTest::addColumn<bool>("systemTarget");
        QTest::newRow("System Clean's Recycle Bin") << true;
        QTest::newRow("a clean of the bin's folder") << false;
    }
    void emptyingTheBinFreesWhatItHeld() {
        QFETCH(bool, systemTarget);
#ifdef Q_OS_WIN
        QSKIP("the desktop trash stands for the bin here; Windows' bin is the system's");
#endif
        Home home;
        HubUnderTest t;
        const QString path = home.file("movie.mkv", 70000);
        const qint64 held = bytesOnDisk(path);
        QVERIFY(deleteNow(t, itemFor(path)));
        QCOMPARE(t.db.getTodayInRecycleBin(), held);
        QCOMPARE(t.db.getLifetimeInRecycleBin(), held);
        QCOMPARE(t.db.getTodaySpaceFreed(), qint64(0));
        QCOMPARE(t.db.getLifetimeSpaceFreed(), qint64(0));

        qint64 rest = 0; // what the emptying freed besides Quenra's own
        if (systemTarget) {
            // Something another program threw away lies beside it.
            writeFile(home.trash() + "/files/notes.txt", noise(9000, 9));
            writeFile(home.trash() + "/info/notes.txt.trashinfo", QByteArray("[Trash Info]\nPath=/x\n"));
            const qint64 inBin = bytesOnDisk(home.trash() + "/files") + bytesOnDisk(home.trash() + "/info");
            rest = inBin - held;
            QVERIFY(rest > 9000);
            QVERIFY(awaitFuture(t.hub.initSystemTargets().then([] { return true; })));
            QCOMPARE(t.hub.systemTarget("recycle")->sizeBytes, inBin);
            QCOMPARE(t.hub.recycleBinBytes, inBin);
            QVERIFY(awaitFuture(t.hub.cleanSystemTarget("recycle").then([] { return true; })));
            QCOMPARE(t.hub.systemTarget("recycle")->freedBytes, rest);
            QCOMPARE(t.hub.systemTarget("recycle")->sizeBytes, qint64(0));
            QVERIFY(QDir(home.trash() + "/files").isEmpty() && QDir(home.trash() + "/info").isEmpty());
        } else {
            rest = 5000;
            QVERIFY(QDir(home.trash() + "/files").removeRecursively());
            QVERIFY(awaitFuture(t.hub._recordClean("Trash", "fast_scan", held + rest, home.trash())));
        }
        QVERIFY(!QFileInfo::exists(home.trash() + "/files/movie.mkv"));

        QCOMPARE(t.db.getTodayInRecycleBin(), qint64(0));
        QCOMPARE(t.db.getLifetimeInRecycleBin(), qint64(0));
        QCOMPARE(t.db.getTodaySpaceFreed(), held + rest);
        QCOMPARE(t.db.getLifetimeSpaceFreed(), held + rest);
        const QList<CleanRecord> history = t.db.getCleanHistory();
        QCOMPARE(history.size(), 2);
        for (const CleanRecord &r : history) {
            if (r.type == QLatin1String("large_file")) {
                QVERIFY(r.binEmptied.isValid());
                QCOMPARE(r.freedBytes(), held);
                QVERIFY(!AppProvider::canRestore(r));
            } else {
                QCOMPARE(r.spaceFreed, rest);
            }
        }
    }

    // The folder checked is swapped for a link to another folder holding a file of the same
    // name, at the worst moment (after the checks, before the folder is opened): nothing is
    // moved, neither the user's file nor the other one, and nothing is recorded.
    void moveRefusesAFolderSwappedForALink() {
#ifdef Q_OS_WIN
        QSKIP("links need rights this test does not take on Windows; the Windows move holds the folder open");
#endif
        Home home;
        HubUnderTest t;
        const QString folder = home.dir.path() + "/files/a";
        const QString outside = home.dir.path() + "/elsewhere";
        int misbehaved = 0;
        const int rounds = 50;
        for (int round = 0; round < rounds; ++round) {
            writeFile(folder + "/doc.txt", noise(4000, 1));
            writeFile(outside + "/doc.txt", noise(4000, 2));
            const fs::FileId other = idOf(outside + "/doc.txt");
            const LargeFileItem item = itemFor(folder + "/doc.txt");
            OnceHooks once;
            once.hooks.beforeOpenFolder = [&](const fs::NativeString &) {
                once.hooks.beforeOpenFolder = nullptr;
                QVERIFY(swapForLink(folder, outside));
            };
            const bool ok = deleteNow(t, item);
            const bool otherMoved = idOf(outside + "/doc.txt") != other;
            const bool userMoved = !QFileInfo::exists(folder + ".real/doc.txt");
            if (ok || otherMoved || userMoved)
                ++misbehaved;
            QVERIFY(swapBack(folder));
        }
        qInfo("folder swapped for a link before the move: %d of %d rounds misbehaved", misbehaved, rounds);
        QCOMPARE(misbehaved, 0);
        QVERIFY(t.db.getCleanHistory().isEmpty());
        QVERIFY(QDir(home.trash() + "/files").isEmpty());
    }

    // The file itself is swapped for another in the instant before the move: what reached the
    // bin is not the file checked, so it goes straight back and nothing is recorded.
    void moveChecksWhatReachedTheBin() {
#ifdef Q_OS_WIN
        QSKIP("the hook between the check and the shell's move runs under the POSIX move only here");
#endif
        Home home;
        HubUnderTest t;
        const QString path = home.dir.path() + "/files/doc.txt";
        writeFile(path, noise(4000, 1));
        const LargeFileItem item = itemFor(path);
        OnceHooks once;
        once.hooks.beforeTrashMove = [&](const fs::NativeString &) {
            once.hooks.beforeTrashMove = nullptr;
            QVERIFY(QFile::rename(path, path + ".old"));
            writeFile(path, QByteArray("a stranger"));
        };
        QVERIFY(!deleteNow(t, item));
        QCOMPARE(readAll(path), QByteArray("a stranger"));
        QCOMPARE(readAll(path + ".old"), noise(4000, 1));
        QVERIFY(QDir(home.trash() + "/files").isEmpty());
        QVERIFY(QDir(home.trash() + "/info").isEmpty());
        QVERIFY(t.db.getCleanHistory().isEmpty());
    }

    // A second thread swaps the folder for a link to another folder, and back, as fast as it
    // can, while files are moved to the bin: the bin only ever takes the user's own file, and
    // the record names where it really came from.
    void moveUnderASwappingFolder() {
#ifdef Q_OS_WIN
        QSKIP("links need rights this test does not take on Windows");
#endif
        Home home;
        const QString folder = home.dir.path() + "/files/a";
        const QString outside = home.dir.path() + "/elsewhere";
        writeFile(outside + "/doc.txt", noise(3000, 2));
        const fs::FileId other = idOf(outside + "/doc.txt");
        std::atomic<bool> stop{false}, active{false}, idle{true};
        makeDir(folder);
        // Swaps only while a move runs; each swap ends with the folder back in its place.
        std::thread swapper([&] {
            while (!stop) {
                if (!active) {
                    idle = true;
                    std::this_thread::yield();
                    continue;
                }
                idle = false;
                if (QFile::rename(folder, folder + ".real")) {
                    QFile::link(outside, folder);
                    QFile::remove(folder);
                    QFile::rename(folder + ".real", folder);
                }
            }
        });
        const auto pause = [&] {
            active = false;
            while (!idle)
                std::this_thread::yield();
        };
        int moved = 0, misbehaved = 0;
        const int rounds = 400;
        for (int round = 0; round < rounds; ++round) {
            const QString path = folder + "/doc.txt";
            writeFile(path, noise(3000, 1));
            const auto status = fs::statNoFollow(fs::toNative(path));
            QVERIFY(status);
            idle = false;
            active = true;
            const fs::DeleteOutcome out = fs::disposeRegularFile(path, &*status, true);
            pause();
            if (idOf(outside + "/doc.txt") != other)
                ++misbehaved;
            if (out.ok()) {
                ++moved;
                if (out.binEntry != status->id() || idOf(out.binPath) != status->id() ||
                    QFileInfo::exists(path))
                    ++misbehaved;
                QFile::remove(out.binPath);
                QFile::remove(fs::trashNotePath(out.binPath));
            } else if (idOf(path) != status->id()) {
                ++misbehaved; // refused, yet the file is gone
            }
            QFile::remove(path);
        }
        stop = true;
        swapper.join();
        qInfo("moves under a swapping folder: %d of %d rounds moved, %d misbehaved", moved, rounds, misbehaved);
        QCOMPARE(misbehaved, 0);
        QCOMPARE(readAll(outside + "/doc.txt"), noise(3000, 2));
    }

    // Restore goes only into the folder the file came from and only takes the bin's entry that
    // is the file moved there: a folder swapped for a link, a folder made anew, a bin entry
    // swapped for a folder or another file are refused with a clear reason, nothing moved.
    void restoreOnlyByIdentity_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder swapped for a link") << "folder link" << "is not the one";
        QTest::newRow("folder made anew") << "folder anew" << "is not the one";
        QTest::newRow("bin entry swapped for a folder") << "entry folder" << "no longer the file moved there";
        QTest::newRow("bin entry swapped for another file") << "entry file" << "no longer the file moved there";
        QTest::newRow("an older record without identities") << "no ids" << "before Quenra noted";
    }
    void restoreOnlyByIdentity() {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        Home home;
        QUENRA_SKIP_WITHOUT_BIN(home);
#ifdef Q_OS_WIN
        if (change == "folder link")
            QSKIP("links need rights this test does not take on Windows");
#endif
        HubUnderTest t;
        const QString folder = home.dir.path() + "/files/a";
        const QString outside = home.dir.path() + "/elsewhere";
        makeDir(outside);
        const QString path = home.file("a/report.pdf", 5000);
        QVERIFY(deleteNow(t, itemFor(path)));
        CleanRecord record = t.db.getCleanHistory().first();
        QCOMPARE(record.inBinIds.size(), 1);
        QCOMPARE(record.inBinIds.first().folder, idOf(folder));
        const QString entry = binEntry(record);
        QCOMPARE(record.inBinIds.first().entry, idOf(entry));
        const QByteArray kept = readAll(entry);
        if (change == "folder link")
            QVERIFY(swapForLink(folder, outside));
        else if (change == "folder anew")
            QVERIFY(QFile::rename(folder, folder + ".old") && QDir().mkpath(folder)); // the old one kept: another id
        else if (change == "entry folder")
            QVERIFY(QFile::rename(entry, entry + ".kept") && QDir().mkpath(entry + "/inside"));
        else if (change == "entry file") {
            QVERIFY(QFile::rename(entry, entry + ".kept"));
            writeFile(entry, QByteArray("not the report"));
        } else
            record.inBinIds.clear();

        const QString problems = restoreNow(t, record);
        QVERIFY2(problems.contains(reason), qPrintable(problems));
        QVERIFY(!QFileInfo::exists(outside + "/report.pdf"));
        QVERIFY(!QFileInfo(folder + "/report.pdf").exists() || change == "folder link");
        QVERIFY(!t.db.getCleanHistory().first().restored.isValid());
        if (change.startsWith("entry"))
            QCOMPARE(readAll(entry + ".kept"), kept);
        else
            QCOMPARE(readAll(entry), kept);
    }

    // A second thread swaps the bin's entry for a folder, and back, while the file is put back:
    // the folder is never restored in its place.
    void restoreUnderASwappingEntry() {
#ifdef Q_OS_WIN
        QSKIP("the system's Recycle Bin is not this test's to swap entries in");
#endif
        Home home;
        const QString folder = home.dir.path() + "/files";
        int restored = 0, misbehaved = 0;
        const int rounds = 300;
        for (int round = 0; round < rounds; ++round) {
            const QString path = folder + "/doc.txt";
            writeFile(path, noise(2000, 3));
            const auto status = fs::statNoFollow(fs::toNative(path));
            const fs::DeleteOutcome out = fs::disposeRegularFile(path, &*status, true);
            QVERIFY2(out.ok(), qPrintable(out.errorText()));
            std::atomic<bool> stop{false};
            std::thread swapper([&] {
                while (!stop) {
                    if (QFile::rename(out.binPath, out.binPath + ".aside")) {
                        QDir().mkdir(out.binPath);
                        QDir().rmdir(out.binPath);
                        QFile::rename(out.binPath + ".aside", out.binPath);
                    }
                }
            });
            const QString problem = fs::RecycleBin::restore(out.binPath, path, out.binEntry, out.binFolder);
            stop = true;
            swapper.join();
            const auto back = fs::statNoFollow(fs::toNative(path));
            if (back && back->id() != out.binEntry)
                ++misbehaved; // something other than the file came back
            if (problem.isEmpty()) {
                ++restored;
                if (!back || back->id() != out.binEntry)
                    ++misbehaved;
            }
            QFile::remove(path);
            QDir(path).removeRecursively();
            QFile::remove(out.binPath);
            QDir().rmdir(out.binPath);
            QFile::remove(out.binPath + ".aside");
            QFile::remove(fs::trashNotePath(out.binPath));
        }
        qInfo("restores under a swapping bin entry: %d of %d rounds restored, %d misbehaved", restored, rounds,
              misbehaved);
        QCOMPARE(misbehaved, 0);
    }

    // What the bin holds is its real size, never 0: on Windows as the shell reports it,
    // elsewhere the desktop trash measured; it follows a move into the bin and a restore.
    void binSizeIsMeasured() {
        Home home;
        QUENRA_SKIP_WITHOUT_BIN(home);
        HubUnderTest t;
        const auto measured = [&t]() -> qint64 {
            t.hub.recycleBinBytes = -1;
            t.hub.measureRecycleBin();
            QDeadlineTimer deadline(10000);
            while (t.hub.recycleBinBytes < 0 && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return t.hub.recycleBinBytes;
        };
        const qint64 before = measured();
        const QString path = home.file("movie.mkv", 90000);
        const qint64 held = bytesOnDisk(path);
        QVERIFY(deleteNow(t, itemFor(path)));
#ifdef Q_OS_WIN
        QVERIFY(measured() >= before + 90000);
#else
        qint64 inTrash = 0;
        QDirIterator it(home.trash(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            inTrash += bytesOnDisk(it.next());
        QVERIFY(inTrash >= held);
        QCOMPARE(before, qint64(0));
        QCOMPARE(measured(), inTrash);
#endif
        QCOMPARE(restoreNow(t, t.db.getCleanHistory().first()), QString());
        QCOMPARE(measured(), before);
    }

    // The restore itself, on any folder standing for the bin (so it runs where the system's bin
    // takes nothing): it moves the entry only when both identities hold, never replaces, and
    // leaves everything where it was otherwise.
    void restoreChecksBothIdentities_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason"); // empty: restored
        QTest::newRow("nothing changed") << "" << "";
        QTest::newRow("folder made anew") << "folder anew" << "is not the one";
        QTest::newRow("folder gone") << "folder gone" << "is not the one";
        QTest::newRow("entry swapped for another file") << "entry file" << "no longer the file moved there";
        QTest::newRow("entry swapped for a folder") << "entry folder" << "no longer the file moved there";
        QTest::newRow("the name taken meanwhile") << "taken" << "exists again";
    }
    void restoreChecksBothIdentities() {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        QTemporaryDir tmp;
        const QString bin = tmp.filePath("bin/files");
        const QString entry = bin + "/report.pdf";
        const QString folder = tmp.filePath("docs");
        const QString original = folder + "/report.pdf";
        writeFile(entry, noise(3000, 4));
        writeFile(tmp.filePath("bin/info/report.pdf.trashinfo"), QByteArray("[Trash Info]\n"));
        makeDir(folder);
        const fs::FileId entryId = idOf(entry);
        const fs::FileId folderId = idOf(folder);
        QVERIFY(entryId.known() && folderId.known());
        if (change == "folder anew")
            QVERIFY(QFile::rename(folder, folder + ".old") && QDir().mkpath(folder)); // the old one kept: another id
        else if (change == "folder gone")
            QVERIFY(QDir(folder).removeRecursively());
        else if (change == "entry file") {
            QVERIFY(QFile::rename(entry, entry + ".kept"));
            writeFile(entry, QByteArray("not the report"));
        } else if (change == "entry folder") {
            QVERIFY(QFile::rename(entry, entry + ".kept"));
            makeDir(entry + "/inside");
        } else if (change == "taken")
            writeFile(original, QByteArray("made since"));

        const QString problem = fs::restoreFromTrash(entry, entryId, original, folderId);
        if (reason.isEmpty()) {
            QCOMPARE(problem, QString());
            QCOMPARE(readAll(original), noise(3000, 4));
            QCOMPARE(idOf(original), entryId);
            QVERIFY(!QFileInfo::exists(entry));
#ifndef Q_OS_WIN
            QVERIFY(!QFileInfo::exists(tmp.filePath("bin/info/report.pdf.trashinfo")));
#endif
            return;
        }
        QVERIFY2(problem.contains(reason), qPrintable(problem));
        if (change == "taken")
            QCOMPARE(readAll(original), QByteArray("made since"));
        else
            QVERIFY(!QFileInfo::exists(original));
        QCOMPARE(readAll(change.startsWith("entry") ? entry + ".kept" : entry), noise(3000, 4));
    }

    void restoreNeverOverwrites() {
        Home home;
        QUENRA_SKIP_WITHOUT_BIN(home);
        HubUnderTest t;
        const QString path = home.file("report.pdf", 5000);
        QVERIFY(deleteNow(t, itemFor(path)));
        writeFile(path, QByteArray("a new report made since"));
        const CleanRecord record = t.db.getCleanHistory().first();

        // A new file now stands at the old path. The restore must report that and leave the new
        // file, the copy in the bin with its note, and the record alone, so that it can be tried
        // again later.
        const QString problems = restoreNow(t, record);
        QVERIFY2(problems.contains("exists again"), qPrintable(problems));
        QCOMPARE(readAll(path), QByteArray("a new report made since"));
        QCOMPARE(readAll(binEntry(record)).size(), 5000);
        QVERIFY(QFileInfo::exists(fs::RecycleBin::notePath(binEntry(record))));
        QVERIFY(!t.db.getCleanHistory().first().restored.isValid());
        QVERIFY(AppProvider::canRestore(t.db.getCleanHistory().first()));
    }

    void binThatRefusesDeletesNothingUntilAsked() {
        Home home;
#ifdef Q_OS_WIN
        // The desktop trash is not Windows's bin; only a bin that takes nothing refuses here.
        if (whyNoBin(home.dir.path()).isEmpty())
            QSKIP("the Recycle Bin cannot be made to refuse a file here");
#endif
        HubUnderTest t;
        // A file where the trash folder should be: the bin cannot take anything.
        writeFile(home.trash(), QByteArray("not a folder"));
        const QString path = home.file("disk.iso", 9000);
        const qint64 held = bytesOnDisk(path);
        QVERIFY(held > 9000);
        const LargeFileItem item = itemFor(path);
        QVERIFY(!deleteNow(t, item));
        QCOMPARE(readAll(path).size(), 9000);
        QVERIFY(!t.hub.largeFileBinRefusal.isEmpty());
        QVERIFY(!QFileInfo::exists("files/disk.iso"));
        QVERIFY(t.db.getCleanHistory().isEmpty());

        // The user said yes to a permanent delete.
        QVERIFY(deleteNow(t, item, true));
        QVERIFY(!QFileInfo::exists(path));
        const CleanRecord record = t.db.getCleanHistory().first();
        QVERIFY(record.inBin.isEmpty());
        QCOMPARE(record.spaceFreed, held);
        QCOMPARE(record.binNote(), QString());
    }

    void settingOffDeletesPermanently() {
        Home home;
        HubUnderTest t;
        awaitFuture(t.db.setSetting(SettingKeys::moveToRecycleBin, "false"));
        const QString path = home.file("old.zip", 3000);
        const qint64 held = bytesOnDisk(path);
        QVERIFY(held > 3000);
        QVERIFY(deleteNow(t, itemFor(path)));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(home.trash() + "/files/old.zip"));
        QCOMPARE(t.db.getCleanHistory().first().spaceFreed, held);
    }

    void duplicatesGoToTheBin() {
        Home home;
        QUENRA_SKIP_WITHOUT_BIN(home);
        HubUnderTest t;
        const QByteArray content = noise(20000, 7);
        writeFile(home.dir.path() + "/files/a/photo.jpg", content);
        writeFile(home.dir.path() + "/files/b/photo.jpg", content);
        const qint64 held = bytesOnDisk(home.dir.path() + "/files/b/photo.jpg");
        QVERIFY(held > 20000);
        t.hub.startDuplicateScan(home.dir.path() + "/files", 1);
        QTRY_COMPARE_WITH_TIMEOUT(t.hub.dupScanState, ScanState::done, 10000);
        QCOMPARE(t.hub.dupGroups.size(), 1);
        t.hub.selectAllExceptFirst(0);
        const QString chosen = t.hub.dupGroups[0].files[1].path;
        bool finished = false;
        t.hub.deleteSelectedDuplicates([&finished] { finished = true; });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        QVERIFY(!QFileInfo::exists(chosen));
        const CleanRecord record = t.db.getCleanHistory().first();
        QCOMPARE(record.inBin.size(), 1);
        QCOMPARE(record.inBin.first().first, chosen);
        QCOMPARE(record.bytesInBin, held);
        QCOMPARE(readAll(record.inBin.first().second), content);
        QCOMPARE(restoreNow(t, record), QString());
        QCOMPARE(readAll(chosen), content);
    }
};

QTEST_GUILESS_MAIN(TestRecycleBin)
#include "tst_recycle_bin.moc"
