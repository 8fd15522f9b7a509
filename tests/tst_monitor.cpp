/*
 * Checks the monitor from the bottom up: the arithmetic on processor, memory and disk figures, the
 * parsing of the Linux /proc texts, the live figures, the hub that keeps them, and the command
 * line tool that prints them. The parsers get fixed text, so their results do not depend on the
 * machine; the live test then compares one real sample with /proc/meminfo and df. The hub tests
 * need a running event loop, because a started monitor delivers its samples later. The parser and
 * live tests are left out on Windows.
 */
#include "hub/app_provider.h"
#include "monitor/monitor_sampler.h"
#include "monitor/system_monitor_service.h"
#include "store/database_service.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cmath>

using namespace quenra;

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table, and the slot of the same name runs once per row, so each QFETCH must repeat a column's
// name and type exactly. The one temporary folder is shared by the hub tests, which is why each of
// them opens its database in a subfolder of its own.
class TestMonitor : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

private slots:
    // Load is the share of the elapsed total that was not idle. In the first row idle grows by 50
    // while the total grows by 100, which gives 50 percent. When the total has not moved there is
    // nothing to divide by, and -1 is expected instead of a load, so callers can tell it from a
    // real 0.
    void loadBetween_data() {
        QTest::addColumn<double>("idle1");
        QTest::addColumn<double>("total1");
        QTest::addColumn<double>("idle2");
        QTest::addColumn<double>("total2");
        QTest::addColumn<double>("load");
        QTest::newRow("half busy") << 100. << 1000. << 150. << 1100. << 50.;
        QTest::newRow("all idle") << 100. << 1000. << 200. << 1100. << 0.;
        QTest::newRow("all busy") << 100. << 1000. << 100. << 1100. << 100.;
        QTest::newRow("quarter busy") << 0. << 0. << 300. << 400. << 25.;
        QTest::newRow("no time passed") << 100. << 1000. << 100. << 1000. << -1.;
    }
    void loadBetween() {
        QFETCH(double, idle1);
        QFETCH(double, total1);
        QFETCH(double, idle2);
        QFETCH(double, total2);
        QFETCH(double, load);
        const monitor::CpuTimes a{std::uint64_t(idle1), std::uint64_t(total1)};
        const monitor::CpuTimes b{std::uint64_t(idle2), std::uint64_t(total2)};
        // QCOMPARE allows doubles only a tiny relative difference, so an expected 0 has to be met
        // exactly.
        QCOMPARE(monitor::loadBetween(a, b), load);
    }

#ifndef _WIN32
    // Idle time is idle plus iowait, here 1000 + 20 = 1020. The total adds the first eight fields,
    // 100 + 5 + 50 + 1000 + 20 + 3 + 2 + 1 = 1181; adding the guest field as well would count
    // those 7 ticks twice. Four fields are the least that is accepted.
    void procStat_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qulonglong>("idle");
        QTest::addColumn<qulonglong>("total");
        // user nice system idle iowait irq softirq steal guest guest_nice: guest is inside user
        QTest::newRow("current kernel")
            << QByteArray("cpu  100 5 50 1000 20 3 2 1 7 0\ncpu0 50 2 25 500 10 1 1 0 3 0\n") << true
            << 1020ull << 1181ull;
        QTest::newRow("old kernel, four fields") << QByteArray("cpu  10 0 5 85\n") << true << 85ull << 100ull;
        QTest::newRow("too few fields") << QByteArray("cpu  1 2 3\n") << false << 0ull << 0ull;
        // The sum over the processors stands on the line named exactly "cpu", so a prefix match
        // that took "cpu0" would fail here.
        QTest::newRow("per-processor line only") << QByteArray("cpu0 1 2 3 4\n") << false << 0ull << 0ull;
        QTest::newRow("empty") << QByteArray() << false << 0ull << 0ull;
    }
    void procStat() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(qulonglong, idle);
        QFETCH(qulonglong, total);
        monitor::CpuTimes times;
        // The view carries its own length, so the parser is given no more than the bytes of the
        // row, down to none at all.
        QCOMPARE(monitor::parseProcStat(std::string_view(text.constData(), size_t(text.size())), times), ok);
        // For refused text only the return value is a promise; what is left in the figures is not
        // checked.
        if (ok) {
            QCOMPARE(qulonglong(times.idle), idle);
            QCOMPARE(qulonglong(times.total), total);
        }
    }

    // MemAvailable is taken as it stands when the text has it. Without it, the figure is put
    // together from the free memory and the caches.
    void meminfo_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qulonglong>("totalKB");
        QTest::addColumn<qulonglong>("availableKB");
        QTest::newRow("available reported")
            << QByteArray(
                   "MemTotal:       16623616 kB\nMemFree:         1000000 kB\nMemAvailable:    8308736 kB\n"
                   "Buffers:          200000 kB\nCached:          3000000 kB\n")
            << true << 16623616ull << 8308736ull;
        // Available is 100 + 20 + 300 = 420 kB. SwapCached is there to catch a search for
        // "Cached:" that would also match the end of another name and bring in the 999.
        QTest::newRow("old kernel: free plus caches")
            << QByteArray("MemTotal:       1000 kB\nMemFree:         100 kB\nBuffers:          20 "
                          "kB\nCached:  300 kB\n"
                          "SwapCached:  999 kB\n")
            << true << 1000ull << 420ull;
        // Without a total no share can be worked out, so the text is refused even though an
        // available figure is present.
        QTest::newRow("no total") << QByteArray("MemFree:  100 kB\nMemAvailable: 200 kB\n") << false << 0ull
                                  << 0ull;
    }
    void meminfo() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(qulonglong, totalKB);
        QFETCH(qulonglong, availableKB);
        monitor::MemoryFigures memory;
        QCOMPARE(monitor::parseMeminfo(std::string_view(text.constData(), size_t(text.size())), memory), ok);
        if (ok) {
            QCOMPARE(qulonglong(memory.totalKB), totalKB);
            QCOMPARE(qulonglong(memory.availableKB), availableKB);
        }
    }
#endif

    // Used is total minus free, and the percentage is used over total: 237 - 100 = 137, and 137 /
    // 237 is about 57.8059 percent. A disk without capacity must give 0 and not the result of
    // dividing by zero.
    void diskFigures_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("free");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<double>("percent");
        QTest::newRow("partly used") << 237ll << 100ll << 137ll << 57.805907;
        QTest::newRow("no capacity") << 0ll << 0ll << 0ll << 0.;
        QTest::newRow("empty") << 500ll << 500ll << 0ll << 0.;
        QTest::newRow("full") << 500ll << 0ll << 500ll << 100.;
    }
    void diskFigures() {
        QFETCH(qint64, total);
        QFETCH(qint64, free);
        QFETCH(qint64, used);
        QFETCH(double, percent);
        const DiskInfo disk{QString(), "C:", total, free};
        QCOMPARE(disk.usedGB(), used);
        // The expected value is written to six decimals, which is too coarse for the near-exact
        // comparison of QCOMPARE, hence the tolerance.
        QVERIFY2(std::abs(disk.usedPercent() - percent) < 1e-4,
                 qPrintable(QString::number(disk.usedPercent())));
    }

    void memoryPercent_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<double>("percent");
        QTest::newRow("half") << 16234ll << 8117ll << 50.;
        // A total of 0 stands for a failed query and must give 0 percent, not a division by zero.
        QTest::newRow("query failed") << 0ll << 0ll << 0.;
    }
    void memoryPercent() {
        QFETCH(qint64, total);
        QFETCH(qint64, used);
        QFETCH(double, percent);
        SystemStats stats;
        stats.ramTotalMB = total;
        stats.ramUsedMB = used;
        QCOMPARE(stats.ramPercent(), percent);
    }

#ifndef _WIN32
    // Figures checked against the system's own reports: /proc/meminfo and df.
    void liveFiguresAgreeWithTheSystem() {
        const SystemStats stats = SystemMonitorService().getStats();
        QVERIFY(stats.cpuPercent >= 0 && stats.cpuPercent <= 100);

        qint64 memTotalKB = 0, memAvailableKB = 0;
        QFile meminfo("/proc/meminfo");
        QVERIFY(meminfo.open(QIODevice::ReadOnly));
        for (const QByteArray &line : meminfo.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "MemTotal:")
                memTotalKB = parts[1].toLongLong();
            if (parts.size() >= 2 && parts[0] == "MemAvailable:")
                memAvailableKB = parts[1].toLongLong();
        }
        // The sample holds whole megabytes, rounded to the nearest: 16623616 kB / 1024 is 16234
        // MB. The total does not change between the two readings, so it can be compared exactly.
        QCOMPARE(stats.ramTotalMB, std::llround(memTotalKB / 1024.0));
        const double usedNow = (memTotalKB - memAvailableKB) / 1024.0;
        // Memory use moves between the sample and this later reading, so a gap of up to 5 percent
        // of the total is accepted, about 812 MB on a machine with 16234 MB.
        QVERIFY2(std::abs(stats.ramUsedMB - usedNow) < 0.05 * stats.ramTotalMB,
                 qPrintable(QStringLiteral("%1 vs %2").arg(stats.ramUsedMB).arg(usedNow)));

        // The disk list is searched by device name, because that is what the drive field holds on
        // this platform.
        const QByteArray rootDevice = QStorageInfo::root().device();
        const auto disk = std::find_if(stats.disks.begin(), stats.disks.end(), [&](const DiskInfo &d) {
            return d.drive == QString::fromLocal8Bit(rootDevice);
        });
        if (disk == stats.disks.end())
            QSKIP("the root folder is not on a block device here");
        QProcess df;
        df.start("df", {"-B1", "--output=size,avail", "/"});
        QVERIFY(df.waitForFinished(30000));
        // The first line df prints is its heading, so the figures are on the line at index 1.
        // simplified() folds the padding between the columns into single blanks, which leaves
        // exactly two parts.
        const QList<QByteArray> figures =
            df.readAllStandardOutput().split('\n').value(1).simplified().split(' ');
        QCOMPARE(figures.size(), 2);
        const double gib = 1073741824.0;
        // The sample keeps whole gigabytes while df gives bytes, so a difference of up to 1 covers
        // the rounding.
        QVERIFY(std::abs(disk->totalGB - figures[0].toLongLong() / gib) <= 1);
        // Free is what the user may still write, as df's "available": without reserved blocks.
        QVERIFY2(std::abs(disk->freeGB - figures[1].toLongLong() / gib) <= 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(disk->freeGB).arg(figures[1].toLongLong() / gib)));
    }
#endif

    // Feeds the hub 61 samples numbered by their load, one more than it keeps. Sample 1 must drop
    // out, leaving 2 to 61 with the oldest first, and the signal must come once per sample, also
    // for the one that pushes another out.
    void historyKeepsTheNewestSixty() {
        DatabaseService db;
        QVERIFY(db.init(m_tmp.path() + "/history").isEmpty());
        AppProvider hub(&db);
        QSignalSpy spy(&hub, &AppProvider::changed);
        for (int i = 1; i <= 61; ++i) {
            SystemStats stats;
            stats.cpuPercent = i;
            hub._takeStats(stats);
        }
        QCOMPARE(spy.count(), 61);
        QCOMPARE(hub.statsHistory.size(), 60);
        QCOMPARE(hub.statsHistory.first().cpuPercent, 2.0);
        QCOMPARE(hub.statsHistory.last().cpuPercent, 61.0);
        QCOMPARE(hub.currentStats->cpuPercent, 61.0);
    }

    // Follows one monitor through its life: started, first sample in, timer ticking, started again
    // without effect, and stopped.
    void startSamplesThenTicks() {
        DatabaseService db;
        QVERIFY(db.init(m_tmp.path() + "/start").isEmpty());
        AppProvider hub(&db);
        QSignalSpy spy(&hub, &AppProvider::changed);
        hub.startMonitor();
        QVERIFY(hub.monitoring);
        QCOMPARE(spy.count(), 1);
        // Only the running flag and one signal are due as soon as startMonitor() returns. The
        // timer appears once the first sample is in, so the event loop has to run before it can be
        // checked.
        QTRY_VERIFY(hub.monitorTimer);
        QVERIFY(hub.currentStats.has_value());
        QCOMPARE(hub.statsHistory.size(), 1);
        QCOMPARE(hub.monitorTimer->interval(), AppProvider::kMonitorPeriodMs);
        QVERIFY(hub.monitorTimer->isActive());

        // The pointer and the signal count are noted here, so that the second start can be shown
        // to replace nothing and announce nothing.
        QTimer *timer = hub.monitorTimer;
        const int notified = spy.count();
        hub.startMonitor(); // already running: nothing happens
        QCOMPARE(hub.monitorTimer, timer);
        // Counting the child timers also finds a second one that monitorTimer does not point to.
        QCOMPARE(hub.findChildren<QTimer *>().size(), 1);
        QCOMPARE(spy.count(), notified);

        QTRY_COMPARE_WITH_TIMEOUT(hub.statsHistory.size(), 2, 10000); // the timer's sample

        hub.stopMonitor();
        QVERIFY(!hub.monitoring);
        QVERIFY(!hub.monitorTimer);
        QVERIFY(hub.currentStats.has_value()); // the last figures stay
        QCOMPARE(hub.statsHistory.size(), 2);
    }

    void stopDuringTheFirstSampleLeavesItStopped() {
        DatabaseService db;
        QVERIFY(db.init(m_tmp.path() + "/stop").isEmpty());
        AppProvider hub(&db);
        hub.startMonitor();
        hub.stopMonitor();
        // Waiting for the sample comes first, since its arrival is the moment at which a timer
        // could wrongly be created. Checked earlier, the lines below would pass without proving
        // anything.
        QTRY_COMPARE(hub.statsHistory.size(), 1); // the sample in flight still lands
        QVERIFY(!hub.monitoring);
        QVERIFY(!hub.monitorTimer);
        QVERIFY(hub.findChildren<QTimer *>().isEmpty());

        // Stop and start again while the first sample is out: exactly one timer afterwards.
        hub.startMonitor();
        hub.stopMonitor();
        hub.startMonitor();
        // One sample is left from the first part and two more are awaited, which makes 3.
        QTRY_COMPARE(hub.statsHistory.size(), 3);
        QVERIFY(hub.monitoring);
        QVERIFY(hub.monitorTimer);
        QCOMPARE(hub.findChildren<QTimer *>().size(), 1);
    }

    // A sample count that is zero or not a number, or an argument the command does not know, must
    // end with exit code 2 and no samples.
    void cliSamples_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("samples");
        QTest::newRow("default one") << QStringList{} << 0 << 1;
        QTest::newRow("two") << QStringList{"--samples", "2"} << 0 << 2;
        QTest::newRow("zero") << QStringList{"--samples", "0"} << 2 << 0;
        QTest::newRow("not a number") << QStringList{"--samples", "many"} << 2 << 0;
        QTest::newRow("stray argument") << QStringList{"C:"} << 2 << 0;
    }
    void cliSamples() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(int, samples);
        QProcess cli;
        // The program under test is named by the QUENRA_CLI environment variable, which has to be
        // set for this test to run.
        cli.start(qEnvironmentVariable("QUENRA_CLI"), QStringList{"monitor", "--json"} + args);
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), exitCode);
        // A failed run must leave standard output empty, so that a script reading JSON never gets
        // half a document; the message goes to standard error.
        if (exitCode != 0) {
            QVERIFY(cli.readAllStandardOutput().isEmpty());
            QVERIFY(cli.readAllStandardError().startsWith("quenra-cli: "));
            return;
        }
        // ordered_json keeps the keys as they were written. The plain json type sorts them, and
        // the check of their order below would then compare the wrong thing.
        const auto doc = nlohmann::ordered_json::parse(cli.readAllStandardOutput().toStdString());
        QCOMPARE(int(doc.size()), samples);
        for (const auto &sample : doc) {
            QStringList keys;
            for (const auto &[key, value] : sample.items())
                keys << QString::fromStdString(key);
            QCOMPARE(keys, (QStringList{"cpuPercent", "ramTotalMB", "ramUsedMB", "disks"}));
            QVERIFY(sample["cpuPercent"].get<double>() >= 0 && sample["cpuPercent"].get<double>() <= 100);
            QVERIFY(sample["ramTotalMB"].get<qint64>() > 0);
            QVERIFY(sample["ramUsedMB"].get<qint64>() <= sample["ramTotalMB"].get<qint64>());
            for (const auto &disk : sample["disks"]) {
                QCOMPARE(int(disk.size()), 4);
                QVERIFY(disk["freeGB"].get<qint64>() <= disk["totalGB"].get<qint64>());
            }
        }
    }

    // The cost of one sample once the monitor runs (no timing is asserted).
    void sampleCost() {
        SystemMonitorService service;
        // One sample is taken before measuring, so that whatever the first call alone has to set
        // up is not counted.
        service.getStats();
        QBENCHMARK {
            service.getStats();
        }
    }
};

// The hub's timers and signals need an application object with an event loop, but nothing here
// needs a window, so the tests also run without a display.
QTEST_GUILESS_MAIN(TestMonitor)
#include "tst_monitor.moc"
