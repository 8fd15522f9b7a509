#include "fs/qt_path.h"
#include "fs/safe_delete.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::fs;
using namespace quenra::test;

class TestRemove : public QObject {
    Q_OBJECT

    // An outside folder whose contents must survive every deletion below.
    static void makeOutside(const QString &outside) {
        writeFile(outside + "/keep.txt", QByteArray("precious"));
        writeFile(outside + "/sub/keep2.txt", QByteArray("also precious"));
    }
    static void checkOutside(const QString &outside) {
        QCOMPARE(readAll(outside + "/keep.txt"), QByteArray("precious"));
        QCOMPARE(readAll(outside + "/sub/keep2.txt"), QByteArray("also precious"));
    }

private slots:
    void removesLinksNotTheirTargets_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("whole folder") << int(RemoveMode::Entry);
        QTest::newRow("contents only") << int(RemoveMode::ContentsOnly);
    }
    void removesLinksNotTheirTargets() {
        QFETCH(int, mode);
        QTemporaryDir tmp;
        const QString target = tmp.filePath("target");
        const QString outside = tmp.filePath("outside");
        makeOutside(outside);
        writeFile(target + "/a.bin", 100);
        writeFile(target + "/nested/deeper/b.bin", 23);
        writeFile(target + "/.hidden", 7);
        QVERIFY(makeLink(outside, target + "/dir-link"));
        QVERIFY(makeLink(outside + "/keep.txt", target + "/nested/file-link"));
        QVERIFY(makeLink(tmp.filePath("nothing-here"), target + "/dangling"));
        // Read-only file and read-only folder.
        writeFile(target + "/ro/locked.txt", 30);
        QFile::setPermissions(target + "/ro/locked.txt", QFileDevice::ReadOwner);
        QFile::setPermissions(target + "/ro", QFileDevice::ReadOwner | QFileDevice::ExeOwner);

        const DeleteOutcome out = SafeDelete::remove(target, RemoveMode(mode));
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(out.bytesRemoved, 160);
        // a.bin, .hidden, b.bin, deeper, nested, file-link, dir-link, dangling, locked.txt, ro
        const int inside = 10;
        if (RemoveMode(mode) == RemoveMode::Entry) {
            QCOMPARE(out.entriesRemoved, inside + 1);
            QVERIFY(!QFileInfo::exists(target));
        } else {
            QCOMPARE(out.entriesRemoved, inside);
            QVERIFY(QFileInfo(target).isDir());
            QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        }
        checkOutside(outside);
    }

    void folderSwappedForALinkMidwayIsNotFollowed() {
        QTemporaryDir tmp;
        const QString target = tmp.filePath("target");
        const QString outside = tmp.filePath("outside");
        makeOutside(outside);
        writeFile(target + "/victim/inner.txt", 5);
        writeFile(target + "/other.txt", 5);
        RemoveHooks hooks;
        bool swapped = false;
        hooks.beforeOpenFolder = [&](const NativeString &path) {
            if (fromNative(path).endsWith("/victim") && !swapped) {
                swapped = true;
                QVERIFY(QDir().rename(target + "/victim", tmp.filePath("moved")));
                QVERIFY(makeLink(outside, target + "/victim"));
            }
        };
        const DeleteOutcome out = SafeDelete::remove(target, RemoveMode::Entry, &hooks);
        QVERIFY(swapped);
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!QFileInfo(target + "/victim").isSymLink());
        checkOutside(outside);
    }

    void singleFileAndLinkEntries() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("f.bin"), 1234);
        DeleteOutcome out = SafeDelete::remove(tmp.filePath("f.bin"));
        QVERIFY(out.ok());
        QCOMPARE(out.bytesRemoved, 1234);
        QCOMPARE(out.entriesRemoved, 1);
        QVERIFY(!QFileInfo::exists(tmp.filePath("f.bin")));

        const QString outside = tmp.filePath("outside");
        makeOutside(outside);
        QVERIFY(makeLink(outside, tmp.filePath("link")));
        out = SafeDelete::remove(tmp.filePath("link"));
        QVERIFY(out.ok());
        QCOMPARE(out.bytesRemoved, 0);
        QVERIFY(!QFileInfo(tmp.filePath("link")).isSymLink());
        checkOutside(outside);

        // Nothing there: nothing to do, no failure.
        out = SafeDelete::remove(tmp.filePath("gone"));
        QVERIFY(out.ok());
        QCOMPARE(out.entriesRemoved, 0);
    }

    void contentsOnlyOfALinkIsRefusedAsNotAFolder() {
        QTemporaryDir tmp;
        const QString outside = tmp.filePath("outside");
        makeOutside(outside);
        QVERIFY(makeLink(outside, tmp.filePath("link")));
        const DeleteOutcome out = SafeDelete::remove(tmp.filePath("link"), RemoveMode::ContentsOnly);
        QVERIFY(!out.ok());
        checkOutside(outside);
    }

    void failuresNameThePathAndReason() {
        QTemporaryDir tmp;
        QFile::setPermissions(tmp.path(), QFileDevice::Permissions(0x7755));
        const QString target = tmp.filePath("target");
        writeFile(target + "/sub/file.txt", 10);
        DeleteOutcome out;
        {
            DropPrivileges unprivileged; // root-owned entries cannot be removed by others
            out = SafeDelete::remove(target);
        }
        if (out.ok())
            QSKIP("could not drop privileges here");
        QVERIFY(QFileInfo::exists(target + "/sub/file.txt"));
        QCOMPARE(out.entriesRemoved, 0);
        QVERIFY2(out.failures.first().contains(QDir::toNativeSeparators(target + "/sub/file.txt")),
                 qPrintable(out.failures.first()));
        QVERIFY2(out.failures.first().endsWith(": access denied"), qPrintable(out.failures.first()));
    }

    void refusesProtectedPlaces_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("root") << "root";
        QTest::newRow("home") << "home";
        QTest::newRow("home with trailing slash") << "home/";
        QTest::newRow("parent of home") << "parent";
        QTest::newRow("home through dot-dot") << "dotdot";
        QTest::newRow("link to home") << "link-home";
        QTest::newRow("link to root") << "link-root";
        QTest::newRow("system folder") << "system";
        QTest::newRow("empty path") << "empty";
    }
    void refusesProtectedPlaces() {
        QFETCH(QString, which);
        QTemporaryDir tmp;
        const QString parent = tmp.filePath("users");
        const QString home = parent + "/me";
        writeFile(home + "/marker.txt", QByteArray("mine"));
        writeFile(tmp.filePath("windows/system32/x.dll"), 10);
        QVERIFY(makeLink(home, tmp.filePath("link-home")));
        QVERIFY(makeLink("/", tmp.filePath("link-root")));
        EnvGuard homeEnv("HOME", home.toUtf8());
        EnvGuard profileEnv("USERPROFILE", home.toUtf8());
        EnvGuard sysEnv("SystemRoot", tmp.filePath("windows").toUtf8());

        const QMap<QString, QString> paths{{"root", "/"},
                                           {"home", home},
                                           {"home/", home + "/"},
                                           {"parent", parent},
                                           {"dotdot", home + "/../me"},
                                           {"link-home", tmp.filePath("link-home")},
                                           {"link-root", tmp.filePath("link-root")},
                                           {"system", tmp.filePath("windows")},
                                           {"empty", ""}};
        const DeleteOutcome out = SafeDelete::remove(paths.value(which), RemoveMode::ContentsOnly);
        QVERIFY(out.refused());
        QCOMPARE(out.entriesRemoved, 0);
        QCOMPARE(readAll(home + "/marker.txt"), QByteArray("mine"));
        QVERIFY(QFileInfo::exists(tmp.filePath("windows/system32/x.dll")));
        QVERIFY(QFileInfo(tmp.filePath("link-home")).isSymLink());
        // A folder inside the profile is fine.
        QVERIFY(SafeDelete::refusalFor(home + "/AppData/Local/Temp").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRemove)
#include "tst_remove.moc"
