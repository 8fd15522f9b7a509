#pragma once

// Running quenra-cli (the path ctest gives in QUENRA_CLI) from a test, one way for every suite.

#include <QByteArray>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace quenra::test {

struct CliRun {
    int status = -1; // -1: the tool did not end in time
    QByteArray out;
    QByteArray err;
};

// The tool with env added to this process's environment, started in workDir (when given), its
// standard input closed: never a terminal, so it can never wait for an answer.
inline CliRun runQuenraCli(const QStringList &args, const QList<QPair<QString, QString>> &env = {},
                           const QString &workDir = {}, int timeoutMs = 300000) {
    QProcess p;
    if (!env.isEmpty()) {
        QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, value] : env)
            all.insert(name, value);
        p.setProcessEnvironment(all);
    }
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(qEnvironmentVariable("QUENRA_CLI"), args);
    p.closeWriteChannel();
    CliRun run;
    if (!p.waitForFinished(timeoutMs))
        return run;
    run.status = p.exitCode();
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

} // namespace quenra::test
