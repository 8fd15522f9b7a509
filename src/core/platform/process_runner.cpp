#include "platform/process_runner.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

namespace quenra::platform {

QString findExecutable(const QString &name) {
    if (QFileInfo(name).isAbsolute())
        return QFileInfo(name).isExecutable() ? name : QString();
    QString found = QStandardPaths::findExecutable(name);
#ifdef _WIN32
    if (found.isEmpty()) {
        for (const char *ext : {".exe", ".cmd", ".bat"}) {
            found = QStandardPaths::findExecutable(name + QLatin1String(ext));
            if (!found.isEmpty())
                break;
        }
    }
#endif
    return found;
}

ProcessResult runProcess(const QString &program, const QStringList &args, const QString &workingDir,
                         int timeoutMs, const std::atomic<bool> *cancel) {
    ProcessResult result;
    const QString path = findExecutable(program);
    if (path.isEmpty()) {
        result.error = QStringLiteral("%1 was not found on PATH").arg(program);
        return result;
    }
    QProcess process;
    QString exe = path;
    QStringList arguments = args;
#ifdef _WIN32
    // Batch files only run under cmd.exe, which re-parses the line: refuse arguments that it
    // would treat as commands rather than pass them on.
    if (path.endsWith(QLatin1String(".bat"), Qt::CaseInsensitive) ||
        path.endsWith(QLatin1String(".cmd"), Qt::CaseInsensitive)) {
        static const QRegularExpression unsafe(QStringLiteral("[&|<>^%!\"\\r\\n]"));
        for (const QString &a : args) {
            if (a.contains(unsafe)) {
                result.error = QStringLiteral("Refused to pass an argument with shell characters to %1").arg(program);
                return result;
            }
        }
        exe = QStringLiteral("cmd.exe");
        arguments = QStringList{QStringLiteral("/c"), path} + args;
    }
#endif
    process.setProgram(exe);
    process.setArguments(arguments);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);

    // The outputs are taken as they come, so that a tool that writes without end is stopped at
    // the cap instead of filling memory; a local loop serves the process on this worker thread.
    QByteArray out;
    QByteArray err;
    QEventLoop loop;
    const auto stop = [&](const QString &why) {
        if (result.error.isEmpty())
            result.error = why;
        process.kill();
    };
    const auto take = [&] {
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        if (out.size() + err.size() > kMaxOutputBytes)
            stop(QStringLiteral("%1 wrote more than %2 MiB of output and was stopped")
                     .arg(program)
                     .arg(kMaxOutputBytes / (1024 * 1024)));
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
    result.out = QString::fromLocal8Bit(out);
    result.err = QString::fromLocal8Bit(err);
    if (result.error.isEmpty()) {
        if (process.exitStatus() == QProcess::CrashExit)
            result.error = QStringLiteral("%1 crashed").arg(program);
        result.exitCode = process.exitCode();
    }
    return result;
}

} // namespace quenra::platform
