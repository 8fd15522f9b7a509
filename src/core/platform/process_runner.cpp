#include "platform/process_runner.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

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
    process.start();
    if (!process.waitForStarted(-1)) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (cancel && cancel->load()) {
            result.error = QStringLiteral("Cancelled");
            break;
        }
        if (deadline.hasExpired()) {
            result.error = QStringLiteral("Timed out");
            break;
        }
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
    }
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    if (result.error.isEmpty()) {
        if (process.exitStatus() == QProcess::CrashExit)
            result.error = QStringLiteral("%1 crashed").arg(program);
        result.exitCode = process.exitCode();
    }
    return result;
}

} // namespace quenra::platform
