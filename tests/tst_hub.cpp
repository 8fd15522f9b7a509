/*
 * Drives AppProvider's scan runs with a fake producer, and checks its defaults, default scan path,
 * blocking helper and clean records. A Feature holds the service, slot, state and result list of
 * one run, and makeRun binds them into the ScanRun that startRun takes. Numbers pass from the
 * producer through the sink to the GUI thread, which appends them to the list and emits changed,
 * so a test has to spin the event loop (QTRY_ macros or qWait) to see progress. Semaphores fix the
 * order in which producer and GUI thread move.
 */
#include "hub/app_provider.h"
#include "test_support.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace quenra;
using namespace quenra::test;

namespace {

// A stoppable producer that hands out numbers, optionally waiting for a gate first.
struct CountingService : Cancellable {
    // Takes one gate permit per number, before looking at the cancel flag, so a producer blocked
    // here notices a stop only once another permit arrives. With ignoreCancel it disregards both
    // the flag and a false answer from the sink, and offers the full count.
    void produce(const Sink<int> &sink, int from, int count, QSemaphore *gate = nullptr,
                 bool ignoreCancel = false) {
        for (int i = from; i < from + count; ++i) {
            if (gate)
                gate->acquire();
            if (!ignoreCancel && isCancelled())
                return;
            if (!sink(i) && !ignoreCancel)
                return;
        }
    }
};

struct Feature {
    CountingService service;
    RunSlot slot;
    ScanState state = ScanState::idle;
    QList<int> results;
    int finished = 0;
};

// The lambdas hold f by reference, so the Feature has to exist for as long as the hub may still
// call them.
ScanRun<int> makeRun(Feature &f, std::function<void(const Sink<int> &)> produce) {
    ScanRun<int> run;
    run.service = &f.service;
    run.state = &f.state;
    run.slot = &f.slot;
    run.clear = [&f] { f.results.clear(); };
    run.produce = std::move(produce);
    run.take = [&f](int &&v) { f.results.append(v); };
    run.finish = [&f] { ++f.finished; };
    return run;
}

} // namespace

class TestHub : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Declared after m_tmp, so it is destroyed before the temporary directory is removed.
    DatabaseService m_db;

private slots:
    void initTestCase() { QCOMPARE(m_db.init(m_tmp.path()), QString()); }

    void freshHubIsIdleAndEmpty() {
        AppProvider hub(&m_db);
        for (ScanState s : {hub.projectScanState, hub.storageScanState, hub.dupScanState, hub.largeFileScanState,
                            hub.gitScanState, hub.laravelScanState, hub.fastScanState})
            QCOMPARE(s, ScanState::idle);
        QVERIFY(hub.sortBySize);
        QCOMPARE(hub.aiMessage, QString(""));
        QVERIFY(!hub.aiBusy);
        QVERIFY(!hub.monitoring);
        QVERIFY(!hub.systemScanning && !hub.startupLoading && !hub.emulatorScanning);
        QVERIFY(hub.cleaningProjects.isEmpty() && hub.laravelMessages.isEmpty());
        QVERIFY(!hub.fastScanFilter.has_value());
    }

    void defaultScanPath_data() {
        QTest::addColumn<bool>("set");
        QTest::newRow("USERPROFILE set") << true;
        QTest::newRow("USERPROFILE unset") << false;
    }
    void defaultScanPath() {
        QFETCH(bool, set);
        EnvGuard env("USERPROFILE", "C:\\Users\\dev", !set);
#ifdef _WIN32
        const QString fallback = "C:\\Users";
#else
        const QString fallback = QDir::homePath();
#endif
        QCOMPARE(AppProvider::defaultScanPath(), set ? QString("C:\\Users\\dev") : fallback);
    }

    void runTakesResultsInOrderAndNotifiesEach() {
        AppProvider hub(&m_db);
        Feature f;
        // A leftover from an earlier run: without the clear step the final list would begin with
        // 99.
        f.results = {99};
        QSignalSpy changed(&hub, &AppProvider::changed);
        QList<ScanState> states;
        connect(&hub, &AppProvider::changed, this, [&] { states.append(f.state); });
        hub.startRun(makeRun(f, [&f](const Sink<int> &sink) { f.service.produce(sink, 1, 5); }));
        QCOMPARE(f.state, ScanState::idle); // nothing happens before the 50 ms hand-over
        QTRY_COMPARE(f.state, ScanState::done);
        QCOMPARE(f.results, QList<int>({1, 2, 3, 4, 5}));
        QCOMPARE(f.finished, 1);
        // scanning, one per result, done
        QCOMPARE(changed.size(), 7);
        QCOMPARE(states.first(), ScanState::scanning);
        QCOMPARE(states.last(), ScanState::done);
    }

    // The first result opens the gate from inside the changed signal. The producer then sends 2
    // and 3 and returns at once, so the end of the run follows close behind them. The list is
    // copied at the first done signal, which shows whether done overtook a result.
    void resultsHeldBackComeBeforeDone() {
        AppProvider hub(&m_db);
        Feature f;
        QSemaphore gate;
        QList<int> atDone;
        bool doneSeen = false, released = false;
        connect(&hub, &AppProvider::changed, this, [&] {
            if (f.results.size() == 1 && !released) {
                released = true;
                gate.release(); // the next results come right after the GUI thread took the first
            }
            if (f.state == ScanState::done && !doneSeen) {
                doneSeen = true;
                atDone = f.results;
            }
        });
        hub.startRun(makeRun(f, [&](const Sink<int> &sink) {
            sink(1);
            gate.acquire();
            sink(2);
            sink(3);
        }));
        QTRY_VERIFY(doneSeen);
        QCOMPARE(atDone, QList<int>({1, 2, 3}));
        QCOMPARE(f.finished, 1);
    }

    void supersededRunAddsNothing() {
        AppProvider hub(&m_db);
        Feature f;
        QSemaphore gate;
        // The first run is stuck in a long step that never looks at the cancel flag.
        hub.startRun(makeRun(f, [&](const Sink<int> &sink) { f.service.produce(sink, 100, 3, &gate, true); }));
        // Waits until the first run is past its hand-over delay, so the second start replaces a
        // run in progress and not one still pending.
        QTRY_COMPARE(f.state, ScanState::scanning);
        hub.startRun(makeRun(f, [&](const Sink<int> &sink) { f.service.produce(sink, 1, 3); }));
        QTRY_COMPARE(f.finished, 1);
        QCOMPARE(f.state, ScanState::done);
        gate.release(3); // the old run wakes up and tries to deliver
        // Spins the event loop so that a late 100, 101 or 102, or a second finish call, would have
        // time to show up.
        QTest::qWait(100);
        QCOMPARE(f.results, QList<int>({1, 2, 3}));
        QCOMPARE(f.finished, 1);
    }

    void stopSetsDoneAtOnceAndTheRunFinishes() {
        AppProvider hub(&m_db);
        Feature f;
        QSemaphore gate;
        hub.startRun(makeRun(f, [&](const Sink<int> &sink) { f.service.produce(sink, 1, 1000, &gate); }));
        QTRY_COMPARE(f.state, ScanState::scanning);
        // Two permits give results 1 and 2, then the producer blocks on its third acquire.
        gate.release(2);
        QTRY_COMPARE(f.results.size(), 2);
        // Created after the two results were taken, so it counts just the signal sent by the stop
        // itself.
        QSignalSpy changed(&hub, &AppProvider::changed);
        hub.stopRun(f.service, f.state);
        QCOMPARE(f.state, ScanState::done);
        QCOMPARE(changed.size(), 1);
        // The stop does not wake a producer blocked on the gate. It needs a permit to reach its
        // cancel check and return, and finish is still expected after that.
        gate.release(1000);
        QTRY_COMPARE(f.finished, 1);
        QCOMPARE(f.state, ScanState::done);
        QVERIFY(f.results.size() <= 3);
    }

    // Results waiting to be handed over when Stop comes are dropped: the list stays as the
    // user saw it when pressing Stop.
    void stopDropsResultsNotYetTaken() {
        AppProvider hub(&m_db);
        Feature f;
        QSemaphore produced;
        QSemaphore gate;
        hub.startRun(makeRun(f, [&](const Sink<int> &sink) {
            sink(1);
            gate.acquire();
            for (int i = 2; i <= 50; ++i)
                sink(i);
            produced.release();
            // Keeps the producer from returning, so the stop hits a run that is still open with 49
            // results queued.
            gate.acquire();
        }));
        QTRY_COMPARE(f.results, QList<int>{1});
        gate.release();
        // The GUI thread takes nothing while it waits here: 2 to 50 are still on their way.
        QVERIFY(produced.tryAcquire(1, 5000));
        hub.stopRun(f.service, f.state);
        gate.release();
        QTRY_COMPARE(f.finished, 1);
        QCOMPARE(f.results, QList<int>{1});
        QCOMPARE(f.state, ScanState::done);
    }

    void stopWithoutARunSetsDone() {
        AppProvider hub(&m_db);
        Feature f;
        hub.stopRun(f.service, f.state);
        QCOMPARE(f.state, ScanState::done);
    }

    // An exception in the producer must not escape the run: the 7 sent before the throw is kept
    // and the state still reaches done.
    void failingProducerEndsDoneWithResultsSoFar() {
        AppProvider hub(&m_db);
        Feature f;
        hub.startRun(makeRun(f, [](const Sink<int> &sink) {
            sink(7);
            throw std::runtime_error("disk on fire");
        }));
        QTRY_COMPARE(f.state, ScanState::done);
        QCOMPARE(f.results, QList<int>({7}));
    }

    void runBlockingDeliversOnTheGuiThread() {
        AppProvider hub(&m_db);
        QThread *seenOn = nullptr;
        int value = 0;
        // The first callable returns the value and the second receives it. Delivery needs the
        // event loop, which QTRY_COMPARE spins. Both variables are set in the same call, so seenOn
        // is valid once value is 42.
        hub.runBlocking([] { return 42; }, [&](int v) {
            value = v;
            seenOn = QThread::currentThread();
        });
        QTRY_COMPARE(value, 42);
        QCOMPARE(seenOn, QThread::currentThread());
    }

    // Uses its own database, because the counts of records and day summaries below would be upset
    // by entries from other tests. The two cleans add up to 5000 + 250 = 5250 and fall into one
    // day summary.
    void recordCleanRaisesTodayAndLifetime() {
        QTemporaryDir tmp;
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        AppProvider hub(&db);
        const qint64 before = hub.lifetimeSpaceFreed();
        hub._recordClean("my_app", "flutter", 5000, "/w/my_app");
        hub._recordClean("other", "git", 250, "");
        QCOMPARE(hub.todaySpaceFreed(), 5250);
        QCOMPARE(hub.lifetimeSpaceFreed(), before + 5250);
        QCOMPARE(hub.todayRecords().size(), 2);
        const CleanRecord newest = hub.todayRecords().first();
        QVERIFY(QRegularExpression("^\\d{13}_-?\\d+$").match(newest.id).hasMatch());
        QCOMPARE(hub.daySummaries().size(), 1);
        QCOMPARE(hub.daySummaries().first().totalFreed, 5250);
        // Has to come before the second DatabaseService opens the same directory, which must find
        // both cleans on disk.
        db.flush();
        DatabaseService reread;
        QCOMPARE(reread.init(tmp.path()), QString());
        QCOMPARE(reread.getLifetimeSpaceFreed(), before + 5250);
    }
};

QTEST_GUILESS_MAIN(TestHub)
#include "tst_hub.moc"
