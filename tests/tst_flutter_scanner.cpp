/*
 * Checks ScannerService against folder trees built in a temporary directory that each test makes
 * for itself. scanFlutterProjects hands projects to a callback, whose return value decides whether
 * the scan goes on, while getStorageHotspots returns a list of the largest entries directly below
 * a root. The tree fixtures return tables from path to size, and the tests compare the service's
 * answers with those tables. Cancelling is state kept in the service: after cancel() it yields
 * nothing until reset() is called.
 */
#include "flutter_fixture.h"

#include "fs/walk_progress.h"
#include "projects/scanner_service.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace quenra;
using namespace quenra::test;

namespace {

// Keyed by path, so a project reported twice would collapse into one entry; a test that cares
// about duplicates has to collect a list instead.
QHash<QString, qint64> scanAll(const ScannerService &scanner, const QString &root) {
    QHash<QString, qint64> found;
    scanner.scanFlutterProjects(root, [&found](FlutterProject p) {
        found.insert(p.path, p.buildSize);
        return true;
    });
    return found;
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table of
// rows for the slot of the same name.
class TestFlutterScanner : public QObject {
    Q_OBJECT
private slots:
    void findsExactlyTheFlutterProjects() {
        QTemporaryDir tmp;
        const QHash<QString, qint64> expected = makeProjectTree(tmp.path());
        ScannerService scanner;
        QList<FlutterProject> found;
        scanner.scanFlutterProjects(tmp.path() + QStringLiteral("/tree"), [&found](FlutterProject p) {
            found.push_back(p);
            return true;
        });
        // Comparing as a hash leaves the order of discovery open. Since insert overwrites, the
        // separate count below is what catches a project reported twice.
        QHash<QString, qint64> sizes;
        for (const FlutterProject &p : found) {
            sizes.insert(p.path, p.buildSize);
            // The name comes from the folder and the time from pubspec.yaml, not from the folder's
            // own timestamp.
            QCOMPARE(p.name, QFileInfo(p.path).fileName());
            QCOMPARE(p.lastModified, QFileInfo(p.path + QStringLiteral("/pubspec.yaml")).lastModified());
        }
        QCOMPARE(found.size(), expected.size()); // nobody found twice
        QCOMPARE(sizes, expected);
    }

    void parsesOnlyFlutterPubspecs_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("isProject");
        QTest::newRow("flutter sdk") << kFlutterPubspec << true;
        // No YAML structure is needed: the bare text is enough. The next two rows show that the
        // blank after the colon and the lower case both matter.
        QTest::newRow("only the marker") << QByteArray("sdk: flutter") << true;
        QTest::newRow("no blank after colon") << QByteArray("  flutter:\n    sdk:flutter\n") << false;
        QTest::newRow("other case") << QByteArray("  flutter:\n    sdk: Flutter\n") << false;
        QTest::newRow("dart package") << QByteArray("name: x\nenvironment:\n  sdk: '>=3.0.0'\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // 0xC3 opens a two-byte sequence and 0x28 cannot continue it, so the file is refused
        // although the marker stands on its second line. The next row has a valid pair and passes.
        QTest::newRow("not utf-8") << QByteArray("name: \xc3\x28\n    sdk: flutter\n") << false;
        QTest::newRow("utf-8 name") << QByteArray("name: caf\xc3\xa9\n    sdk: flutter\n") << true;
    }
    void parsesOnlyFlutterPubspecs() {
        QFETCH(QByteArray, content);
        QFETCH(bool, isProject);
        QTemporaryDir tmp;
        const QString file = tmp.path() + QStringLiteral("/proj/pubspec.yaml");
        writeFile(file, content);
        // Parses one file directly, without a walk. The project is the folder holding the pubspec,
        // and with no build folder beside it the size is 0.
        const std::optional<FlutterProject> project = ScannerService()._tryParseProject(file);
        QCOMPARE(project.has_value(), isProject);
        if (isProject) {
            QCOMPARE(project->path, tmp.path() + QStringLiteral("/proj"));
            QCOMPARE(project->name, QStringLiteral("proj"));
            QCOMPARE(project->buildSize, 0);
        }
    }

    void buildLinkIsNotMeasured() {
        QTemporaryDir tmp;
        writeFile(tmp.path() + QStringLiteral("/elsewhere/huge.bin"), 8000);
        writeFile(tmp.path() + QStringLiteral("/proj/pubspec.yaml"), kFlutterPubspec);
        // Where links cannot be made the test is skipped. If the link were followed, the 8000
        // bytes behind it would appear in buildSize.
        QUENRA_LINK_OR_SKIP(tmp.path() + QStringLiteral("/elsewhere"),
                            tmp.path() + QStringLiteral("/proj/build"));
        const auto project =
            ScannerService()._tryParseProject(tmp.path() + QStringLiteral("/proj/pubspec.yaml"));
        // QVERIFY returns from the test on failure, which keeps the next line from dereferencing
        // an empty optional.
        QVERIFY(project);
        QCOMPARE(project->buildSize, 0);
    }

    void missingRootGivesNothing_data() {
        QTest::addColumn<QString>("root");
        QTest::newRow("empty") << QString();
        QTest::newRow("missing") << QStringLiteral("/no/such/folder/anywhere");
    }
    void missingRootGivesNothing() {
        QFETCH(QString, root);
        ScannerService scanner;
        QVERIFY(scanAll(scanner, root).isEmpty());
        QVERIFY(scanner.getStorageHotspots(root).isEmpty());
    }

    void cancelAndSinkEndTheScan() {
        QTemporaryDir tmp;
        makeProjectTree(tmp.path());
        const QString root = tmp.path() + QStringLiteral("/tree");
        ScannerService scanner;
        // Cancelled before any scan begins: the request must stick and not be cleared when a scan
        // starts, for both entry points.
        scanner.cancel();
        QVERIFY(scanAll(scanner, root).isEmpty());
        QVERIFY(scanner.getStorageHotspots(root).isEmpty());

        scanner.reset();
        int calls = 0;
        scanner.scanFlutterProjects(root, [&calls](FlutterProject) {
            ++calls;
            return false;
        });
        // One call proves two things: reset() made the service usable again, and a sink that
        // returned false is not called a second time.
        QCOMPARE(calls, 1);
    }

    void hotspotsListTheSixtyLargest() {
        QTemporaryDir tmp;
        const QHash<QString, qint64> sizes = makeHotspotTree(tmp.path());
        QCOMPARE(sizes.size(), 75);
        QList<qint64> expectedOrder = sizes.values();
        std::sort(expectedOrder.begin(), expectedOrder.end(), std::greater<>());
        // Of 75 entries the 15 smallest fall away, leaving the sizes in the descending order the
        // service must return.
        expectedOrder.resize(60);

        // Counts the entries the walk meets. The last check expects 75 + 40 * 5 = 275 where links
        // can be made and 75 + 40 * 4 = 235 elsewhere.
        fs::WalkProgress progress;
        const QList<StorageItem> items =
            ScannerService().getStorageHotspots(tmp.path() + QStringLiteral("/hot"), &progress);
        QCOMPARE(items.size(), 60);
        QList<qint64> order;
        for (const StorageItem &item : items) {
            order << item.size;
            QVERIFY2(sizes.contains(item.path), qPrintable(item.path));
            QCOMPARE(item.size, sizes.value(item.path));
            QCOMPARE(item.allocatedBytes, bytesOnDisk(item.path)); // the link inside adds nothing
            QCOMPARE(item.name, QFileInfo(item.path).fileName());
            QCOMPARE(item.isDirectory, item.name.startsWith(QLatin1String("dir")));
        }
        // Only sizes are compared in order, so entries of equal size may come in either order; the
        // loop has already tied each size to its path.
        QCOMPARE(order, expectedOrder);

        // Every entry below the root was counted once: 75 direct ones and 5 inside each folder
        // (a.bin, n, n/m, n/m/b.bin, n/big-link; the link only where links can be made).
        QCOMPARE(progress.entries(), quint64(75 + 40 * (canMakeLinks() ? 5 : 4)));
    }

    // The treemap's second level comes from the same walk: each folder's largest entries, a
    // folder below measured whole, and the folder's size counts every entry, kept or not.
    void hotspotsKeepEachFoldersLargestChildren() {
        QTemporaryDir tmp;
        const QString root = tmp.path() + QStringLiteral("/r");
        // media adds up to 3000 + 1000 + 500 = 4500. Its direct children are movie.mkv with 3000
        // and shows with 1000 + 500 = 1500.
        writeFile(root + QStringLiteral("/media/movie.mkv"), 3000);
        writeFile(root + QStringLiteral("/media/shows/a.mp4"), 1000);
        writeFile(root + QStringLiteral("/media/shows/s1/b.mp4"), 500);
        writeFile(root + QStringLiteral("/note.txt"), 7);
        qint64 manyTotal = 0;
        // File f1 has 1 byte, f2 has 2 and so on, five files more than a folder may list. Dropping
        // f1 to f5 makes f6, with 6 bytes, the smallest one kept.
        for (int i = 1; i <= ScannerService::kMaxChildren + 5; ++i) {
            writeFile(root + QStringLiteral("/many/f%1").arg(i), i);
            manyTotal += i;
        }

        QHash<QString, StorageItem> top;
        for (const StorageItem &item : ScannerService().getStorageHotspots(root))
            top.insert(item.name, item);
        QCOMPARE(top.value(QStringLiteral("media")).size, 4500);
        // Each child becomes one string, ending in a slash for a folder and a blank for anything
        // else, so a single comparison covers name, size, kind and order.
        QStringList media;
        for (const StorageItem &child : top.value(QStringLiteral("media")).children)
            media << child.name + u'=' + QString::number(child.size) + (child.isDirectory ? u'/' : u' ');
        QCOMPARE(media, (QStringList{QStringLiteral("movie.mkv=3000 "), QStringLiteral("shows=1500/")}));
        // Beside the lengths, the bytes on disk: of a file, of a folder below, and their sum.
        const QString mediaPath = root + QStringLiteral("/media");
        QCOMPARE(top.value(QStringLiteral("media")).allocatedBytes, bytesOnDisk(mediaPath));
        QCOMPARE(top.value(QStringLiteral("media")).children.at(0).allocatedBytes,
                 bytesOnDisk(mediaPath + QStringLiteral("/movie.mkv")));
        QCOMPARE(top.value(QStringLiteral("media")).children.at(1).allocatedBytes,
                 bytesOnDisk(mediaPath + QStringLiteral("/shows")));
        // Files take up whole blocks, so the space on disk exceeds the 4500 bytes of content.
        QVERIFY(top.value(QStringLiteral("media")).allocatedBytes > 4500);
        // Children go one level deep: shows is measured whole, but its own entries are not listed.
        QVERIFY(top.value(QStringLiteral("media")).children.at(1).children.isEmpty());
        QVERIFY(top.value(QStringLiteral("note.txt")).children.isEmpty());

        const StorageItem many = top.value(QStringLiteral("many"));
        QCOMPARE(many.size, manyTotal);
        QCOMPARE(many.children.size(), qsizetype(ScannerService::kMaxChildren));
        QCOMPARE(many.children.first().name, QStringLiteral("f%1").arg(ScannerService::kMaxChildren + 5));
        QCOMPARE(many.children.last().size, 6); // the five smallest are left out
    }

    void hotspotsOfEmptyFoldersAndLinks() {
        QTemporaryDir tmp;
        const QString root = tmp.path() + QStringLiteral("/r");
        makeDir(root + QStringLiteral("/empty1"));
        makeDir(root + QStringLiteral("/empty2"));
        // Both link targets have content, so following either link would show up as a size other
        // than 0.
        writeFile(tmp.path() + QStringLiteral("/target.bin"), 4321);
        writeFile(tmp.path() + QStringLiteral("/folder/inner.bin"), 999);
        QUENRA_LINK_OR_SKIP(tmp.path() + QStringLiteral("/target.bin"), root + QStringLiteral("/file-link"));
        QUENRA_LINK_OR_SKIP(tmp.path() + QStringLiteral("/folder"), root + QStringLiteral("/folder-link"));
        QUENRA_LINK_OR_SKIP(tmp.path() + QStringLiteral("/gone"), root + QStringLiteral("/dangling"));

        QHash<QString, std::pair<qint64, bool>> got;
        for (const StorageItem &item : ScannerService().getStorageHotspots(root))
            got.insert(item.name, {item.size, item.isDirectory});
        // The dangling link is absent here on purpose: a link whose target does not exist is not
        // listed at all. A link to a folder is listed, but not as a directory.
        const QHash<QString, std::pair<qint64, bool>> expected{
            {QStringLiteral("empty1"), {0, true}},
            {QStringLiteral("empty2"), {0, true}},
            {QStringLiteral("file-link"), {0, false}},    // a link adds nothing
            {QStringLiteral("folder-link"), {0, false}},  // never walked
        };
        QCOMPARE(got, expected);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestFlutterScanner)
#include "tst_flutter_scanner.moc"
