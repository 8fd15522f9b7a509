#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra::test;

// The progress line on a terminal, and a read-only verb stopped while it works. The fixtures are
// sparse copies of one content: comparing them reads gigabytes that take no disk.

namespace {

// count sparse files of size bytes each, all alike, under root.
void makeCopies(const QString &root, int count, qint64 size) {
    for (int i = 0; i < count; ++i) {
        writeFile(QStringLiteral("%1/a folder with a rather long name to be cut short/copy %2.bin").arg(root).arg(i),
                  QByteArray());
        QFile f(QStringLiteral("%1/a folder with a rather long name to be cut short/copy %2.bin").arg(root).arg(i));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(size));
    }
}

QProcessEnvironment cliEnvironment(const QString &data) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("APPDATA", data); // the digest cache must not know the copies
    env.remove("NO_COLOR");
    return env;
}

} // namespace

class TestCliProgress : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
#ifdef _WIN32
        QSKIP("POSIX signals and terminals");
#endif
        QVERIFY2(!qEnvironmentVariable("QUENRA_CLI").isEmpty(), "run through ctest");
    }

    // Interrupted, a walking verb prints what it has, says so on standard error (nothing else
    // there, no progress line) and exits 130, soon after the signal.
    void stoppedIsNotComplete_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("signal");
        QTest::newRow("dupes, Ctrl-C") << QStringList{"dupes", "@", "--json"} << "INT";
        QTest::newRow("dupes, SIGTERM") << QStringList{"dupes", "@"} << "TERM";
        QTest::newRow("monitor, Ctrl-C") << QStringList{"monitor", "--samples", "20", "--json"} << "INT";
    }
    void stoppedIsNotComplete() {
        QFETCH(QStringList, args);
        QFETCH(QString, signal);
        QTemporaryDir dir;
        QTemporaryDir data;
        makeCopies(dir.path(), 4, 16LL << 30);
        args.replaceInStrings(QStringLiteral("@"), dir.path());
        QProcess p;
        p.setProcessEnvironment(cliEnvironment(data.path()));
        p.start(qEnvironmentVariable("QUENRA_CLI"), args);
        QVERIFY(p.waitForStarted());
        QTest::qWait(700);
        QCOMPARE(p.state(), QProcess::Running);
        QProcess::execute("kill", {"-" + signal, QString::number(p.processId())});
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        QVERIFY2(p.waitForFinished(20000), "ends after the signal");
        QVERIFY2(sinceSignal.elapsed() < 10000, "ends soon after the signal, not when the work is done");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 130);
        QCOMPARE(p.readAllStandardError(), QByteArray("quenra-cli: Stopped — partial results\n"));
        const QByteArray out = p.readAllStandardOutput();
        if (args.contains("--json"))
            QVERIFY2(out.startsWith('[') && out.trimmed().endsWith(']'), out.constData());
        if (args.first() == u"monitor")
            QVERIFY2(out.contains("cpuPercent"), "the samples taken are printed");
    }

    // On a terminal the line fits its width, moves while the copies are read, is plain text
    // where escapes are not wanted, and is erased at the end.
    void progressOnATerminal_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("noColor");
        QTest::newRow("60 columns") << 60 << "xterm" << "";
        QTest::newRow("200 columns") << 200 << "xterm" << "";
        QTest::newRow("TERM=dumb") << 60 << "dumb" << "";
        QTest::newRow("NO_COLOR") << 80 << "xterm" << "1";
    }
    void progressOnATerminal() {
        QFETCH(int, columns);
        QFETCH(QString, term);
        QFETCH(QString, noColor);
        if (QStandardPaths::findExecutable("script").isEmpty())
            QSKIP("script (util-linux) lends a terminal; not installed");
        QTemporaryDir dir;
        QTemporaryDir data;
        makeCopies(dir.path(), 3, 2LL << 30);
        QProcess p;
        QProcessEnvironment env = cliEnvironment(data.path());
        env.insert("TERM", term);
        if (!noColor.isEmpty())
            env.insert("NO_COLOR", noColor);
        p.setProcessEnvironment(env);
        p.start("script", {"-qec",
                           QStringLiteral("stty cols %1 rows 20; exec \"$QUENRA_CLI\" dupes '%2' >/dev/null")
                               .arg(columns)
                               .arg(dir.path()),
                           "/dev/null"});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QString shown = QString::fromUtf8(p.readAllStandardOutput());
        const bool escapes = term != u"dumb" && noColor.isEmpty();
        QCOMPARE(shown.contains(u'\x1b'), escapes);
        // Each drawing starts with a carriage return; the erasing ones hold nothing after it.
        const QStringList drawn =
            shown.split(QRegularExpression(QStringLiteral("\\r(\\x1b\\[2K|\\x1b\\[\\d+A\\x1b\\[J)?")), Qt::SkipEmptyParts);
        QStringList lines;
        for (const QString &d : drawn)
            if (!d.trimmed().isEmpty())
                lines << d;
        QVERIFY2(lines.size() >= 2, qPrintable(shown));
        QSet<QString> read;
        for (const QString &line : lines) {
            QVERIFY2(line.size() < columns, qPrintable(line));
            QVERIFY2(line.contains(QLatin1String("entries")) || line.contains(QLatin1String("comparing 3 files")),
                     qPrintable(line));
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("([\\d.]+ \\w?B) read")).match(line);
            if (m.hasMatch())
                read << m.captured(1);
        }
        QVERIFY2(read.size() >= 2, "the bytes read move while the copies are compared");
        // Nothing is left on the line at the end: the last thing written erases it.
        QVERIFY2(shown.endsWith(escapes ? QStringLiteral("\r\x1b[2K") : QStringLiteral("\r")), qPrintable(shown.right(80)));
    }

    // Piped, standard error gets no progress at all.
    void noProgressWhenPiped() {
        QTemporaryDir dir;
        QTemporaryDir data;
        makeCopies(dir.path(), 3, 1LL << 30);
        QProcess p;
        p.setProcessEnvironment(cliEnvironment(data.path()));
        p.start(qEnvironmentVariable("QUENRA_CLI"), {"dupes", dir.path()});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardError(), QByteArray());
        QVERIFY(p.readAllStandardOutput().contains("copy 0.bin"));
    }
};

QTEST_GUILESS_MAIN(TestCliProgress)
#include "tst_cli_progress.moc"
