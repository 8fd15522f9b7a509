#include "platform/process_runner.h"

#include <QTest>

#include <atomic>

using namespace quenra;

class TestProcessLimits : public QObject {
    Q_OBJECT

private slots:
    // Every way a run ends, from a shell script: what it gave and why it was ended.
    void runEndings_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("error"); // empty: ran to its end
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("both outputs") << "echo out; echo err >&2; exit 3" << -1 << false << ""
                                      << "out\n"
                                      << "err\n";
        // 40 MB of output would otherwise all be kept.
        QTest::newRow("endless output") << "head -c 40000000 /dev/zero; sleep 30" << -1 << false
                                        << "sh wrote more than 16 MiB of output and was stopped"
                                        << ""
                                        << "";
        QTest::newRow("endless error output") << "head -c 40000000 /dev/zero >&2; sleep 30" << -1 << false
                                              << "sh wrote more than 16 MiB of output and was stopped"
                                              << ""
                                              << "";
        QTest::newRow("hangs past its time")
            << "echo started; sleep 30" << 300 << false << "sh did not finish within 0.3 s"
            << "started\n"
            << "";
        QTest::newRow("cancelled") << "sleep 30" << -1 << true << "Cancelled"
                                   << ""
                                   << "";
    }
    void runEndings() {
        QFETCH(QString, script);
        QFETCH(int, timeoutMs);
        QFETCH(bool, cancelled);
        QFETCH(QString, error);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const std::atomic<bool> cancel{cancelled};
        const platform::ProcessResult r = platform::runProcess(
            QStringLiteral("sh"), {QStringLiteral("-c"), script}, {}, timeoutMs, &cancel);
        QVERIFY(r.started);
        QCOMPARE(r.error, error);
        if (error.contains(QLatin1String("MiB"))) {
            // Kept up to the cap, give or take what one read brings.
            QVERIFY(r.out.size() + r.err.size() <= platform::kMaxOutputBytes + 1024 * 1024);
            return;
        }
        QCOMPARE(r.out, out);
        QCOMPARE(r.err, err);
        if (error.isEmpty())
            QCOMPARE(r.exitCode, 3);
    }
};

QTEST_GUILESS_MAIN(TestProcessLimits)
#include "tst_process_limits.moc"
