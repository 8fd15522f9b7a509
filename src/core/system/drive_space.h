#pragma once

#include <QList>
#include <QString>

namespace quenra {

// One fixed drive's space as the system reports it.
struct DriveSpace {
    QString name;  // "C:", or the device on Linux
    QString label; // the volume's label; may be empty
    QString root;  // where it is mounted, with a trailing separator
    qint64 total = 0;
    qint64 free = 0;      // every free block, those kept for the administrator included
    qint64 available = 0; // what the user can still write

    qint64 used() const { return total - free; }
    // Blocks free but kept for the administrator (Linux file systems keep some): free, yet
    // nothing the user can write to; df counts them as used.
    qint64 reserved() const { return free > available ? free - available : 0; }
};

// Every fixed drive, each once however often it is mounted.
QList<DriveSpace> fixedDrives();

// The index of the drive in drives that holds path (the one with the longest root path lies
// under), or -1.
int driveHolding(const QList<DriveSpace> &drives, const QString &path);

} // namespace quenra
