/*
 * Checks the code that starts child processes and the text rules around it: which command
 * interpreter is used, which batch files are refused, how a batch command line is quoted and how a
 * child's bytes become text. Those rules are tested as tables, where Qt Test runs a slot once for
 * each row that its _data slot made. The remaining tests start real children, found through PATH
 * or by full path, and look at the ProcessResult that came back.
 */
#include "fake_tool.h"
#include "platform/process_runner.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace quenra::platform;

class TestProcessRunner : public QObject {
    Q_OBJECT
private slots:
    // ComSpec counts only when it is a full path; failing that, System32\cmd.exe is joined to
    // SystemRoot under the same condition, and C:\Windows is the last resort. So a relative value
    // in either is passed over.
    void commandInterpreter_data() {
        QTest::addColumn<QString>("comSpec");
        QTest::addColumn<QString>("systemRoot");
        QTest::addColumn<QString>("expected");
        const QString windows = QStringLiteral("C:\\Windows");
        QTest::newRow("ComSpec") << "D:\\Shell\\cmd.exe" << windows << "D:\\Shell\\cmd.exe";
        QTest::newRow("ComSpec on a share")
            << "\\\\srv\\tools\\cmd.exe" << windows << "\\\\srv\\tools\\cmd.exe";
        QTest::newRow("no ComSpec") << QString() << "E:\\Win"
                                    << "E:\\Win\\System32\\cmd.exe";
        QTest::newRow("SystemRoot with a separator") << QString() << "E:\\Win\\"
                                                     << "E:\\Win\\System32\\cmd.exe";
        QTest::newRow("bare name, taken from the current folder")
            << "cmd.exe" << windows << "C:\\Windows\\System32\\cmd.exe";
        // C:cmd.exe has a drive letter but no root, so Windows would look in the current folder of
        // that drive. It is passed over like a bare name.
        QTest::newRow("drive-relative") << "C:cmd.exe" << windows << "C:\\Windows\\System32\\cmd.exe";
        QTest::newRow("relative SystemRoot") << QString() << "Windows"
                                             << "C:\\Windows\\System32\\cmd.exe";
        QTest::newRow("neither") << QString() << QString() << "C:\\Windows\\System32\\cmd.exe";
    }
    void commandInterpreter() {
        QFETCH(QString, comSpec);
        QFETCH(QString, systemRoot);
        QFETCH(QString, expected);
        // A null QString in a row means that the variable is absent, which the third argument asks
        // for; an empty value would be a different case.
        const quenra::test::EnvGuard spec("ComSpec", comSpec.toUtf8(), comSpec.isNull());
        const quenra::test::EnvGuard root("SystemRoot", systemRoot.toUtf8(), systemRoot.isNull());
        QCOMPARE(quenra::platform::commandInterpreter(), expected);
    }

    void batchFileRefusal_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("refused");
        const QString plain = QStringLiteral("C:\\Program Files (x86)\\Tools, old\\flutter.bat");
        QTest::newRow("plain path and arguments")
            << plain << QStringList{"build", "--release", "a b"} << false;
        QTest::newRow("no arguments") << QStringLiteral("C:\\sdk!\\bin\\dart.cmd") << QStringList{} << false;
        for (const char *c : {"&", "%", "^", "|"})
            QTest::addRow("path with %s", c)
                << QStringLiteral("C:\\a%1b\\tool.bat").arg(QLatin1String(c)) << QStringList{} << true;
        QTest::newRow("path with %VAR%") << QStringLiteral("C:\\%PATH%\\tool.cmd") << QStringList{} << true;
        for (const char *c : {"&", "|", "<", ">", "^", "%", "!", "\"", "\n"})
            QTest::addRow("argument with 0x%s", QByteArray(c).toHex().constData())
                << plain << QStringList{QStringLiteral("x%1y").arg(QLatin1String(c))} << true;
    }
    void batchFileRefusal() {
        QFETCH(QString, path);
        QFETCH(QStringList, args);
        QFETCH(bool, refused);
        const QString why = quenra::platform::batchFileRefusal(path, args);
        QCOMPARE(!why.isEmpty(), refused);
        if (refused)
            QVERIFY(why.contains(path));
    }

    void batchCommandLine_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("line");
        // With /s cmd.exe takes off the first and the last quote after /c, so the outer pair is
        // spent and "C:\sdk\flutter.bat" keeps its own. /d leaves out AutoRun commands and /v:off
        // keeps ! from being expanded.
        QTest::newRow("no arguments")
            << "C:\\sdk\\flutter.bat" << QStringList{} << "/d /v:off /s /c \"\"C:\\sdk\\flutter.bat\"\"";
        // Words without blanks stay bare, and the empty argument must become "" or the batch file
        // would get three arguments instead of four. The line therefore ends in three quotes: that
        // pair and the outer closing one.
        QTest::newRow("blanks stay inside their quotes")
            << "C:\\Program Files\\sdk\\flutter.bat" << QStringList{"pub", "get", "C:\\my app", ""}
            << "/d /v:off /s /c \"\"C:\\Program Files\\sdk\\flutter.bat\" pub get \"C:\\my app\" \"\"\"";
    }
    void batchCommandLine() {
        QFETCH(QString, path);
        QFETCH(QStringList, args);
        QFETCH(QString, line);
        QCOMPARE(quenra::platform::batchCommandLine(path, args), line);
    }

    void decodeChildOutput_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString name = QStringLiteral("C:\\Users\\Zoë\\Café\\run.exe");
        QTest::newRow("ascii") << QByteArray("HKEY_CURRENT_USER\\Run\r\n") << "HKEY_CURRENT_USER\\Run\r\n";
        QTest::newRow("utf-8") << name.toUtf8() << name;
        QTest::newRow("empty") << QByteArray() << QString();
        // What wsl.exe writes into a pipe.
        QTest::newRow("utf-16le") << QByteArray("U\0b\0u\0n\0t\0u\0\r\0\n\0", 16) << "Ubuntu\r\n";
        // The mark FF FE is dropped from the text. The length is given because the bytes hold
        // zeros, at which a plain C string would end: 2 for the mark and 2 for each of 3 letters
        // make 8.
        QTest::newRow("utf-16le with its mark") << QByteArray("\xFF\xFEZ\0o\0\xEB\0", 8) << "Zo\u00eb";
        QTest::newRow("two ascii letters stay utf-8") << QByteArray("ab") << "ab";
#ifdef _WIN32
        // What reg.exe writes into a pipe: the console's code page, the OEM one where there is
        // no console of ours, which is not the ANSI code page.
        UINT codePage = GetConsoleOutputCP();
        if (codePage == 0)
            codePage = GetOEMCP();
        const std::wstring wide = name.toStdWString();
        // The first call has no buffer and only counts the bytes, the second fills a buffer of
        // that size. As the length is passed, no closing zero is counted or written.
        QByteArray console(
            WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr),
            '\0');
        WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), console.data(), int(console.size()),
                            nullptr, nullptr);
        if (codePage != CP_UTF8)
            QTest::newRow("console code page") << console << name;
#endif
    }
    void decodeChildOutput() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(quenra::platform::decodeChildOutput(bytes), text);
    }

    void linesAreHeardAsTheyCome() {
        // The tool waits for a file that the sink makes on hearing its second line: without
        // lines handed over as they come it would wait until its time is up.
        QTemporaryDir dir;
        const QString go = dir.path() + QStringLiteral("/go");
        // The shell form ends its lines in three ways: a line feed, a return with a line feed, and
        // nothing at all. The sink must get them without their ends, and the unfinished tail once
        // the output closes.
        quenra::test::writeFakeTool(dir.path(), QStringLiteral("talker"),
                                    "echo one; printf 'two\\r\\n'; echo oops >&2\n"
                                    "while [ ! -f \"$1\" ]; do sleep 0.05; done; printf tail\n",
                                    "out one\nout two\nerr oops\nwait-until {arg1}\nout tail\n");
        const quenra::test::EnvGuard path("PATH", quenra::test::pathWith(dir.path(), qgetenv("PATH")));
        QStringList out, err;
        const ProcessResult result = runProcess(
            QStringLiteral("talker"), {QDir::toNativeSeparators(go)}, {}, 20000, nullptr,
            [&](const QString &line, bool fromError) {
                (fromError ? err : out) << line;
                // This runs while the child is still waiting. Were the return left on the line,
                // the comparison would fail, the file would not appear and the run would end at
                // its 20 s limit.
                if (line == QStringLiteral("two"))
                    quenra::test::writeFile(go, QByteArray("go"));
            });
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(out, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("tail")}));
        QCOMPARE(err, QStringList{QStringLiteral("oops")});
    }

#ifdef _WIN32
    void childWritingItsConsoleCodePage() {
        // reg.exe writes into a pipe in the code page of its console, the OEM one without ours.
        const QString name = QStringLiteral("C:\\Users\\Zo\u00eb\\Caf\u00e9\\run.exe");
        const std::wstring wide = name.toStdWString();
        BOOL lost = FALSE;
        // WC_NO_BEST_FIT_CHARS makes a missing letter count as lost instead of turning ë into a
        // plain e unnoticed; the registry text could then not come back as it was written.
        if (WideCharToMultiByte(GetOEMCP(), WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), nullptr, 0,
                                nullptr, &lost) == 0 ||
            lost)
            QSKIP("the OEM code page cannot write this name");
        const wchar_t *key = L"Software\\QuenraProcessRunnerTest";
        HKEY h = nullptr;
        QCOMPARE(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr),
                 LONG(ERROR_SUCCESS));
        // The size is in bytes and covers the closing zero: 25 characters and one zero make 52.
        RegSetValueExW(h, L"Run", 0, REG_SZ, reinterpret_cast<const BYTE *>(wide.c_str()),
                       DWORD((wide.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(h);
        QString reg = quenra::platform::commandInterpreter(); // reg.exe lies beside cmd.exe
        reg.replace(QStringLiteral("cmd.exe"), QStringLiteral("reg.exe"), Qt::CaseInsensitive);
        const ProcessResult result = runProcess(
            reg, {QStringLiteral("query"), QStringLiteral("HKCU\\Software\\QuenraProcessRunnerTest")});
        // Removed before the checks, since a failing QVERIFY2 returns at once and would leave the
        // key in the user's registry.
        RegDeleteTreeW(HKEY_CURRENT_USER, key);
        QVERIFY2(result.ok(), qPrintable(result.error + result.err));
        QVERIFY2(result.out.contains(name), qPrintable(result.out));
    }

    void batchFileRunsUnderTheSystemShell() {
        // A cmd.exe in the working folder and first on PATH is never the one that runs it.
        QTemporaryDir dir;
        const QString work = dir.path() + QStringLiteral("/work");
        QVERIFY(QDir().mkpath(work));
        // The planted cmd.exe is a copy of the fake tool with its steps in cmd.fake, so it would
        // give itself away by leaving planted.txt.
        QVERIFY(QFile::copy(qEnvironmentVariable("QUENRA_FAKE_TOOL"), work + QStringLiteral("/cmd.exe")));
        quenra::test::writeFile(work + QStringLiteral("/cmd.fake"), "write planted.txt ran\n");
        // A bare name, so it has to be passed over in favour of SystemRoot; taken as it is, it
        // could lead to the planted program.
        const quenra::test::EnvGuard spec("ComSpec", "cmd.exe");
        const quenra::test::EnvGuard path("PATH", quenra::test::pathWith(work, qgetenv("PATH")));
        const QString tool = dir.path() + QStringLiteral("/tool.bat");
        quenra::test::writeFile(tool, "@echo ran %1\r\n");
        const ProcessResult result = runProcess(tool, {QStringLiteral("here")}, work);
        QVERIFY2(result.ok(), qPrintable(result.error + result.err));
        QCOMPARE(result.out.trimmed(), QStringLiteral("ran here"));
        QVERIFY(!QFile::exists(work + QStringLiteral("/planted.txt")));

        // A batch file whose own path cmd.exe would act on is not run at all.
        const QString odd = dir.path() + QStringLiteral("/a&b");
        QVERIFY(QDir().mkpath(odd));
        QVERIFY(QFile::copy(tool, odd + QStringLiteral("/tool.bat")));
        const ProcessResult refused = runProcess(odd + QStringLiteral("/tool.bat"), {}, work);
        QVERIFY(!refused.started);
        QVERIFY2(refused.error.startsWith(QStringLiteral("Refused to run ")), qPrintable(refused.error));
    }
#endif
};

QTEST_GUILESS_MAIN(TestProcessRunner)
#include "tst_process_runner.moc"
