#include "fs/qt_path.h"
#include "fs/skip_rule.h"
#include "fs/walker.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace quenra;
using namespace quenra::fs;
using namespace quenra::test;

namespace {

struct Seen {
    EntryKind kind;
    int depth;
    qint64 size;
};

// Walks root and returns every produced entry by path relative to root; fails on repeats.
std::map<QString, Seen> collect(const QString &root, WalkOptions options = {}, WalkResult *result = nullptr,
                                QStringList *order = nullptr) {
    std::map<QString, Seen> seen;
    const WalkResult r = walk(toNative(root), options, [&](const WalkEntry &e) {
        const QString rel = QDir(root).relativeFilePath(fromNative(e.path));
        if (seen.count(rel))
            qWarning("produced twice: %s", qPrintable(rel));
        seen[rel] = {e.kind, e.depth, e.size};
        if (order)
            order->append(rel);
        return WalkAction::Continue;
    });
    if (result)
        *result = r;
    return seen;
}

} // namespace

class TestWalker : public QObject {
    Q_OBJECT
private slots:
    void producesEveryReadableEntryOnceAndFollowsNoLink() {
        QTemporaryDir tmp;
        QFile::setPermissions(tmp.path(), QFileDevice::Permissions(0x7755));
        const QString root = tmp.filePath("root");
        const QString outside = tmp.filePath("outside");
        writeFile(root + "/a/one.txt", 10);
        writeFile(root + "/a/b/two.bin", 20);
        writeFile(root + QString::fromUtf8("/ünïcødé/日本.txt"), 5);
        writeFile(root + "/locked/hidden.txt", 7);
        writeFile(outside + "/big.bin", 4096);
        QVERIFY(makeLink(outside, root + "/to-outside"));
        QVERIFY(makeLink(root, root + "/a/loop"));
        QVERIFY(makeLink(outside + "/big.bin", root + "/file-link"));
        QVERIFY(QFile::setPermissions(root + "/locked", QFileDevice::Permissions()));

        WalkOptions options;
        options.withMetadata = true;
        WalkResult result;
        std::map<QString, Seen> seen;
        {
            DropPrivileges unprivileged;
            seen = collect(root, options, &result);
        }
        QFile::setPermissions(root + "/locked", QFileDevice::Permissions(0x7700));

        const std::map<QString, EntryKind> expected{
            {"a", EntryKind::Directory},        {"a/one.txt", EntryKind::File},
            {"a/b", EntryKind::Directory},      {"a/b/two.bin", EntryKind::File},
            {"a/loop", EntryKind::Link},        {QString::fromUtf8("ünïcødé"), EntryKind::Directory},
            {QString::fromUtf8("ünïcødé/日本.txt"), EntryKind::File},
            {"locked", EntryKind::Directory},   {"to-outside", EntryKind::Link},
            {"file-link", EntryKind::Link}};
        QCOMPARE(seen.size(), expected.size());
        for (const auto &[rel, kind] : expected) {
            QVERIFY2(seen.count(rel), qPrintable(rel));
            QCOMPARE(int(seen[rel].kind), int(kind));
        }
        QCOMPARE(seen["a/one.txt"].size, 10);
        QCOMPARE(seen["a/b/two.bin"].size, 20);
        QCOMPARE(seen["a/b/two.bin"].depth, 2);
        QCOMPARE(seen["file-link"].size, -1);
        QCOMPARE(result.listingErrors, quint64(1));
    }

    void folderComesBeforeItsContents() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("x/y/z/file"), 1);
        writeFile(tmp.filePath("x/w"), 1);
        QStringList order;
        collect(tmp.path(), {}, nullptr, &order);
        QVERIFY(order.indexOf("x") < order.indexOf("x/y"));
        QVERIFY(order.indexOf("x/y") < order.indexOf("x/y/z"));
        QVERIFY(order.indexOf("x/y/z") < order.indexOf("x/y/z/file"));
        // Depth first: a subtree is finished before the next sibling of its folder.
        const int w = order.indexOf("x/w");
        const int y = order.indexOf("x/y");
        const int file = order.indexOf("x/y/z/file");
        QVERIFY(w < y || w > file);
    }

    void skipRuleListsButDoesNotDescend_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("largeFileRule");
        QTest::addColumn<bool>("descended");
        QTest::newRow("build is skipped") << "build" << false << false;
        QTest::newRow(".dart_tool is skipped") << ".dart_tool" << false << false;
        QTest::newRow("case matters") << "Build" << false << true;
        QTest::newRow("lib is walked") << "lib" << false << true;
        QTest::newRow("dollar prefix, large files") << "$Custom" << true << false;
        QTest::newRow("dollar prefix, projects") << "$Custom" << false << true;
        QTest::newRow("ProgramData, large files") << "ProgramData" << true << false;
    }
    void skipRuleListsButDoesNotDescend() {
        QFETCH(QString, folder);
        QFETCH(bool, largeFileRule);
        QFETCH(bool, descended);
        QTemporaryDir tmp;
        writeFile(tmp.filePath("app/" + folder + "/inner/file"), 3);
        WalkOptions options;
        options.skip = largeFileRule ? &SkipRule::largeFiles() : &SkipRule::flutterProjects();
        const auto seen = collect(tmp.path(), options);
        QVERIFY(seen.count("app/" + folder));
        QCOMPARE(seen.count("app/" + folder + "/inner") == 1, descended);
    }

    void cancelEndsTheWalkAtOnce() {
        QTemporaryDir tmp;
        QString deep = tmp.path();
        for (int i = 0; i < 40; ++i) {
            deep += "/level" + QString::number(i);
            writeFile(deep + "/a", 1);
            writeFile(deep + "/b", 1);
        }
        std::atomic<bool> cancel{false};
        WalkOptions options;
        options.cancel = &cancel;
        int produced = 0;
        int afterCancel = 0;
        const WalkResult r = walk(toNative(tmp.path()), options, [&](const WalkEntry &e) {
            if (cancel)
                ++afterCancel;
            if (++produced == 60)
                cancel = true; // deep inside the tree, many levels open
            return WalkAction::Continue;
        });
        QCOMPARE(afterCancel, 0);
        QCOMPARE(produced, 60);
        QVERIFY(!r.completed);
    }

    void visitorCanStopAndSkipChildren() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("p/pubspec.yaml"), 1);
        writeFile(tmp.filePath("p/lib/main.dart"), 1);
        int count = 0;
        walk(toNative(tmp.path()), {}, [&](const WalkEntry &e) {
            ++count;
            return e.kind == EntryKind::Directory ? WalkAction::SkipChildren : WalkAction::Continue;
        });
        QCOMPARE(count, 1);
        count = 0;
        const WalkResult r = walk(toNative(tmp.path()), {}, [&](const WalkEntry &) {
            ++count;
            return WalkAction::Stop;
        });
        QCOMPARE(count, 1);
        QVERIFY(!r.completed);
    }

    void missingRootProducesNothing() {
        QTemporaryDir tmp;
        int count = 0;
        const WalkResult r = walk(toNative(tmp.filePath("nope")), {}, [&](const WalkEntry &) {
            ++count;
            return WalkAction::Continue;
        });
        QCOMPARE(count, 0);
        QCOMPARE(r.listingErrors, quint64(1));
    }

    void dirSizeCountsRegularFilesOnly() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("d/a"), 100);
        writeFile(tmp.filePath("d/sub/b"), 250);
        writeFile(tmp.filePath("d/sub/deeper/c"), 1);
        writeFile(tmp.filePath("big"), 1 << 20);
        QVERIFY(makeLink(tmp.filePath("big"), tmp.filePath("d/link-to-big")));
        QVERIFY(makeLink(tmp.path(), tmp.filePath("d/sub/link-to-parent")));
        QCOMPARE(dirSize(toNative(tmp.filePath("d"))), 351);
        QCOMPARE(dirSize(toNative(tmp.filePath("missing"))), 0);
    }

    void dirSizeStopsAtAnUnreadableFolder() {
        QTemporaryDir tmp;
        QFile::setPermissions(tmp.path(), QFileDevice::Permissions(0x7755));
        const QString d = tmp.filePath("d");
        writeFile(d + "/locked/x", 1000);
        QVERIFY(QFile::setPermissions(d + "/locked", QFileDevice::Permissions()));
        writeFile(d + "/after/y", 10);
        qint64 size = -1;
        qint64 readableBeforeLock = 0;
        {
            DropPrivileges unprivileged;
            size = dirSize(toNative(d));
            // What the listing produced before it met the locked folder.
            bool metLock = false;
            WalkOptions o;
            o.withMetadata = true;
            walk(toNative(d), o, [&](const WalkEntry &e) {
                if (e.name() == "locked")
                    metLock = true;
                if (!metLock && e.kind == EntryKind::File)
                    readableBeforeLock += e.size;
                return WalkAction::Continue;
            });
        }
        QFile::setPermissions(d + "/locked", QFileDevice::Permissions(0x7700));
        QCOMPARE(size, readableBeforeLock);
        QVERIFY(size < 1010);
    }

    void quickSizeStopsAboveTheCap() {
        QTemporaryDir tmp;
        for (int i = 0; i < 12; ++i) {
            QFile f(tmp.filePath(QString("part%1").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(qint64(1) << 30)); // sparse: 1 GiB each, 12 GiB in all
        }
        const qint64 cap = 10737418240LL;
        const qint64 size = quickSize(toNative(tmp.path()), nullptr, cap);
        QVERIFY(size > cap);
        QCOMPARE(size, 11 * (qint64(1) << 30));
        std::atomic<bool> cancelled{true};
        QCOMPARE(quickSize(toNative(tmp.path()), &cancelled, cap), 0);
    }
};

QTEST_GUILESS_MAIN(TestWalker)
#include "tst_walker.moc"
