#include "platform/lock_files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace quenra::platform {

namespace {

// Longer than any writer takes between making its lock and writing its owner into it.
constexpr qint64 kWritingMomentMs = 500;

} // namespace

bool removeOwnerlessLock(const QString &lockPath) {
    const QFileInfo info(lockPath);
    if (!info.isFile() || info.isSymLink() || info.size() > 4096)
        return false;
    const QDateTime made = info.lastModified();
    if (made.isValid() && made.msecsTo(QDateTime::currentDateTime()) < kWritingMomentMs)
        return false;
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray first = file.readLine().trimmed();
    file.close();
    bool isNumber = false;
    const qint64 pid = first.toLongLong(&isNumber);
    if (isNumber && pid > 0)
        return false; // an owner QLockFile itself can judge
    return QFile::remove(lockPath);
}

} // namespace quenra::platform
