/*
 * Checks how Android emulator data is found and deleted, first through EmulatorCleanerService
 * itself, then through AppProvider, and last by running the command-line program as a child
 * process. Before each test init() points the environment variables at a folder of its own, and
 * most tests then build the same layout there with makeFixture(). What a scan returns is compared
 * with fixtureRows(), whose sizes are measured on disk at the moment of the call. Those rows stand
 * in a fixed order, largest first, so tests pick items by index, and new lengths in the fixture
 * can shift what an index means.
 */
#include "emulators/emulator_cleaner_service.h"
#include "hub/app_provider.h"
#include "store/database_service.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace quenra;
using namespace quenra::test;

namespace {

// cleanup() clears these, and environmentRules() unsets those its row does not name. A variable
// newly set in init() belongs here too, or its value stays set after the test.
const char *const kVariables[] = {"USERPROFILE", "LOCALAPPDATA", "ANDROID_AVD_HOME", "ANDROID_HOME",
                                  "ANDROID_SDK_ROOT"};

// The four fields a comparison looks at. The rest of an item, such as isDeleting, is left out so
// that a list from the service, from AppProvider or from the program's JSON can be held against
// the same rows.
struct Row {
    QString name;
    QString type;
    qint64 size;
    QString path;
    bool operator==(const Row &) const = default;
};

QList<Row> rowsOf(const QList<EmulatorItem> &items) {
    QList<Row> rows;
    for (const EmulatorItem &item : items)
        rows.push_back({item.name, item.type, item.sizeBytes, item.path});
    return rows;
}

QString native(const QString &path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

namespace QTest {
// Lets a failed QCOMPARE show a row as text. QTest frees the result with delete[], so it has to
// come from qstrdup() and must not point into the temporary byte array.
template <> char *toString(const Row &row) {
    return qstrdup(
        QStringLiteral("%1 %2 %3 %4").arg(row.name, row.type).arg(row.size).arg(row.path).toUtf8());
}
} // namespace QTest

class TestEmulators : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Set again by init() for each test and data row. They lie inside m_tmp, so its removal takes
    // the whole layout with it.
    QString m_root, m_profile, m_local, m_avd, m_sdk;

    // The usual layout of one machine: two AVDs (one empty) with their .ini files, two system
    // images, and caches of which one is empty; where links can be made, an AVD that is a link
    // to another folder, which is never listed. False when the link could not be made. The
    // lengths lie blocks apart, so that the space each item takes orders them.
    [[nodiscard]] bool makeFixture() {
        writeFile(m_avd + "/Pixel_7.avd/config.ini", 300);
        writeFile(m_avd + "/Pixel_7.avd/userdata-qemu.img", 150000);
        writeFile(m_avd + "/Pixel_7.ini", 100);
        makeDir(m_avd + "/Empty.avd/snapshots");
        // Were Linked.avd followed, these 9999 bytes would turn up as one more AVD and the
        // comparison with fixtureRows() would fail.
        writeFile(m_root + "/elsewhere/big.img", 9999);
        // Where links cannot be made the left side is already true, so the fixture counts as
        // complete without Linked.avd; false is left for a makeLink() that failed although links
        // are possible.
        const bool linked = !canMakeLinks() || makeLink(m_root + "/elsewhere", m_avd + "/Linked.avd");
        writeFile(m_sdk + "/system-images/android-33/google_apis/x86_64/system.img", 200000);
        writeFile(m_sdk + "/system-images/android-34/default/x86_64/system.img", 100000);
        writeFile(m_sdk + "/system-images/readme.txt", 10);
        writeFile(m_sdk + "/.temp/partial.zip", 20000);
        // An empty cache folder is expected to be missing from the list, unlike the empty AVD
        // above, which keeps its row.
        makeDir(m_sdk + "/.downloadIntermediates");
        writeFile(m_profile + "/.android/cache/sdkbin-1_abc", 50);
        writeFile(m_sdk + "/build-cache/entry/output", 50000);
        return linked;
    }

    // Largest first, each with the blocks its files hold (the AVD's .ini beside it is not its).
    QList<Row> fixtureRows() const {
        // The written lengths give the order: 200000, 150300 (150000 and 300), 100000, 50000,
        // 20000, 50 and none. The list is not sorted here, so it has to be kept in that order by
        // hand.
        QList<Row> rows{
            {"android-33", "System Image", 0, native(m_sdk + "/system-images/android-33")},
            {"Pixel_7.avd", "AVD", 0, native(m_avd + "/Pixel_7.avd")},
            {"android-34", "System Image", 0, native(m_sdk + "/system-images/android-34")},
            {"build-cache", "Cache", 0, native(m_sdk + "/build-cache")},
            {".temp", "Cache", 0, native(m_sdk + "/.temp")},
            {"cache", "Cache", 0, native(m_profile + "/.android/cache")},
            {"Empty.avd", "AVD", 0, native(m_avd + "/Empty.avd")},
        };
        // Measured now, not remembered: after a delete the row of the missing folder has no useful
        // size. A test that needs the size of something it deletes must call this first.
        for (Row &row : rows)
            row.size = bytesOnDisk(row.path);
        return rows;
    }

    // The fixture's items other than the one at skip, added up.
    qint64 fixtureTotal(qsizetype skip = -1) const {
        // With skip at -1 no index matches and all seven rows count. fixtureTotal(2) leaves out
        // android-34, which gives the right sum even after that folder is gone.
        qint64 total = 0;
        const QList<Row> rows = fixtureRows();
        for (qsizetype i = 0; i < rows.size(); ++i)
            total += i == skip ? 0 : rows.at(i).size;
        return total;
    }

    QList<EmulatorItem> scanned() { return EmulatorCleanerService().scan(); }

private slots:
    void init() {
        QVERIFY(m_tmp.isValid());
        // The tag keeps the data rows of one test apart, so nothing one row leaves behind is found
        // by the next. It becomes part of a folder name, so a new tag should hold only characters
        // allowed there.
        m_root = m_tmp.path() + "/" + QTest::currentTestFunction() + "_" + QTest::currentDataTag();
        m_profile = m_root + "/profile";
        m_local = m_root + "/local";
        m_avd = m_root + "/avd";
        m_sdk = m_root + "/sdk";
        // Only the profile is made. The local, AVD and SDK folders do not exist until a test fills
        // them, which is the state nothingInstalledGivesNothing() scans.
        makeDir(m_profile);
        qputenv("USERPROFILE", native(m_profile).toLocal8Bit());
        qputenv("LOCALAPPDATA", native(m_local).toLocal8Bit());
        qputenv("ANDROID_AVD_HOME", native(m_avd).toLocal8Bit());
        qputenv("ANDROID_HOME", native(m_sdk).toLocal8Bit());
        qunsetenv("ANDROID_SDK_ROOT");
    }

    void cleanup() {
        for (const char *name : kVariables)
            qunsetenv(name);
    }

    void scanListsItemsLargestFirst() {
        QVERIFY(makeFixture());
        const QList<Row> rows = fixtureRows();
        // Every item but the empty one takes a different number of blocks: the order is by size.
        for (qsizetype i = 1; i + 1 < rows.size(); ++i)
            QVERIFY2(rows.at(i - 1).size > rows.at(i).size, qPrintable(rows.at(i).name));
        // Row 5 is the cache with its 50 bytes. The loop stops before the empty AVD, so this check
        // is what tells the smallest filled item from the empty one.
        QVERIFY(rows.at(5).size > 0);
        QCOMPARE(rowsOf(scanned()), rows);
    }

    void nothingInstalledGivesNothing() { QVERIFY(scanned().isEmpty()); }

    // Which folders the environment points at: each candidate folder holds one system image
    // (or AVD) named after it, so the names found show which folders were read.
    void environmentRules_data() {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ANDROID_HOME wins over ANDROID_SDK_ROOT")
            << QStringList{"USERPROFILE", "LOCALAPPDATA", "ANDROID_AVD_HOME", "ANDROID_HOME",
                           "ANDROID_SDK_ROOT"}
            << QStringList{"avd-home.avd", "image-android-home"};
        QTest::newRow("ANDROID_SDK_ROOT when ANDROID_HOME is unset")
            << QStringList{"USERPROFILE", "LOCALAPPDATA", "ANDROID_AVD_HOME", "ANDROID_SDK_ROOT"}
            << QStringList{"avd-home.avd", "image-sdk-root"};
        QTest::newRow("local application data when neither is set")
            << QStringList{"USERPROFILE", "LOCALAPPDATA", "ANDROID_AVD_HOME"}
            << QStringList{"avd-home.avd", "image-local"};
        // With LOCALAPPDATA gone the SDK is looked for in AppData/Local below the profile, and the
        // AVDs in .android/avd there.
        QTest::newRow("profile folders when nothing else is set")
            << QStringList{"USERPROFILE"} << QStringList{"image-profile-local", "profile-avd.avd"};
    }

    void environmentRules() {
        QFETCH(QStringList, set);
        QFETCH(QStringList, expected);
        const QString avdHome = m_root + "/avd-home", sdkRoot = m_root + "/sdk-root";
        writeFile(avdHome + "/avd-home.avd/x", 1);
        writeFile(m_profile + "/.android/avd/profile-avd.avd/x", 1);
        writeFile(m_sdk + "/system-images/image-android-home/x", 1);
        writeFile(sdkRoot + "/system-images/image-sdk-root/x", 1);
        writeFile(m_local + "/Android/Sdk/system-images/image-local/x", 1);
        writeFile(m_profile + "/AppData/Local/Android/Sdk/system-images/image-profile-local/x", 1);
        qputenv("ANDROID_AVD_HOME", native(avdHome).toLocal8Bit());
        qputenv("ANDROID_SDK_ROOT", native(sdkRoot).toLocal8Bit());
        // All five are set by now, so a row is made by taking away those it does not name.
        // ANDROID_HOME still points at m_sdk from init().
        for (const char *name : kVariables)
            if (!set.contains(QLatin1String(name)))
                qunsetenv(name);

        QStringList names;
        for (const EmulatorItem &item : scanned())
            names << item.name;
        names.sort();
        QCOMPARE(names, expected);
    }

    void unreadableFolderIsReportedAndTheRestListed() {
        QUENRA_SKIP_WITHOUT_PERMISSIONS();
        QVERIFY(makeFixture());
        // 0x7755 is Qt's form of 0755: the owner may write, others may read and enter. With the
        // way down open, m_avd is the one folder that should fail to be read.
        QFile::setPermissions(m_tmp.path(), QFile::Permissions(0x7755));
        for (const QString &dir : {m_root, m_avd, m_sdk, m_sdk + "/system-images", m_profile})
            QFile::setPermissions(dir, QFile::Permissions(0x7755));
        QString error;
        QList<EmulatorItem> items;
        {
            // The block ends the lock's life before the checks; error and items are declared
            // outside it to outlast it.
            UnreadableFolder locked(m_avd);
            if (!locked.active())
                QSKIP("cannot make a folder unreadable here");
            items = EmulatorCleanerService().scan(&error);
        }
        QCOMPARE(error, QStringLiteral("Could not read %1.").arg(native(m_avd)));
        QStringList names;
        for (const EmulatorItem &item : items)
            names << item.name;
        // The fixture's seven rows without the two AVDs, still largest first: one failed folder
        // does not stop the scan of the others.
        QCOMPARE(names, (QStringList{"android-33", "android-34", "build-cache", ".temp", "cache"}));
    }

    void deleteItem_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("AVD") << "avd" << true << "Deleted successfully.";
        QTest::newRow("already gone") << "gone" << false << "Path not found.";
        QTest::newRow("protected folder") << "profile" << false << "Error: Refused to delete";
        QTest::newRow("became a link") << "link" << false << "Not deleted:";
    }

    void deleteItem() {
        QFETCH(QString, which);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QVERIFY(makeFixture());
        // Built by hand rather than taken from a scan, as three of the four cases name a path a
        // scan would not list. Only type and path are set.
        EmulatorItem item;
        item.type = "AVD";
        item.path = native(which == "avd"    ? m_avd + "/Pixel_7.avd"
                           : which == "gone" ? m_avd + "/Gone.avd"
                           : which == "link" ? m_avd + "/Moved.avd"
                                             : m_profile);
        // A folder swapped for a link to another drive since the scan.
        if (which == "link")
            QUENRA_LINK_OR_SKIP(m_avd + "/Pixel_7.avd", item.path);
        const auto [ok, text] = EmulatorCleanerService().deleteItem(item);
        QCOMPARE(ok, success);
        QVERIFY2(text.startsWith(message), qPrintable(text));
        // exists() follows links, so true for the link case means that both the link and the
        // folder behind it are still there.
        QCOMPARE(QFileInfo::exists(item.path), which == "profile" || which == "link");
        // Only the folder goes: the .ini descriptor beside an AVD stays, and no later scan lists it.
        QVERIFY(QFileInfo::exists(m_avd + "/Pixel_7.ini"));
        if (which == "avd") {
            QList<Row> expected = fixtureRows();
            expected.removeAt(1);
            QCOMPARE(rowsOf(scanned()), expected);
        }
    }

    void hubScansDeletesAndRecords() {
        QVERIFY(makeFixture());
        DatabaseService db;
        QVERIFY(db.init(m_root + "/data").isEmpty());
        AppProvider hub(&db);
        QSignalSpy spy(&hub, &AppProvider::changed);
        QCOMPARE(hub.totalEmulatorSize(), 0);

        // The scan runs on after the call returns: the flag is set and one change signalled at
        // once, while the items arrive through the event loop, which QTRY_VERIFY keeps running.
        hub.scanEmulators();
        QVERIFY(hub.emulatorScanning);
        QCOMPARE(spy.count(), 1);
        QTRY_VERIFY(!hub.emulatorScanning);
        // Kept from before the delete, since the record's spaceFreed is later compared with the
        // size of row 2.
        const QList<Row> rows = fixtureRows();
        QCOMPARE(rowsOf(hub.emulatorItems), rows);
        QCOMPARE(hub.totalEmulatorSize(), fixtureTotal());
        QVERIFY(hub.emulatorScanError.isEmpty());

        const EmulatorItem image = hub.emulatorItems.at(2);
        hub.deleteEmulatorItem(image);
        QVERIFY(hub.emulatorItems.at(2).isDeleting);
        // The item stays in the list, marked as deleting, until the delete has succeeded; then six
        // of seven are left.
        QTRY_COMPARE(hub.emulatorItems.size(), 6);
        QVERIFY(!QFileInfo::exists(image.path));
        for (const EmulatorItem &item : hub.emulatorItems)
            QVERIFY(item.path != image.path && !item.isDeleting);
        QCOMPARE(hub.totalEmulatorSize(), fixtureTotal(2));

        const QList<CleanRecord> records = hub.todayRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().itemName, QStringLiteral("android-34 (System Image)"));
        QCOMPARE(records.first().type, QStringLiteral("emulator"));
        QCOMPARE(records.first().spaceFreed, rows.at(2).size);
        QCOMPARE(records.first().path, image.path);
        QCOMPARE(hub.lifetimeSpaceFreed(), rows.at(2).size);
    }

    void hubKeepsItemWhoseDeleteFails() {
        QVERIFY(makeFixture());
        DatabaseService db;
        QVERIFY(db.init(m_root + "/data").isEmpty());
        AppProvider hub(&db);
        hub.scanEmulators();
        QTRY_VERIFY(!hub.emulatorScanning);
        const EmulatorItem cache = hub.emulatorItems.at(3);
        QVERIFY(QDir(cache.path).removeRecursively()); // removed outside the program

        QSignalSpy spy(&hub, &AppProvider::changed);
        hub.deleteEmulatorItem(cache);
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(hub.emulatorItems.size(), 7);
        QCOMPARE(hub.emulatorItems.at(3).path, cache.path);
        QVERIFY(!hub.emulatorItems.at(3).isDeleting);
        // An optional, so that a delete that was tried and failed can be told from none tried.
        QCOMPARE(hub.emulatorItems.at(3).isDeleted, std::optional<bool>(false));
        QVERIFY(hub.todayRecords().isEmpty());
    }

    void hubEndsScanWhenAFolderCannotBeListed() {
        QUENRA_SKIP_WITHOUT_PERMISSIONS();
        QVERIFY(makeFixture());
        DatabaseService db;
        QVERIFY(db.init(m_root + "/data").isEmpty());
        AppProvider hub(&db);
        for (const QString &dir : {m_tmp.path(), m_root, m_sdk, m_sdk + "/system-images", m_profile})
            QFile::setPermissions(dir, QFile::Permissions(0x7755));
        // Held until the test returns, because the scan is still reading after scanEmulators() has
        // come back.
        UnreadableFolder locked(m_avd);
        if (!locked.active())
            QSKIP("cannot make a folder unreadable here");
        hub.scanEmulators();
        QTRY_VERIFY(!hub.emulatorScanning);
        QCOMPARE(hub.emulatorScanError, QStringLiteral("Could not read %1.").arg(native(m_avd)));
        QCOMPARE(hub.emulatorItems.size(), 5); // what the other folders hold
    }

    void cliPrintsItemsAsJson() {
        QVERIFY(makeFixture());
        QProcess cli;
        // The child inherits the variables init() set, so it scans the same fixture. QUENRA_CLI
        // has to hold the path of the program.
        cli.start(qEnvironmentVariable("QUENRA_CLI"), {"emulators", "--json"});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const auto doc = nlohmann::json::parse(cli.readAllStandardOutput().toStdString());
        QList<Row> rows;
        for (const auto &item : doc) {
            // Exactly four keys, so a field added to the output fails here until the test is told
            // of it.
            QCOMPARE(item.size(), size_t(4));
            rows.push_back({QString::fromStdString(item.at("name")), QString::fromStdString(item.at("type")),
                            item.at("sizeBytes").get<qint64>(), QString::fromStdString(item.at("path"))});
        }
        QCOMPARE(rows, fixtureRows());
    }

    // Only the emulators named go; without a name nothing is chosen for the user.
    void cliCleansTheNamedOnes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("planned"); // names, in the plan's order
        QTest::addColumn<QString>("error");
        QTest::newRow("one name") << QStringList{"Pixel_7.avd"} << 0 << QStringList{"Pixel_7.avd (AVD)"} << "";
        QTest::newRow("two names")
            << QStringList{"android-34", "cache"} << 0
            << QStringList{"android-34 (System Image)", "cache (Cache)"} << "";
        QTest::newRow("--all") << QStringList{"--all"} << 0
                               << QStringList{"android-33 (System Image)", "Pixel_7.avd (AVD)",
                                              "android-34 (System Image)", "build-cache (Cache)", ".temp (Cache)",
                                              "cache (Cache)", "Empty.avd (AVD)"}
                               << "";
        QTest::newRow("no name") << QStringList{} << 2 << QStringList{}
                                 << "quenra-cli: clean emulators needs the names to clean, or --all (found: ";
        QTest::newRow("unknown name") << QStringList{"Pixel_9"} << 2 << QStringList{}
                                      << "quenra-cli: unknown emulator: Pixel_9 (found: ";
        QTest::newRow("names and --all") << QStringList{"cache", "--all"} << 2 << QStringList{}
                                         << "quenra-cli: clean emulators takes names or --all, not both;";
    }
    void cliCleansTheNamedOnes() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QStringList, planned);
        QFETCH(QString, error);
        QVERIFY(makeFixture());
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("APPDATA", native(m_root + "/data"));
        cli.setProcessEnvironment(env);
        cli.start(qEnvironmentVariable("QUENRA_CLI"),
                  QStringList{"clean", "emulators"} + args + QStringList{"--dry-run", "--json"});
        QVERIFY(cli.waitForFinished(60000));
        const QByteArray err = cli.readAllStandardError().replace("\r\n", "\n");
        QCOMPARE(cli.exitCode(), status);
        if (status != 0) {
            QVERIFY2(err.startsWith(error.toUtf8()) && err.endsWith("; see quenra-cli clean --help\n"),
                     err.constData());
            // A usage error that lists the names lists every one found (in size order).
            if (error.endsWith("(found: ")) {
                // From "(found: a, b); see" this cuts the known start, keeps what stands before
                // the first closing bracket and splits it into a and b. The start is plain ASCII,
                // so its length in characters is also its length in bytes.
                QStringList found = QString::fromUtf8(err.mid(error.size())).section(u')', 0, 0).split(", ");
                found.sort();
                QCOMPARE(found, (QStringList{".temp", "Empty.avd", "Pixel_7.avd", "android-33", "android-34",
                                             "build-cache", "cache"}));
            }
            return;
        }
        const auto doc = nlohmann::json::parse(cli.readAllStandardOutput().toStdString());
        QStringList names;
        for (const auto &item : doc.at("planned"))
            names << QString::fromStdString(item.at("name"));
        names.sort();
        planned.sort();
        QCOMPARE(names, planned);
        // A dry run leaves the files alone, also in the rows whose plan names Pixel_7.avd.
        QVERIFY(QFile::exists(m_avd + "/Pixel_7.avd/config.ini"));
    }
};

QTEST_GUILESS_MAIN(TestEmulators)
#include "tst_emulators.moc"
