#include "platform/process_runner.h"

#include "platform/environment.h"
#include "fs/qt_path.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quenra::platform {

QString findExecutable(const QString &name) {
    if (QFileInfo(name).isAbsolute())
        return QFileInfo(name).isExecutable() ? name : QString();
    QString found = QStandardPaths::findExecutable(name);
#ifdef _WIN32
    if (found.isEmpty()) {
        // Each suffix is tried over the whole PATH before the next, so here tool.exe wins over a
        // tool.bat in an earlier folder.
        for (const char *ext : {".exe", ".cmd", ".bat"}) {
            found = QStandardPaths::findExecutable(name + QLatin1String(ext));
            if (!found.isEmpty())
                break;
        }
    }
#endif
    return found;
}

namespace {

// "C:\..." or "\\server\...": a path that names one place whatever the current folder is.
bool isFullWindowsPath(const QString &path) {
    const auto separator = [](QChar c) { return c == u'\\' || c == u'/'; };
    // "C:tool" fails for want of the separator: it depends on the current folder of drive C.
    if (path.size() >= 3 && path[0].isLetter() && path[1] == u':' && separator(path[2]))
        return true;
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

ProcessResult notFound(const QString &program) {
    ProcessResult result;
    result.error = QStringLiteral("%1 was not found on PATH").arg(program);
    return result;
}

#ifdef _WIN32
bool isBatchFile(const QString &path) {
    return path.endsWith(QLatin1String(".bat"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".cmd"), Qt::CaseInsensitive);
}

// A child started from our console writes with that console's output code page; one started
// without a console (from the GUI) gets a console of its own, which starts on the OEM code page.
QString decodeConsoleText(const QByteArray &bytes) {
    UINT codePage = ::GetConsoleOutputCP();
    if (codePage == 0)
        codePage = ::GetOEMCP();
    // This call only measures. As the byte count is passed, the length includes no terminator and
    // fits the QString exactly.
    const int length = ::MultiByteToWideChar(codePage, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString text(length, Qt::Uninitialized);
    ::MultiByteToWideChar(codePage, 0, bytes.constData(), int(bytes.size()),
                          reinterpret_cast<wchar_t *>(text.data()), length);
    return text;
}
#endif

// Starts exe (found already) with arguments, or on Windows with commandLine written out whole
// after it, and collects what it wrote. program is the name errors speak of.
ProcessResult run(const QString &program, const QString &exe, const QStringList &arguments,
                  const QString &commandLine, const QString &workingDir, int timeoutMs,
                  const std::atomic<bool> *cancel, const LineSink &onLine) {
    ProcessResult result;
    QProcess process;
    process.setProgram(exe);
    process.setArguments(arguments);
#ifdef _WIN32
    process.setNativeArguments(commandLine);
#else
    Q_ASSERT(commandLine.isEmpty());
#endif
#ifndef _WIN32
    if (fs::holdsRawBytes(workingDir)) {
        // QProcess would name the folder in UTF-8, losing the bytes of its name that are not;
        // the child goes there itself by the name's own bytes.
        const fs::NativeString folder = fs::toNative(workingDir);
        process.setChildProcessModifier([folder] {
            if (::chdir(folder.c_str()) != 0)
                ::_exit(127);
        });
    } else
#endif
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);

    // The outputs are taken as they come, so that a tool that writes without end is stopped at
    // the cap instead of filling memory; a local loop serves the process on this worker thread.
    QByteArray out;
    QByteArray err;
    LineFeed outLines(onLine, false);
    LineFeed errLines(onLine, true);
    QEventLoop loop;
    const auto stop = [&](const QString &why) {
        if (result.error.isEmpty())
            result.error = why;
        process.kill();
    };
    const auto take = [&] {
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        if (out.size() + err.size() > kMaxOutputBytes) {
            // One read can bring many megabytes (a Windows pipe hands over all it holds): keep
            // no more than the cap.
            out.truncate(std::min(out.size(), kMaxOutputBytes));
            err.truncate(kMaxOutputBytes - out.size());
            stop(QStringLiteral("%1 wrote more than %2 MiB of output and was stopped")
                     .arg(program)
                     .arg(kMaxOutputBytes / (1024 * 1024)));
        }
        outLines.feed(out, false);
        errLines.feed(err, false);
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, take);
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, take);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        stop(QStringLiteral("%1 did not finish within %2 s").arg(program).arg(timeoutMs / 1000.0));
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancel && cancel->load())
            stop(QStringLiteral("Cancelled"));
    });

    process.start();
    if (!process.waitForStarted(-1)) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    if (timeoutMs >= 0)
        deadline.start(timeoutMs);
    poll.start(100);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    process.waitForFinished(-1);
    if (result.error.isEmpty())
        take();
    outLines.feed(out, true);
    errLines.feed(err, true);
    result.out = decodeChildOutput(out);
    result.err = decodeChildOutput(err);
    if (result.error.isEmpty()) {
        if (process.exitStatus() == QProcess::CrashExit)
            result.error = QStringLiteral("%1 crashed").arg(program);
        result.exitCode = process.exitCode();
    }
    return result;
}

} // namespace

namespace {

// UTF-16LE as a pipe gets it from tools that write the console's own encoding: a byte-order mark,
// or text whose every second byte is zero.
bool looksLikeUtf16(const QByteArray &bytes) {
    if (bytes.startsWith("\xFF\xFE"))
        return true;
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return false;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i + 1] != '\0' || bytes[i] == '\0')
            return false;
    }
    return true;
}

} // namespace

void LineFeed::feed(const QByteArray &all, bool atEnd) {
    if (!m_sink)
        return;
    for (;;) {
        qsizetype end = all.indexOf('\n', m_heard);
        if (end < 0 && (!atEnd || m_heard >= all.size()))
            return;
        if (end < 0)
            end = all.size();
        QByteArray line = all.mid(m_heard, end - m_heard);
        if (line.endsWith('\r'))
            line.chop(1);
        m_heard = end + 1;
        m_sink(decodeChildOutput(line), m_fromError);
    }
}

QString decodeChildOutput(const QByteArray &bytes) {
    if (looksLikeUtf16(bytes)) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        QString text = utf16.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
#ifdef _WIN32
    if (utf8.hasError())
        return decodeConsoleText(bytes);
#endif
    return text;
}

QString batchFileRefusal(const QString &batchPath, const QStringList &args) {
    static const QRegularExpression unsafePath(QStringLiteral("[&%^|]"));
    if (batchPath.contains(unsafePath))
        return QStringLiteral("Refused to run %1: its path has shell characters").arg(batchPath);
    // Quoting would not be enough: cmd.exe expands %NAME% inside quotes too, and a double quote
    // would close the quoted item early.
    static const QRegularExpression unsafe(QStringLiteral("[&|<>^%!\"\\r\\n]"));
    for (const QString &a : args) {
        if (a.contains(unsafe))
            return QStringLiteral("Refused to pass an argument with shell characters to %1").arg(batchPath);
    }
    return {};
}

QString commandInterpreter() {
    const QString comSpec = qEnvironmentVariable("ComSpec");
    if (isFullWindowsPath(comSpec))
        return comSpec;
    QString root = systemRoot();
    // systemRoot falls back only when the variable is empty, so a relative value has to be caught
    // here.
    if (!isFullWindowsPath(root))
        root = QStringLiteral("C:\\Windows");
    // "D:\Windows\" and "D:\Windows" must both give "D:\Windows\System32\cmd.exe".
    while (root.endsWith(u'\\') || root.endsWith(u'/'))
        root.chop(1);
    return root + QStringLiteral("\\System32\\cmd.exe");
}

QString quotedItem(const QString &item) {
    return u'"' + item + u'"';
}

// Escapes nothing, so batchFileRefusal must have passed the same path and arguments first. For
// C:\t\a.bat with the arguments clean and "my app" the line is: /d /v:off /s /c ""C:\t\a.bat"
// clean "my app"".
QString batchCommandLine(const QString &batchPath, const QStringList &args) {
    QString line = QStringLiteral("/d /v:off /s /c \"") + quotedItem(batchPath);
    for (const QString &a : args) {
        line += u' ';
        // An empty argument needs its quotes, or it would vanish and shift those after it.
        line += a.isEmpty() || a.contains(u' ') || a.contains(u'\t') ? quotedItem(a) : a;
    }
    return line + u'"';
}

ProcessResult runProcess(const QString &program, const QStringList &args, const QString &workingDir,
                         int timeoutMs, const std::atomic<bool> *cancel, const LineSink &onLine) {
    const QString path = findExecutable(program);
    if (path.isEmpty())
        return notFound(program);
#ifdef _WIN32
    // Batch files only run under cmd.exe, which re-parses the line.
    if (isBatchFile(path)) {
        ProcessResult result;
        result.error = batchFileRefusal(path, args);
        if (!result.error.isEmpty())
            return result;
        return run(program, commandInterpreter(), {}, batchCommandLine(path, args), workingDir, timeoutMs,
                   cancel, onLine);
    }
#endif
    return run(program, path, args, {}, workingDir, timeoutMs, cancel, onLine);
}

#ifdef _WIN32
ProcessResult runProcessWithCommandLine(const QString &program, const QString &commandLine,
                                        const QString &workingDir, int timeoutMs,
                                        const std::atomic<bool> *cancel) {
    const QString path = findExecutable(program);
    if (path.isEmpty())
        return notFound(program);
    return run(program, path, {}, commandLine, workingDir, timeoutMs, cancel, {});
}
#endif

} // namespace quenra::platform
