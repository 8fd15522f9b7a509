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
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
