/*
 * Runs the tool with the rights this program already has, by handing it to runProcess, and probes
 * a file for locks held by others. No consent prompt is shown here, so a decline is recognised
 * from the exit status alone.
 */
#include "platform/elevated_run.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace quenra::platform {

ProcessResult runElevated(const QString &program, const QStringList &args, int timeoutMs,
                          const std::atomic<bool> *cancel, const LineSink &onLine) {
    return runProcess(program, args, {}, timeoutMs, cancel, onLine);
}

bool elevationDeclined(const ProcessResult &result) {
    // 1223 & 0xFF is 199, so a run that ended by itself with status 199 counts as declined.
    return result.error.isEmpty() && result.exitCode == (kElevationDeclined & 0xFF);
}

bool fileHeldByAnotherProcess(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe = {};
    // A write lock conflicts with shared and exclusive locks alike, and the query takes no lock
    // itself.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0; // the whole file
    bool held = false;
#ifdef F_OFD_GETLK
    // Open-file-description locks (qemu's) and classic ones alike conflict with this probe.
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0)
        held = probe.l_type != F_UNLCK;
#else
    if (::fcntl(fd, F_GETLK, &probe) == 0)
        held = probe.l_type != F_UNLCK;
#endif
    ::close(fd);
    return held;
}

QString relaunchElevated(const QStringList &) {
    return QStringLiteral("restarting with administrator rights is only possible on Windows");
}

} // namespace quenra::platform
