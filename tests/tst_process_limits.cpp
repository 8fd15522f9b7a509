#include "fake_tool.h"
#include "platform/process_runner.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace quenra;
using namespace quenra::test;

class TestProcessLimits : public QObject {
    Q_OBJECT

    QTemporaryDir m_bin;

private slots:
    void initTestCase() {
        QVERIFY(m_bin.isValid());
        // The Windows fake has no shell: it copies out a file this big, and waits while a file
        // that is never removed exists.
        writeFile(m_bin.filePath("big"), 40000000);
        writeFile(m_bin.filePath("forever"), 0);
    }

    // Every way a run ends, from a stand-in tool: what it gave and why it was ended.
    void runEndings_data() {
        QTest::addColumn<QByteArray>("sh");
        QTest::addColumn<QByteArray>("steps"); // the Windows fake's, with BIN for its folder
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("error"); // empty: ran to its end
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("both outputs") << QByteArray("echo out; echo err >&2; exit 3")
                                      << QByteArray("out out\nerr err\nexit 3") << -1 << false << ""
                                      << "out\n"
                                      << "err\n";
        // 40 MB of output would otherwise all be kept.
        QTest::newRow("endless output") << QByteArray("head -c 40000000 /dev/zero; sleep 30")
                                        << QByteArray("out-file BIN/big\nwait-while BIN/forever") << -1
                                        << false << "tool wrote more than 16 MiB of output and was stopped"
                                        << ""
                                        << "";
        QTest::newRow("endless error output")
            << QByteArray("head -c 40000000 /dev/zero >&2; sleep 30")
            << QByteArray("err-file BIN/big\nwait-while BIN/forever") << -1 << false
            << "tool wrote more than 16 MiB of output and was stopped"
            << ""
            << "";
        // Long enough for a busy machine to start the tool and let it write (a program under
        // wine may take a second to start), as what it wrote before its time is kept.
        QTest::newRow("hangs past its time")
            << QByteArray("echo started; sleep 30") << QByteArray("out started\nwait-while BIN/forever")
            << 2500 << false << "tool did not finish within 2.5 s"
            << "started\n"
            << "";
        QTest::newRow("cancelled") << QByteArray("sleep 30") << QByteArray("wait-while BIN/forever") << -1
                                   << true << "Cancelled"
                                   << ""
                                   << "";
    }
    void runEndings() {
        QFETCH(QByteArray, sh);
        QFETCH(QByteArray, steps);
        QFETCH(int, timeoutMs);
        QFETCH(bool, cancelled);
        QFETCH(QString, error);
        QFETCH(QString, out);
        QFETCH(QString, err);
        writeFakeTool(m_bin.path(), "tool", sh, steps.replace("BIN", m_bin.path().toUtf8()));
        const PathPrefix path(m_bin.path());
        const std::atomic<bool> cancel{cancelled};
        const platform::ProcessResult r =
            platform::runProcess(QStringLiteral("tool"), {}, {}, timeoutMs, &cancel);
        QVERIFY(r.started);
        QCOMPARE(r.error, error);
        if (error.contains(QLatin1String("MiB"))) {
            // Kept up to the cap, however much one read brought.
            QVERIFY(r.out.size() + r.err.size() <= platform::kMaxOutputBytes);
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
