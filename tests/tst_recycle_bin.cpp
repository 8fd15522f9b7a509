#include "git_laravel_fixtures.h"
#include "test_support.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/recycle_bin.h"
#include "settings/setting_keys.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace quenra;
using namespace quenra::test;

namespace {

// A home of its own with the desktop trash inside it, so that the bin is on the files' volume.
struct Home {
    QTemporaryDir dir;
    EnvGuard home{"HOME", dir.path().toUtf8()};
    EnvGuard data{"XDG_DATA_HOME", (dir.path() + "/.local/share").toUtf8()};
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
    const QString probe = scratchFolder + "/bin-probe.txt";
    writeFile(probe, QByteArray("probe"));
    QString inBin;
    if (QFile::moveToTrash(probe, &inBin)) {
        QFile::remove(inBin);
        QFile::remove(fs::RecycleBin::notePath(inBin));
        return {};
    }
    QFile::remove(probe);
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        return QStringLiteral("wine: the Recycle Bin takes no files (moving to it fails)");
    return QStringLiteral("this system's Recycle Bin takes no files");
#else
    Q_UNUSED(scratchFolder);
    return {};
#endif
}

#define QUENRA_SKIP_WITHOUT_BIN(home)                                                                        \
    do {                                                                                                     \
        const QString why = whyNoBin((home).dir.path());                                                     \
        if (!why.isEmpty())                                                                                  \
            QSKIP(qPrintable(why));                                                                          \
    } while (false)

// Where the bin keeps what it took from path, and its note of it, as the record says.
QString binEntry(const CleanRecord &record) {
    return record.inBin.isEmpty() ? QString() : record.inBin.first().second;
}

LargeFileItem itemFor(const QString &path) {
    const auto status = fs::statNoFollow(fs::toNative(path));
    return LargeFileItem::make(path, status->size, QDateTime::fromMSecsSinceEpoch(status->mtimeMs));
}

bool deleteNow(HubUnderTest &t, const LargeFileItem &item, bool permanently = false) {
    auto result = std::make_shared<std::optional<bool>>();
    t.hub.deleteLargeFile(
        item, [result](bool ok) { *result = ok; }, permanently);
    QDeadlineTimer deadline(10000);
    while (!result->has_value() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result->value_or(false);
}

QString restoreNow(HubUnderTest &t, const CleanRecord &record) {
    auto result = std::make_shared<std::optional<QString>>();
    t.hub.restoreFromRecycleBin(record, [result](const QString &problems) { *result = problems; });
    QDeadlineTimer deadline(10000);
    while (!result->has_value() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result->value_or(QStringLiteral("no answer"));
}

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

    void restoreNeverOverwrites() {
        Home home;
        QUENRA_SKIP_WITHOUT_BIN(home);
        HubUnderTest t;
        const QString path = home.file("report.pdf", 5000);
        QVERIFY(deleteNow(t, itemFor(path)));
        writeFile(path, QByteArray("a new report made since"));
        const CleanRecord record = t.db.getCleanHistory().first();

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
