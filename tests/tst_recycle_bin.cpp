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
    void largeFileGoesToTheBinAndComesBack() {
        Home home;
        HubUnderTest t;
        const QString path = home.file("movie.mkv", 70000);
        const QByteArray content = readAll(path);
        QVERIFY(deleteNow(t, itemFor(path)));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(QFileInfo::exists(home.trash() + "/files/movie.mkv"));
        QVERIFY(QFileInfo::exists(home.trash() + "/info/movie.mkv.trashinfo"));

        const QList<CleanRecord> history = t.db.getCleanHistory();
        QCOMPARE(history.size(), 1);
        const CleanRecord record = history.first();
        QCOMPARE(record.type, QStringLiteral("large_file"));
        QCOMPARE(record.inBin.size(), 1);
        QCOMPARE(record.inBin.first().first, path);
        QCOMPARE(record.bytesInBin, qint64(70000));
        // The bin is on the file's own volume: nothing is freed until it is emptied.
        QCOMPARE(record.spaceFreed, qint64(0));
        QVERIFY(record.binNote().startsWith("moved to the Recycle Bin"));
        QVERIFY(record.binNote().contains("emptied"));
        QVERIFY(AppProvider::canRestore(record));

        QCOMPARE(restoreNow(t, record), QString());
        QCOMPARE(readAll(path), content);
        QVERIFY(!QFileInfo::exists(home.trash() + "/files/movie.mkv"));
        QVERIFY(!QFileInfo::exists(home.trash() + "/info/movie.mkv.trashinfo"));
        // Marked, not removed.
        const QList<CleanRecord> after = t.db.getCleanHistory();
        QCOMPARE(after.size(), 1);
        QVERIFY(after.first().restored.isValid());
        QCOMPARE(after.first().binNote(), QStringLiteral("restored from the Recycle Bin"));
        QVERIFY(!AppProvider::canRestore(after.first()));
    }

    void restoreNeverOverwrites() {
        Home home;
        HubUnderTest t;
        const QString path = home.file("report.pdf", 5000);
        QVERIFY(deleteNow(t, itemFor(path)));
        writeFile(path, QByteArray("a new report made since"));
        const CleanRecord record = t.db.getCleanHistory().first();

        const QString problems = restoreNow(t, record);
        QVERIFY2(problems.contains("exists again"), qPrintable(problems));
        QCOMPARE(readAll(path), QByteArray("a new report made since"));
        QVERIFY(QFileInfo::exists(home.trash() + "/files/report.pdf"));
        QVERIFY(QFileInfo::exists(home.trash() + "/info/report.pdf.trashinfo"));
        QVERIFY(!t.db.getCleanHistory().first().restored.isValid());
        QVERIFY(AppProvider::canRestore(t.db.getCleanHistory().first()));
    }

    void binThatRefusesDeletesNothingUntilAsked() {
        Home home;
        HubUnderTest t;
        // A file where the trash folder should be: the bin cannot take anything.
        writeFile(home.trash(), QByteArray("not a folder"));
        const QString path = home.file("disk.iso", 9000);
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
        QCOMPARE(record.spaceFreed, qint64(9000));
        QCOMPARE(record.binNote(), QString());
    }

    void settingOffDeletesPermanently() {
        Home home;
        HubUnderTest t;
        awaitFuture(t.db.setSetting(SettingKeys::moveToRecycleBin, "false"));
        const QString path = home.file("old.zip", 3000);
        QVERIFY(deleteNow(t, itemFor(path)));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(home.trash() + "/files/old.zip"));
        QCOMPARE(t.db.getCleanHistory().first().spaceFreed, qint64(3000));
    }

    void duplicatesGoToTheBin() {
        Home home;
        HubUnderTest t;
        const QByteArray content = noise(20000, 7);
        writeFile(home.dir.path() + "/files/a/photo.jpg", content);
        writeFile(home.dir.path() + "/files/b/photo.jpg", content);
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
        QCOMPARE(record.bytesInBin, qint64(20000));
        QCOMPARE(readAll(record.inBin.first().second), content);
        QCOMPARE(restoreNow(t, record), QString());
        QCOMPARE(readAll(chosen), content);
    }
};

QTEST_GUILESS_MAIN(TestRecycleBin)
#include "tst_recycle_bin.moc"
