// What a deletion does to the permissions of what stays: every mode it changed to be able to
// delete is given back, so nothing outside what was chosen is left more open than it was.
#include "fs/qt_path.h"
#include "fs/remove_tree.h"
#include "permission_guard.h"
#include "test_support.h"
#include "undeletable_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::test;

namespace {

// Clears the top four bits, so 0x7755 becomes 0x0755. Both sides of a comparison need this mask,
// or equal modes could look different.
QFileDevice::Permissions modeOf(const QString &path) {
    return QFile::permissions(path) & ~QFileDevice::Permissions(0xF000); // the owner's bits Qt doubles
}

// Read and execute for everyone but write for no one: such a folder can be listed and entered, yet
// its entries cannot be unlinked until its mode is changed.
constexpr auto kReadOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
                           QFileDevice::ExeUser | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                           QFileDevice::ReadOther | QFileDevice::ExeOther;

} // namespace

class TestRemoveModes : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this once before the first test, so the drop is in force for all rows.
    void initTestCase() { dropPermissionOverride(); }

    void modesOfWhatStaysAreGivenBack_data() {
        QTest::addColumn<QString>("removed");    // below the fixture
        QTest::addColumn<bool>("contentsOnly");
        QTest::addColumn<QString>("readOnly");   // the folder made read-only first
        QTest::addColumn<bool>("removedWhole");  // whether removed itself is gone afterwards
        QTest::newRow("the folder emptied") << "cache" << true << "cache" << false;
        // The read-only folder here is the parent of what is removed. It has to be writable for a
        // moment although it was not chosen, and must get its mode back.
        QTest::newRow("the folder holding the entry") << "avd/Pixel.avd" << false << "avd" << true;
        QTest::newRow("a read-only folder inside goes") << "cache" << true << "cache/sub" << false;
    }
    void modesOfWhatStaysAreGivenBack() {
        QUENRA_SKIP_WITHOUT_PERMISSIONS();
        QFETCH(QString, removed);
        QFETCH(bool, contentsOnly);
        QFETCH(QString, readOnly);
        QFETCH(bool, removedWhole);
        QTemporaryDir tmp;
        writeFile(tmp.filePath("cache/a.bin"), 100);
        writeFile(tmp.filePath("cache/sub/b.bin"), 100);
        writeFile(tmp.filePath("avd/Pixel.avd/disk.img"), 100);
        writeFile(tmp.filePath("avd/Other.avd/disk.img"), 100);
        // Set after the files are written, as a read-only folder would take no new ones.
        QVERIFY(QFile::setPermissions(tmp.filePath(readOnly), kReadOnly));
        const fs::RemoveReport report =
            fs::removeNative(fs::toNative(tmp.filePath(removed)),
                             contentsOnly ? fs::RemoveMode::ContentsOnly : fs::RemoveMode::Entry);
        // The first failure is read only when there is one; front() on an empty list is undefined.
        QVERIFY2(report.ok(), report.failures.empty() ? "" : report.failures.front().reason.c_str());
        QCOMPARE(QFileInfo::exists(tmp.filePath(removed)), !removedWhole);
        // In the third row the read-only folder is gone with the rest, so there is no mode to
        // compare.
        if (QFileInfo::exists(tmp.filePath(readOnly)))
            QCOMPARE(modeOf(tmp.filePath(readOnly)), kReadOnly & ~QFileDevice::Permissions(0xF000));
        QVERIFY(QFile::exists(tmp.filePath("avd/Other.avd/disk.img")) || removed != "avd/Pixel.avd");
        // Makes the folder writable again so that QTemporaryDir can delete it. The call fails for
        // a folder that is gone, which the second condition accepts.
        QVERIFY(QFile::setPermissions(tmp.filePath(readOnly), QFileDevice::Permissions(0x7755)) ||
                !QFileInfo::exists(tmp.filePath(readOnly)));
    }

    // A read-only folder inside that cannot go (a file in it stays) keeps its mode too.
    void folderThatStaysKeepsItsMode() {
        QUENRA_SKIP_WITHOUT_PERMISSIONS();
        QTemporaryDir tmp;
        writeFile(tmp.filePath("cache/sub/held.bin"), 100);
        writeFile(tmp.filePath("cache/sub/gone.bin"), 100);
        // Set up while the folder is still writable, before its mode is taken away.
        UndeletableFile held(tmp.filePath("cache/sub/held.bin"));
        if (!held.ok())
            QSKIP(UndeletableFile::whyNot());
        QVERIFY(QFile::setPermissions(tmp.filePath("cache/sub"), kReadOnly));
        const fs::RemoveReport report = fs::removeNative(fs::toNative(tmp.filePath("cache")), fs::RemoveMode::ContentsOnly);
        QVERIFY(!report.ok());
        // With gone.bin deleted, the folder must have been made writable in between, so the
        // comparison of modes proves a restored mode and not one that was never changed.
        QVERIFY(!QFile::exists(tmp.filePath("cache/sub/gone.bin")));
        QCOMPARE(modeOf(tmp.filePath("cache/sub")), kReadOnly & ~QFileDevice::Permissions(0xF000));
        QVERIFY(QFile::setPermissions(tmp.filePath("cache/sub"), QFileDevice::Permissions(0x7755)));
    }
};

QTEST_GUILESS_MAIN(TestRemoveModes)
#include "tst_remove_modes.moc"
