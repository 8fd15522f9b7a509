/*
 * Lists the ready volumes on fixed disks and finds which of them a path lies on. The lookup is a
 * plain text prefix test, so it depends on each root being stored with native separators and a
 * trailing one.
 */
#include "system/drive_space.h"

#include "fs/qt_path.h"
#include "monitor/monitor_sampler.h"

#include <QDir>
#include <QSet>
#include <QStorageInfo>

namespace quenra {

QList<DriveSpace> fixedDrives() {
    QList<DriveSpace> drives;
    QSet<QByteArray> seen; // a disk mounted at several places is shown once
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        if (!monitor::isFixedDisk(fs::toNative(volume.rootPath()), volume.device().toStdString(),
                                  volume.fileSystemType().toStdString()))
            continue;
        if (seen.contains(volume.device()))
            continue;
        // The first mount accepted supplies the root; later mounts of that device add no root of
        // their own.
        seen.insert(volume.device());
        DriveSpace d;
        QString root = QDir::toNativeSeparators(volume.rootPath());
        if (!root.endsWith(QDir::separator()))
            root += QDir::separator();
        d.root = root;
#ifdef _WIN32
        d.name = root.left(2);
#else
        d.name = QString::fromLocal8Bit(volume.device());
#endif
        d.label = volume.name();
        d.total = volume.bytesTotal();
        d.free = volume.bytesFree();
        d.available = volume.bytesAvailable();
        drives << d;
    }
    return drives;
}

int driveHolding(const QList<DriveSpace> &drives, const QString &path) {
    // The added separator lets a root match itself and keeps "/mnt/data2" from matching
    // "/mnt/data/".
    const QString place = QDir::toNativeSeparators(QDir::cleanPath(path)) + QDir::separator();
    int best = -1;
    // For "/home/x", both "/" and "/home/" match, and the longer root wins.
    for (int i = 0; i < drives.size(); ++i)
        if (place.startsWith(drives[i].root, fs::kPathCase) &&
            (best < 0 || drives[i].root.size() > drives[best].root.size()))
            best = i;
    return best;
}

} // namespace quenra
