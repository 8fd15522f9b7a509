#include "projects/cleaner_service.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/walker.h"
#include "platform/environment.h"
#include "platform/process_runner.h"

#include <QFileInfo>

namespace quenra {

ProjectCleanResult CleanerService::cleanProject(const QString &path) const {
    // Without this check an empty or vanished path would run the tool in our own folder.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {false, QStringLiteral("Error: the project folder does not exist: %1").arg(path)};
    const QString build = platform::joinPath(path, QStringLiteral("build"));
    // A "build" link leads outside the project: it is never measured, so it frees nothing here.
    const auto measure = [&build] {
        return fs::isLinkLike(fs::toNative(build)) ? qint64(0) : fs::dirSize(fs::toNative(build));
    };
    const qint64 before = measure();
    // The program and its one argument go as separate items; the folder is only the working
    // directory, so nothing from outside reaches a command line.
    const platform::ProcessResult run =
        platform::runProcess(QStringLiteral("flutter"), {QStringLiteral("clean")}, path, -1, cancelFlag());
    if (!run.started || !run.error.isEmpty())
        return {false, QStringLiteral("Error: ") + run.error};
    QString output = (run.out + run.err).trimmed();
    if (output.isEmpty())
        output = QStringLiteral("Done.");
    return {run.exitCode == 0, output, std::max<qint64>(0, before - measure())};
}

} // namespace quenra
