#include "projects/cleaner_service.h"

#include "platform/process_runner.h"

#include <QFileInfo>

namespace quenra {

ProjectCleanResult CleanerService::cleanProject(const QString &path) const {
    // Without this check an empty or vanished path would run the tool in our own folder.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {false, QStringLiteral("Error: the project folder does not exist: %1").arg(path)};
    // The program and its one argument go as separate items; the folder is only the working
    // directory, so nothing from outside reaches a command line.
    const platform::ProcessResult run =
        platform::runProcess(QStringLiteral("flutter"), {QStringLiteral("clean")}, path, -1, cancelFlag());
    if (!run.started || !run.error.isEmpty())
        return {false, QStringLiteral("Error: ") + run.error};
    QString output = (run.out + run.err).trimmed();
    if (output.isEmpty())
        output = QStringLiteral("Done.");
    return {run.exitCode == 0, output};
}

} // namespace quenra
