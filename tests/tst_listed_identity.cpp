#include "emulators/emulator_cleaner_service.h"
#include "fastscan/fast_scan_service.h"
#include "fs/safe_delete.h"
#include "hub/app_provider.h"
#include "store/database_service.h"
#include "system_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <thread>

using namespace quenra;
using namespace quenra::test;

namespace {

enum class Cleaner { FastScan, System, Emulator };
enum class Moment { BeforeTheClean, AsItOpens };

} // namespace

Q_DECLARE_METATYPE(Cleaner)
Q_DECLARE_METATYPE(Moment)

namespace {

bool await(const QFuture<void> &future) {
    QFuture<void> f = future;
    return QTest::qWaitFor([&] { return f.isFinished(); }, 20000);
}

// One listed location whose folder on the way (swapped) is later replaced by a link to a twin
// holding a folder of the same name with a file (victim) that must survive.
struct Case {
    QString swapped;
    QString listedFile; // inside the location, to be cleaned
    QString victim;     // the twin's file at the same place
};

Case makeCase(Cleaner cleaner, const SystemFixture &f) {
    const QString twin = f.tmp.filePath("twin");
    switch (cleaner) {
    case Cleaner::FastScan:
        return {f.local + "/pip", f.local + "/pip/cache/blob", twin + "/cache/thesis.tex"};
    case Cleaner::System:
        return {f.roaming + "/Code", f.roaming + "/Code/Cache/blob", twin + "/Cache/thesis.tex"};
    case Cleaner::Emulator:
        return {f.profile + "/.android/avd", f.profile + "/.android/avd/Pixel.avd/disk.img",
                twin + "/Pixel.avd/thesis.tex"};
    }
    return {};
}

bool swapForLink(const Case &c, const QString &twin) {
    return QDir().rename(c.swapped, c.swapped + ".old") && makeLink(twin, c.swapped);
}

bool swapBack(const Case &c) {
    return QFile::remove(c.swapped) && QDir().rename(c.swapped + ".old", c.swapped);
}

} // namespace

class TestListedIdentity : public QObject {
    Q_OBJECT

    // Lists the case's location the way its cleaner does, runs between() and cleans it;
    // returns what the clean reported as failed (empty when it reported success).
    QString listThenClean(Cleaner cleaner, const SystemFixture &f, const Case &c,
                          const std::function<void()> &between) {
        switch (cleaner) {
        case Cleaner::FastScan: {
            FastScanService service;
            std::optional<FastScanItem> listed;
            service.fastScan({}, [&](FastScanItem item) {
                if (item.path == QDir::toNativeSeparators(f.local + "/pip/cache"))
                    listed = item;
                return true;
            });
            if (!listed)
                return QStringLiteral("not listed");
            between();
            const FolderCleanResult r = FastScanService::cleanPath(listed->path, listed->identity);
            return r.failures.isEmpty() && r.refusal.isEmpty() ? QString() : (r.refusal + r.failures.join(u'\n'));
        }
        case Cleaner::System: {
            QTemporaryDir data;
            DatabaseService db;
            db.init(data.path());
            AppProvider hub(&db);
            if (!await(hub.initSystemTargets()))
                return QStringLiteral("not measured");
            between();
            if (!await(hub.cleanSystemTarget(QStringLiteral("vscode_cache"))))
                return QStringLiteral("not finished");
            const CleanTarget *t = hub.systemTarget(QStringLiteral("vscode_cache"));
            const QString message = t->resultMessage.value_or(QString());
            return message.contains(u'\n') || t->isCleaned != true ? message : QString();
        }
        case Cleaner::Emulator: {
            EmulatorCleanerService service;
            for (const EmulatorItem &item : service.scan()) {
                if (item.name != u"Pixel.avd")
                    continue;
                between();
                const auto [ok, message] = service.deleteItem(item);
                return ok ? QString() : message;
            }
            return QStringLiteral("not listed");
        }
        }
        return {};
    }

private slots:
    void swappedFolderOnTheWayIsRefused_data() {
        QTest::addColumn<Cleaner>("cleaner");
        QTest::addColumn<Moment>("moment");
        for (const auto &[name, cleaner] : {std::pair{"fast scan", Cleaner::FastScan},
                                            std::pair{"system", Cleaner::System},
                                            std::pair{"emulators", Cleaner::Emulator}}) {
            QTest::addRow("%s, after the listing", name) << cleaner << Moment::BeforeTheClean;
            QTest::addRow("%s, as the folder is opened", name) << cleaner << Moment::AsItOpens;
        }
    }
    void swappedFolderOnTheWayIsRefused() {
        QFETCH(Cleaner, cleaner);
        QFETCH(Moment, moment);
        SystemFixture f;
        f.fakePowershell();
        EnvGuard avd("ANDROID_AVD_HOME", {}, true), home("ANDROID_HOME", {}, true),
            root("ANDROID_SDK_ROOT", {}, true);
        const QString twin = f.tmp.filePath("twin");
        const Case c = makeCase(cleaner, f);
        writeFile(c.listedFile, 500);
        writeFile(c.victim, 300);
        if (const char *why = whyNoLinks())
            QSKIP(why);

        bool swapped = false;
        fs::RemoveHooks hooks;
        hooks.beforeOpenFolder = [&](const fs::NativeString &) {
            if (!swapped)
                swapped = swapForLink(c, twin);
        };
        const QString failure = listThenClean(cleaner, f, c, [&] {
            if (moment == Moment::BeforeTheClean)
                swapped = swapForLink(c, twin);
            else
                fs::SafeDelete::setTestHooks(&hooks);
        });
        fs::SafeDelete::setTestHooks(nullptr);
        QVERIFY(swapped);
        QVERIFY2(QFile::exists(c.victim), qPrintable(failure));
        QVERIFY2(!failure.isEmpty(), "a clean that did not happen is reported as done");
        if (moment == Moment::BeforeTheClean)
            QVERIFY2(failure.contains(QStringLiteral("changed since the scan")), qPrintable(failure));
        QVERIFY(swapBack(c));
        QVERIFY(QFile::exists(c.listedFile)); // refused whole: the listed folder was not touched either
    }

    // A catalogue location reached through a link below its base is not the cache the row
    // names: the scan does not follow it. The location itself may be a link (a moved cache).
    void scanDoesNotFollowALinkOnTheWay_data() {
        QTest::addColumn<QString>("link"); // below LOCALAPPDATA, leading to the twin
        QTest::addColumn<bool>("listed");
        QTest::newRow("folder on the way") << "pip" << false;
        QTest::newRow("the location itself") << "Ollama" << true;
    }
    void scanDoesNotFollowALinkOnTheWay() {
        QFETCH(QString, link);
        QFETCH(bool, listed);
        SystemFixture f;
        writeFile(f.tmp.filePath("twin/cache/thesis.tex"), 300);
        makeDir(f.local);
        QUENRA_LINK_OR_SKIP(f.tmp.filePath("twin"), f.local + u'/' + link);
        FastScanService service;
        QStringList names;
        service.fastScan({}, [&](FastScanItem item) {
            names << item.name;
            return true;
        });
        QCOMPARE(names.contains(link == u"pip" ? "pip Cache" : "Ollama Cache"), listed);
    }

    // A second thread swaps the folder on the way for a link and back as fast as it can while
    // the clean runs; counted over many rounds, the twin must never lose its file.
    void swapRaceNeverReachesTheTwin() {
        SystemFixture f;
        if (const char *why = whyNoLinks())
            QSKIP(why);
        const QString twin = f.tmp.filePath("twin");
        const Case c = makeCase(Cleaner::FastScan, f);
        constexpr int kRounds = 300;
        int damaged = 0, cleaned = 0;
        for (int round = 0; round < kRounds; ++round) {
            writeFile(c.listedFile, 500);
            writeFile(c.victim, 300);
            std::atomic<bool> stop{false};
            std::thread swapper;
            listThenClean(Cleaner::FastScan, f, c, [&] {
                swapper = std::thread([&] {
                    while (!stop.load()) {
                        if (swapForLink(c, twin))
                            swapBack(c);
                    }
                });
            });
            stop = true;
            swapper.join();
            if (QFileInfo(c.swapped).isSymLink())
                QVERIFY(swapBack(c));
            damaged += QFile::exists(c.victim) ? 0 : 1;
            cleaned += QFile::exists(c.listedFile) ? 0 : 1;
        }
        qInfo("%d rounds, %d cleaned, the twin damaged in %d", kRounds, cleaned, damaged);
        QCOMPARE(damaged, 0);
    }
};

QTEST_GUILESS_MAIN(TestListedIdentity)
#include "tst_listed_identity.moc"
