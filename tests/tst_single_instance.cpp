#include "platform/single_instance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    // A second start on the same data folder is refused and brings the first to the front;
    // another folder is free, and the folder is free again once the first has ended.
    void onePerDataFolder() {
        QTemporaryDir one, two;
        auto first = std::make_unique<SingleInstance>(one.path());
        QVERIFY(first->claim());
        QSignalSpy shown(first.get(), &SingleInstance::activationRequested);

        SingleInstance second(one.path());
        QVERIFY(!second.claim());
        QTRY_COMPARE(shown.size(), 1);

        SingleInstance elsewhere(two.path());
        QVERIFY(elsewhere.claim());

        first.reset();
        SingleInstance later(one.path());
        QVERIFY(later.claim());
    }

    // The mark the installer looks for exists while any app runs, on any data folder, and
    // goes with the last one; a refused second start leaves nothing behind.
    void runningMarkLastsWhileAnyAppRuns() {
#ifndef Q_OS_WIN
        QSKIP("the mark is a Windows named mutex");
#endif
        QTemporaryDir one, two;
        QVERIFY(!SingleInstance::anyRunning());
        auto first = std::make_unique<SingleInstance>(one.path());
        QVERIFY(!SingleInstance::anyRunning()); // made, not yet claimed
        QVERIFY(first->claim());
        QVERIFY(SingleInstance::anyRunning());
        auto second = std::make_unique<SingleInstance>(two.path());
        QVERIFY(second->claim());
        {
            SingleInstance refused(one.path());
            QVERIFY(!refused.claim());
        }
        first.reset();
        QVERIFY(SingleInstance::anyRunning());
        second.reset();
        QVERIFY(!SingleInstance::anyRunning());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
