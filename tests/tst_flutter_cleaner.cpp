/*
 * Checks how CleanerService runs "flutter clean" in a project folder, by putting a fake flutter on
 * PATH that logs its working directory and arguments. The fake has to exist and PATH has to be
 * changed before cleanProject() is called. The returned success flag and text are then compared
 * with what the fake printed and how it exited, and the log tells whether it ran at all.
 */
#include "flutter_fixture.h"

#include "projects/cleaner_service.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::test;

class TestFlutterCleaner : public QObject {
    Q_OBJECT
private slots:
    void runsFlutterClean_data() {
        QTest::addColumn<QByteArray>("script"); // empty: no flutter on PATH at all
        QTest::addColumn<QByteArray>("steps");  // the same for the Windows fake
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("output"); // ending in "..." : a prefix

        // White space at the end of the whole output is trimmed, while the indent of the second
        // line stays.
        QTest::newRow("success") << QByteArray("echo 'Deleting build...'\necho '  done  '\n")
                                 << QByteArray("out Deleting build...\nout   done  \n") << true
                                 << QStringLiteral("Deleting build...\n  done");
        // Standard output comes first and standard error is appended to it; the exit code alone
        // makes this a failure.
        QTest::newRow("failure with output")
            << QByteArray("echo 'Cleaning'\necho 'Oops: no pubspec' >&2\nexit 1\n")
            << QByteArray("out Cleaning\nerr Oops: no pubspec\nexit 1\n") << false
            << QStringLiteral("Cleaning\nOops: no pubspec");
        QTest::newRow("only standard error")
            << QByteArray("printf 'warn' >&2\n") << QByteArray("err warn\n") << true << QStringLiteral("warn");
        QTest::newRow("silence") << QByteArray("exit 0\n") << QByteArray("exit 0\n") << true
                                 << QStringLiteral("Done.");
        // The text for silence is the same on failure, so callers have to go by the success flag.
        QTest::newRow("silent failure") << QByteArray("exit 3\n") << QByteArray("exit 3\n") << false
                                        << QStringLiteral("Done.");
        QTest::newRow("absent") << QByteArray() << QByteArray() << false << QStringLiteral("Error: ...");
    }
    void runsFlutterClean() {
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, steps);
        QFETCH(bool, success);
        QFETCH(QString, output);
        QTemporaryDir tmp;
        const QString bin = tmp.path() + QStringLiteral("/bin");
        // The space checks that the folder reaches the process as one piece.
        const QString project = tmp.path() + QStringLiteral("/my app");
        const QString log = tmp.path() + QStringLiteral("/calls.log");
        makeDir(bin);
        makeDir(project);
        if (!script.isEmpty())
            writeFakeTool(bin, QStringLiteral("flutter"),
                          "printf '%s|%s\\n' \"$PWD\" \"$*\" >> '" + QFile::encodeName(log) + "'\n" + script,
                          "append " + fakePath(log) + " {cwd}|{args}\\n\n" + steps);
        // Has to stay in scope until the clean has run. The flag is set for the row without a
        // script, where no flutter may be found on PATH.
        PathPrefix path(bin, script.isEmpty());

        const ProjectCleanResult result = CleanerService().cleanProject(project);
        QCOMPARE(result.success, success);
        // For "Error: ..." the text must start with "Error: " and be longer than the 10 characters
        // of the pattern, so a reason has to follow.
        if (output.endsWith(QLatin1String("...")))
            QVERIFY2(result.output.startsWith(output.chopped(3)) && result.output.size() > output.size(),
                     qPrintable(result.output));
        else
            QCOMPARE(result.output, output);
        // A single line proves one run, in the project folder, with "clean" as the sole argument.
        if (!script.isEmpty())
            QCOMPARE(readAll(log), QFile::encodeName(project) + "|clean\n");
    }

    void vanishedProjectFailsWithoutRunning() {
        QTemporaryDir tmp;
        const QString log = tmp.path() + QStringLiteral("/calls.log");
        // This fake would succeed if started, so a missing log shows that the folder was checked
        // first or the start failed because of it.
        writeFakeTool(tmp.path(), QStringLiteral("flutter"), "echo ran >> '" + QFile::encodeName(log) + "'\n",
                      "append " + fakePath(log) + " ran\\n\n");
        PathPrefix path(tmp.path());
        const QString gone = tmp.path() + QStringLiteral("/gone");
        const ProjectCleanResult result = CleanerService().cleanProject(gone);
        QVERIFY(!result.success);
        // The message has to name the folder, or the user could not tell which project is meant.
        QVERIFY2(result.output.startsWith(QLatin1String("Error: ")) && result.output.contains(gone),
                 qPrintable(result.output));
        QVERIFY(!QFile::exists(log));
    }
};

QTEST_GUILESS_MAIN(TestFlutterCleaner)
#include "tst_flutter_cleaner.moc"
