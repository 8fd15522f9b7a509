#include "platform/single_instance.h"

#include <QDateTime>
#include <QFile>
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

    // An instance killed before it wrote its owner into the lock does not keep others out.
    void ownerlessLockIsTakenOver() {
        QTemporaryDir dir;
        const QString lock = dir.filePath("instance.lock");
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime));
        file.close();
        SingleInstance next(dir.path());
        QVERIFY(next.claim());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
